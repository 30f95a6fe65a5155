// Cutting a long listing into lines where it lies: the data not yet cut moves to the front
// only when more is received, so each line costs one search and no copy.
#include "listing/line_splitter.h"

#include <algorithm>
#include <cstring>

namespace ftpdrv {

void LineSplitter::append(std::string_view bytes) {
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        searched_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() - end_ < bytes.size()) buffer_.resize(end_ + bytes.size());
    if (!bytes.empty()) std::memcpy(buffer_.data() + end_, bytes.data(), bytes.size());
    end_ += bytes.size();
}

// A partial line that can no longer be short enough is dropped now rather than held; a CR at
// its end is kept, since it may be the first half of the CR LF that ends the dropped line.
void LineSplitter::bound_partial_line() {
    const bool ends_in_cr = end_ > start_ && buffer_[end_ - 1] == '\r';
    if (end_ - start_ - (ends_in_cr ? 1 : 0) <= kLongestLine) return;
    start_ = searched_ = ends_in_cr ? end_ - 1 : end_;
    discarding_ = true;
}

std::optional<std::string_view> LineSplitter::next_line() {
    while (true) {
        const char* data = buffer_.data();
        std::size_t at = std::max(start_, searched_);
        std::size_t cr = end_;
        while (at < end_) {
            const void* found = std::memchr(data + at, '\r', end_ - at);
            if (!found) break;
            const std::size_t candidate =
                static_cast<std::size_t>(static_cast<const char*>(found) - data);
            if (candidate + 1 == end_) {
                cr = candidate; // its LF may be in the next receive
                break;
            }
            if (data[candidate + 1] == '\n') {
                cr = candidate;
                break;
            }
            at = candidate + 1;
        }
        if (cr + 1 >= end_) {
            searched_ = cr;
            bound_partial_line();
            return std::nullopt;
        }
        const std::string_view line(data + start_, cr - start_);
        start_ = searched_ = cr + 2;
        if (discarding_) {
            discarding_ = false;
            continue;
        }
        if (line.empty() || line.size() > kLongestLine) continue;
        return line;
    }
}

std::optional<std::string_view> LineSplitter::last_line() {
    bound_partial_line();
    const bool dropped = discarding_;
    const std::size_t begin = start_;
    start_ = searched_ = end_;
    discarding_ = false;
    if (dropped || begin == end_) return std::nullopt;
    return std::string_view(buffer_.data() + begin, end_ - begin);
}

void LineSplitter::clear() {
    start_ = end_ = searched_ = 0;
    discarding_ = false;
}

} // namespace ftpdrv
