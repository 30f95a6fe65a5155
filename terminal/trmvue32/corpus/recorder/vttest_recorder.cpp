// Records replay corpora from vttest: each recording starts vttest under a 24x80 pty with the
// matching TERM, answers its queries with the core's own replies, types the menu keys of the
// recording and keeps the output of every step. The corpus and its golden (the core's screens
// after each step) are written into the output directory.
//
//   trmvue32_vttest_recorder <output dir> [recording name ...] [--show]
//   trmvue32_vttest_recorder --probe <TERM> <emulation> <keys> ...   (shows each step; "~" is CR)
#include "core_session.h"
#include "corpus_file.h"
#include "pty_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {

namespace {

using namespace std::chrono_literals;

// Keys typed once, then RETURN (each time a step of its own) until the screen shows `until`.
struct Keys {
    std::string text;
    std::string_view until = {};
    int most = 40;
    // The pause that ends a step; longer where vttest sleeps before it goes on (after a reset).
    std::chrono::milliseconds pause = 400ms;
};

struct Recording {
    std::string_view name;
    std::string_view term;
    int emulation;
    std::vector<Keys> keys;
};

constexpr std::string_view kMainMenu = "Choose test type:";

// A menu item run through to the menu that shows `marker` again.
Keys item(std::string text, std::string_view marker = kMainMenu) {
    return {std::move(text) + "\r", marker};
}

// The items of a sub-menu (entered with `menu`, its prompt containing `marker`), then back out.
std::vector<Keys> sub_menu(std::string menu, std::string_view marker,
                           std::initializer_list<const char*> items) {
    std::vector<Keys> keys{item(std::move(menu), marker)};
    for (const char* choice : items) keys.push_back(item(choice, marker));
    keys.push_back(item("0"));
    return keys;
}

const std::vector<Recording>& recordings() {
    static const std::vector<Recording> all = {
        {"vt100_cursor", "vt100", kSessionVt100, {item("1")}},
        {"vt100_screen", "vt100", kSessionVt100, {item("2")}},
        {"vt100_charsets", "vt100", kSessionVt100, sub_menu("3", "(0 - 13)", {"8", "9"})},
        {"vt100_double", "vt100", kSessionVt100, {item("4")}},
        {"vt100_reports", "vt100", kSessionVt100,
         sub_menu("6", "(0 - 7)", {"1", "2", "3", "4", "7"})},
        {"vt100_vt52", "vt100", kSessionVt100, {item("7")}},
        {"vt102_editing", "vt100", kSessionVt100, {item("8")}},
        {"vt100_bugs", "vt100", kSessionVt100,
         sub_menu("9", "(0 - 9)", {"1", "2", "3", "4", "5", "6", "7", "8", "9"})},
        {"vt220_reset",
         "vt220",
         kSessionVt220Seven,
         {item("10", "(0 - 3)"), {"1\r", "(0 - 3)", 10, 7s}, item("3", "(0 - 3)"), item("0")}},
        {"vt220_charsets", "vt220", kSessionVt220Seven, sub_menu("3", "(0 - 13)", {"10", "11"})},
        {"vt220_reports", "vt220", kSessionVt220Seven, sub_menu("6", "(0 - 7)", {"4", "5"})},
        {"vt220_screen",
         "vt220",
         kSessionVt220Seven,
         {item("11", "(0 - 8)"), item("1", "(0 - 7)"), item("2", "(0 - 4)"), item("2", "(0 - 4)"),
          item("3", "(0 - 4)"), item("4", "(0 - 4)"), item("0", "(0 - 7)"), item("6", "(0 - 7)"),
          item("0", "(0 - 8)"), item("0")}},
    };
    return all;
}

std::string screen_text(const ScreenModel& screen) {
    std::string text;
    for (int row = 0; row < screen.rows(); ++row) text += screen.row_text(row) + '\n';
    return text;
}

bool run_recording(const Recording& recording, ReplayCorpus& corpus, bool show) {
    corpus = {};
    corpus.name = std::string(recording.name);
    corpus.emulation = recording.emulation;
    CoreSession session(recording.emulation);
    PtyHost host;
    if (!host.start({"vttest", "24x80.132"}, recording.term, 24, 80)) {
        std::fprintf(stderr, "%s: cannot start vttest\n", corpus.name.c_str());
        return false;
    }
    bool alive = true;
    auto take_step = [&](const std::string& keys, std::chrono::milliseconds pause) {
        ReplayStep step;
        step.keys = keys;
        const auto started = std::chrono::steady_clock::now();
        if (!keys.empty() && !host.write_keys(keys)) alive = false;
        if (alive)
            alive = host.read_until_idle(pause, pause + 10s, true, [&](std::string_view chunk) {
                step.output += chunk;
                session.feed(chunk);
                const std::string replies = session.take_replies();
                if (!replies.empty()) host.write_keys(replies);
            });
        if (show)
            std::fprintf(
                stderr, "%s step %zu: %zu bytes in %lld ms\n", corpus.name.c_str(),
                corpus.steps.size(), step.output.size(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
        corpus.steps.push_back(std::move(step));
        if (show)
            std::printf("== %s step %zu keys %s\n%s", corpus.name.c_str(), corpus.steps.size() - 1,
                        quoted_bytes(keys).c_str(), describe_screen(session.screen()).c_str());
    };

    take_step("", 400ms);
    for (const Keys& keys : recording.keys) {
        if (!alive) break;
        take_step(keys.text, keys.pause);
        for (int i = 1; alive && i < keys.most && !keys.until.empty() &&
                        screen_text(session.screen()).find(keys.until) == std::string::npos;
             ++i)
            take_step("\r", keys.pause);
    }
    // Leave through the exit item and let vttest restore the terminal before it goes.
    if (alive && host.write_keys("0\r"))
        host.read_until_idle(300ms, 3s, false, [](std::string_view) {});
    host.stop();
    return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

} // namespace trmvue32

int main(int argc, char** argv) {
    using namespace trmvue32;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output dir> [recording ...] [--show]\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--probe") == 0 && argc >= 4) {
        static std::string term = argv[2];
        Recording probe{"probe", term, std::atoi(argv[3]), {}};
        for (int i = 4; i < argc; ++i) {
            std::string keys = argv[i];
            std::replace(keys.begin(), keys.end(), '~', '\r');
            probe.keys.push_back({keys, {}, 1});
        }
        ReplayCorpus corpus;
        return run_recording(probe, corpus, true) ? 0 : 1;
    }
    const std::string out_dir = argv[1];
    std::vector<std::string_view> wanted;
    bool show = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show") == 0)
            show = true;
        else
            wanted.emplace_back(argv[i]);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int failures = 0;
    for (const Recording& recording : recordings()) {
        if (!wanted.empty() &&
            std::find(wanted.begin(), wanted.end(), recording.name) == wanted.end())
            continue;
        ReplayCorpus corpus;
        if (!run_recording(recording, corpus, show)) {
            ++failures;
            continue;
        }
        const std::string base = out_dir + "/" + corpus.name;
        if (!write_file(base + ".vtr", serialize_corpus(corpus)) ||
            !write_file(base + ".golden", replay_description(corpus))) {
            std::fprintf(stderr, "%s: cannot write into %s\n", corpus.name.c_str(),
                         out_dir.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: %zu steps\n", corpus.name.c_str(), corpus.steps.size());
    }
    return failures == 0 ? 0 : 1;
}
