// The matcher of WAITFOR: finds a text in a stream fed a byte at a time, so that a match split
// across any number of advises is found without keeping or searching the stream again, and
// keeps the stream's last bytes (as many as the text is long) for the reads after a time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cuevan {

class StreamMatcher {
  public:
    // Starts looking for text; the stream seen so far is forgotten.
    void reset(std::string_view text) {
        text_.assign(text);
        fallback_.assign(text_.size(), 0);
        // fallback_[i]: length of the longest proper border of text_[0..i].
        for (std::size_t i = 1, k = 0; i < text_.size(); ++i) {
            while (k > 0 && text_[i] != text_[k]) k = fallback_[k - 1];
            if (text_[i] == text_[k]) ++k;
            fallback_[i] = k;
        }
        matched_ = 0;
        tail_.assign(text_.size(), '\0');
        tail_next_ = 0;
        tail_count_ = 0;
    }

    // Feeds one byte; true when it completes a match (the matcher then starts afresh).
    bool feed(char c) {
        if (!tail_.empty()) {
            tail_[tail_next_] = c;
            tail_next_ = tail_next_ + 1 == tail_.size() ? 0 : tail_next_ + 1;
            if (tail_count_ < tail_.size()) ++tail_count_;
        }
        if (text_.empty()) return true;
        while (matched_ > 0 && c != text_[matched_]) matched_ = fallback_[matched_ - 1];
        if (c == text_[matched_]) ++matched_;
        if (matched_ < text_.size()) return false;
        matched_ = 0;
        tail_count_ = 0;
        return true;
    }

    // Feeds bytes until a match; the number taken, up to and including the match's last byte
    // (all of them when there was none).
    std::size_t feed_until_match(std::string_view bytes, bool& found) {
        found = false;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (feed(bytes[i])) {
                found = true;
                return i + 1;
            }
        return bytes.size();
    }

    // The last bytes fed since the last match, at most the text's length, oldest first.
    std::string tail() const {
        std::string out;
        out.reserve(tail_count_);
        std::size_t at =
            (tail_next_ + tail_.size() - tail_count_) % (tail_.empty() ? 1 : tail_.size());
        for (std::size_t n = 0; n < tail_count_; ++n) {
            out += tail_[at];
            at = at + 1 == tail_.size() ? 0 : at + 1;
        }
        return out;
    }

  private:
    std::string text_;
    std::vector<std::size_t> fallback_;
    std::size_t matched_ = 0;
    std::string tail_;
    std::size_t tail_next_ = 0;
    std::size_t tail_count_ = 0;
};

} // namespace cuevan
