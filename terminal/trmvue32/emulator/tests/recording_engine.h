// Test doubles for the parser: an engine that records every action it is asked to perform
// (with the parameters and intermediates collected for it) and a feed site whose modes and
// conversion a test sets.
#pragma once

#include "action_names.h"
#include "seq_parser.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trmvue32::testing {

// One dispatched action written as "NAME:byte[p1;p2]": the byte as a character when printable,
// else in hex; the brackets only when parameters were collected.
inline std::string describe(Action action, unsigned char byte, std::span<const int> params) {
    std::string text{ActionName(action)};
    text += ':';
    if (byte > 0x20 && byte < 0x7F) {
        text += static_cast<char>(byte);
    } else {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        text += hex;
    }
    if (!params.empty()) {
        text += '[';
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (i != 0) text += ';';
            text += std::to_string(params[i]);
        }
        text += ']';
    }
    return text;
}

class RecordingEngine final : public TermEngine {
  public:
    void Dispatch(Action action, unsigned char byte) override {
        actions.push_back(describe(action, byte, Params()));
        if (action == Action::Vt52CursorAddress) SetExpectedCount(counted_action_count);
        if (on_dispatch) on_dispatch(*this, action, byte);
    }

    std::vector<std::string> actions;
    std::string string_bytes;
    std::optional<unsigned char> string_ends_at; // the byte on which the collector ends
    int counted_action_count = 2;
    std::function<void(RecordingEngine&, Action, unsigned char)> on_dispatch;

  protected:
    int CollectString(unsigned char byte) override {
        string_bytes += static_cast<char>(byte);
        return string_ends_at && byte == *string_ends_at ? 1 : 0;
    }
};

class FakeSite final : public FeedSite {
  public:
    void set_repaint_now(bool now) override { repaint_now = now; }
    bool printer_controller_takes(unsigned char byte) override {
        if (printer_controller) printed += static_cast<char>(byte);
        return printer_controller;
    }
    void capture_all(unsigned char byte) override { captured += static_cast<char>(byte); }
    void advise_host_data(unsigned char byte) override { advised += static_cast<char>(byte); }
    void paint_marked_row() override { ++row_paints; }
    CodeSetOutput convert_host_byte(unsigned char byte) override {
        if (!convert) return {};
        const auto [result, text] = convert(byte);
        converted = text;
        return {result,
                {reinterpret_cast<const unsigned char*>(converted.data()), converted.size()}};
    }
    bool vt220_operation() const override { return vt220; }
    bool print_all_mode() const override { return print_all; }
    bool plain_feed_allowed() const override { return plain_feed; }

    bool vt220 = true;
    bool plain_feed = false; // lets the buffer feed take its runs
    bool print_all = false;
    bool printer_controller = false;
    bool repaint_now = false;
    int row_paints = 0;
    std::string printed, captured, advised;
    std::function<std::pair<CodeSetResult, std::string>(unsigned char)> convert;

  private:
    std::string converted;
};

} // namespace trmvue32::testing
