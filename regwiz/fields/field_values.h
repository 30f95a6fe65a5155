// Moving a screen's field values between the answer file and its controls: loading them
// when the screen opens, saving them when it closes, and enabling or disabling the
// controls that a check box or radio button includes or excludes. The controls are
// reached through a small interface so that the dialog and the tests share this logic.
#pragma once

#include "files/answer_file.h"
#include "files/screen_fields.h"

#include <cstdint>
#include <string>
#include <vector>

namespace regwiz {

class ScreenControls {
  public:
    virtual ~ScreenControls() = default;
    virtual std::string text(std::uint16_t id) = 0;
    virtual void set_text(std::uint16_t id, const std::string& text) = 0;
    virtual void limit_text(std::uint16_t id, int length) = 0;
    virtual bool checked(std::uint16_t id) = 0;
    virtual void set_checked(std::uint16_t id, bool on) = 0;
    virtual void check_radio(std::uint16_t first, std::uint16_t last, std::uint16_t id) = 0;
    virtual bool enabled(std::uint16_t id) = 0;
    virtual void enable(std::uint16_t id, bool on) = 0;
    // List and combo boxes.
    virtual void clear_items(std::uint16_t id) = 0;
    virtual void add_item(std::uint16_t id, const std::string& item) = 0;
    virtual std::vector<std::string> items(std::uint16_t id) = 0;
    virtual int selection(std::uint16_t id) = 0; // -1 without one
    virtual void select(std::uint16_t id, int index) = 0;
    // Spinners.
    virtual void set_spin_range(std::uint16_t id, int minimum, int maximum) = 0;
    virtual void set_spin_value(std::uint16_t id, int value) = 0;
    virtual int spin_value(std::uint16_t id) = 0;
    // Edit fields: typed characters checked against the type's character rule.
    virtual void filter_keys(std::uint16_t id, const std::string& type) = 0;
    // A SYSINFO field: the system report written afresh and shown in the fixed OEM font.
    virtual void show_system_report(std::uint16_t id) = 0;
};

// Fills the controls from [<DatSection>] of the answer file; returns the integrity
// messages (fields kept off the template).
std::vector<std::string> load_fields(const ScreenFile& screen, const IniFile& answers,
                                     ScreenControls& controls);

void save_fields(const ScreenFile& screen, const IniFile& answers, ScreenControls& controls);

void apply_inclusion(const ScreenFile& screen, std::uint16_t id, ScreenControls& controls);
void apply_all_inclusions(const ScreenFile& screen, ScreenControls& controls);

// The item an answer selects: the first that begins with it, searched from the second item
// round to the first; -1 when none does.
int find_item_by_prefix(const std::vector<std::string>& items, const std::string& value);

} // namespace regwiz
