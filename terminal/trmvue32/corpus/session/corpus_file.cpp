// Reading and writing replay corpora, and replaying one into the core.
#include "corpus_file.h"

#include "core_session.h"

#include <charconv>

namespace trmvue32 {

namespace {

constexpr std::string_view kMagic = "kvt-replay ";
constexpr std::string_view kStep = "step ";
// 16 MiB for the keys and for the output separately. The cap also keeps the sum of both counts
// plus one far from wrapping in the truncation check.
constexpr std::size_t kMaxStepBytes = 16u << 20;

// Reads a decimal number up to `stop`, advancing `at` past the stop byte.
bool read_number(std::string_view bytes, std::size_t& at, char stop, std::size_t& value) {
    // The value is unsigned and from_chars skips no white space, so a sign, a leading blank, an
    // overflow or a missing stop byte all fail, and `at` then stays put. With "12 34" and a space
    // as stop, value becomes 12 and `at` moves on by 3.
    const char* first = bytes.data() + at;
    const char* last = bytes.data() + bytes.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end == first || end == last || *end != stop) return false;
    at = static_cast<std::size_t>(end - bytes.data()) + 1;
    return true;
}

std::optional<ReplayCorpus> fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return std::nullopt;
}

} // namespace

std::string serialize_corpus(const ReplayCorpus& corpus) {
    std::string out;
    out += kMagic;
    out += std::to_string(corpus.emulation) + ' ' + corpus.name + '\n';
    for (const ReplayStep& step : corpus.steps) {
        out += kStep;
        // The counts come first so that keys and output may hold newlines, NULs or even the text
        // of a step header. The name has no count and must not contain a newline.
        out += std::to_string(step.keys.size()) + ' ' + std::to_string(step.output.size()) + '\n';
        out += step.keys;
        out += step.output;
        out += '\n';
    }
    return out;
}

std::optional<ReplayCorpus> parse_corpus(std::string_view bytes, std::string* error) {
    if (!bytes.starts_with(kMagic)) return fail(error, "not a replay corpus");
    ReplayCorpus corpus;
    std::size_t at = kMagic.size();
    std::size_t emulation = 0;
    if (!read_number(bytes, at, ' ', emulation) || emulation > kSessionPcAnsi)
        return fail(error, "bad emulation");
    corpus.emulation = static_cast<int>(emulation);
    const std::size_t line_end = bytes.find('\n', at);
    if (line_end == std::string_view::npos) return fail(error, "header not closed");
    corpus.name = std::string(bytes.substr(at, line_end - at));
    at = line_end + 1;
    while (at < bytes.size()) {
        // Counted from 0, as in the "== step" lines of the replay text.
        const std::string where = "step " + std::to_string(corpus.steps.size());
        if (!bytes.substr(at).starts_with(kStep)) return fail(error, where + ": no step header");
        at += kStep.size();
        std::size_t key_count = 0, output_count = 0;
        if (!read_number(bytes, at, ' ', key_count) ||
            !read_number(bytes, at, '\n', output_count) || key_count > kMaxStepBytes ||
            output_count > kMaxStepBytes)
            return fail(error, where + ": bad counts");
        // The length is tested before the closing newline is indexed. For "step 1 2" at least 4
        // bytes must remain: one key, two of output and the newline.
        if (bytes.size() - at < key_count + output_count + 1 ||
            bytes[at + key_count + output_count] != '\n')
            return fail(error, where + ": truncated");
        ReplayStep step;
        step.keys = std::string(bytes.substr(at, key_count));
        step.output = std::string(bytes.substr(at + key_count, output_count));
        corpus.steps.push_back(std::move(step));
        at += key_count + output_count + 1;
    }
    return corpus;
}

std::string replay_description(const ReplayCorpus& corpus) {
    // One session serves all the steps, so each screen builds on the ones before it and a step
    // can't be replayed alone.
    CoreSession session(corpus.emulation);
    std::string out;
    for (std::size_t i = 0; i < corpus.steps.size(); ++i) {
        const ReplayStep& step = corpus.steps[i];
        // The keys are only printed as a label; just the recorded host output is fed to the core.
        out += "== step " + std::to_string(i) + " keys " + quoted_bytes(step.keys) + '\n';
        session.feed(step.output);
        // Collected after every step, so that replies are listed under the step that caused them.
        const std::string replies = session.take_replies();
        if (!replies.empty()) out += "replies " + quoted_bytes(replies) + '\n';
        out += describe_screen(session.screen());
    }
    return out;
}

} // namespace trmvue32
