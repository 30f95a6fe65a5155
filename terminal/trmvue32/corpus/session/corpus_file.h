// A replay corpus: the host output of one recorded run, step by step, with the keys that were
// typed before each step. The file is a header line followed by one record per step:
//   kvt-replay <emulation> <name>\n
//   step <key byte count> <output byte count>\n<key bytes><output bytes>\n
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {

struct ReplayStep {
    std::string keys;   // typed before the step (empty for the start-up screen)
    std::string output; // what the host wrote in answer, up to the next pause
};

struct ReplayCorpus {
    std::string name;
    int emulation = 0;
    std::vector<ReplayStep> steps;
};

std::string serialize_corpus(const ReplayCorpus& corpus);
// Nothing when the bytes are not a well-formed corpus; error says where it broke.
std::optional<ReplayCorpus> parse_corpus(std::string_view bytes, std::string* error = nullptr);

// Feeds the steps into a new core session of the corpus's emulation and describes the screen
// (and any replies to the host) after each step: the text kept as the corpus's golden.
std::string replay_description(const ReplayCorpus& corpus);

} // namespace trmvue32
