// Loading, saving and linking a screen's field values.
#include "fields/field_values.h"

#include "fields/list_items.h"
#include "files/profile_text.h"

namespace regwiz {

namespace {

// Chooses by field type how a stored string reaches a control and how the control's state becomes
// a string again. Both directions use the screen's section and the field id as the key. No state
// is kept here: inclusion reads the check marks from the controls, so it gives the right result
// only after load_fields has set them. The screen's write_disabled flag ties clearing and saving
// together, since disabled controls are then written too. A check box type may carry one extra
// character in front.
bool is_check_box(std::string_view type) {
    return names_equal(type, "CHECKBOX") ||
           (type.size() == 9 && names_equal(type.substr(1), "CHECKBOX"));
}

// Takes any five-character type that ends in TEXT, such as LTEXT; the size test comes first so
// that substr(1) has something to cut.
bool is_text_keyword(std::string_view type) {
    return names_equal(type, "STATIC") || (type.size() == 5 && names_equal(type.substr(1), "TEXT"));
}

bool is_combo(std::string_view type) {
    return names_equal(type, "COMBOBOX") || names_equal(type, "DROPDOWNLISTBOX");
}

bool starts_with(const std::string& item, const std::string& prefix) {
    return item.size() >= prefix.size() &&
           names_equal(std::string_view(item).substr(0, prefix.size()), prefix);
}

void fill_list(const ScreenFile& screen, const FieldRecord& field, ScreenControls& controls) {
    // Emptied first, so loading a screen again does not double its items.
    controls.clear_items(field.id);
    for (const auto& item : split_list_items(screen.values(field.id)))
        controls.add_item(field.id, item);
}

// An unknown id is ignored, and types not named here, such as LISTBOX and SPIN, keep their value.
void clear_control(const ScreenFile& screen, std::uint16_t id, ScreenControls& controls) {
    const FieldRecord* field = screen.field_by_id(id);
    if (field == nullptr) return;
    if (is_field_type(field->type))
        controls.set_text(id, "");
    else if (is_combo(field->type))
        controls.select(id, -1);
    else if ((is_check_box(field->type) || names_equal(field->type, "RADIO")) &&
             controls.checked(id))
        controls.set_checked(id, false);
}

} // namespace

int find_item_by_prefix(const std::vector<std::string>& items, const std::string& value) {
    if (items.empty()) return -1;
    for (size_t step = 0; step < items.size(); ++step) {
        // With three items the order tried is 1, 2, 0; with a single item it is 0 at once.
        size_t i = (1 + step) % items.size();
        if (starts_with(items[i], value)) return static_cast<int>(i);
    }
    return -1;
}

// Goes through the fields in screen order. A field missing from the template adds a message and is
// passed over, so one bad field does not stop the rest from loading.
std::vector<std::string> load_fields(const ScreenFile& screen, const IniFile& answers,
                                     ScreenControls& controls) {
    std::vector<std::string> messages;
    for (const FieldRecord& field : screen.fields) {
        if (!field.on_template()) {
            messages.push_back("Field: " + field.name + "\n\nNot found on template");
            continue;
        }
        std::string value = answers.read(screen.dat_section, std::to_string(field.id), 128);
        std::string_view type = field.type;
        if (is_field_type(type)) {
            // A masked field's characters are checked against its mask only when it is left.
            if (!names_equal(type, "EDITMASK") && !names_equal(type, "DATEMASK"))
                controls.filter_keys(field.id, field.type);
            if (names_equal(type, "SYSINFO")) {
                controls.show_system_report(field.id);
            } else if (!names_equal(type, "FTPSTAT")) {
                // The FTP status list is filled by the dialog itself.
                controls.limit_text(field.id, field.max_length);
                controls.set_text(field.id, value);
            }
        } else if (is_text_keyword(type)) {
            // Without a stored answer the text from the template stays.
            if (!value.empty()) controls.set_text(field.id, value);
        } else if (names_equal(type, "RADIO")) {
            auto group = screen.radio_group_of(field.id);
            // Only the button stored as YES acts, and it does so for its whole group; any other
            // answer leaves the group alone.
            if (names_equal(value, "YES") && group)
                controls.check_radio(group->first, group->last, field.id);
        } else if (is_check_box(type)) {
            // A missing answer counts as off, so the box does not keep a mark from the template.
            controls.set_checked(field.id, names_equal(value, "YES"));
        } else if (names_equal(type, "LISTBOX") || is_combo(type)) {
            if (names_equal(type, "COMBOBOX")) controls.limit_text(field.id, field.max_length);
            fill_list(screen, field, controls);
            // The items are read back from the control, so that the index found is valid for the
            // control's own order.
            int index = find_item_by_prefix(controls.items(field.id), value);
            // An answer that matches no item can still be shown in a COMBOBOX, which takes free
            // text; the other lists are left without a new selection.
            if (index >= 0)
                controls.select(field.id, index);
            else if (names_equal(type, "COMBOBOX"))
                controls.set_text(field.id, value);
        } else if (names_equal(type, "SPIN")) {
            if (auto range = screen.spin_range(field.id)) {
                controls.set_spin_range(field.id, range->minimum, range->maximum);
                // The minimum is the starting value, replaced below if a number is stored. With a
                // range of 5 to 20, no answer gives 5 and the answer 12 gives 12.
                controls.set_spin_value(field.id, range->minimum);
            }
            long stored = 0;
            if (!value.empty() && read_profile_number(value, stored))
                controls.set_spin_value(field.id, static_cast<int>(stored));
        }
    }
    return messages;
}

void save_fields(const ScreenFile& screen, const IniFile& answers, ScreenControls& controls) {
    for (const FieldRecord& field : screen.fields) {
        if (!field.holds_answer(screen.ignore_over)) continue;
        // A disabled control is normally skipped and its earlier answer stays in the file. With
        // write_disabled it is written as well, which is why apply_inclusion clears such controls.
        if (!screen.write_disabled && !controls.enabled(field.id)) continue;
        std::string_view type = field.type;
        std::string value;
        if (is_field_type(type) || is_combo(type) || names_equal(type, "COUNTRYX25") ||
            names_equal(type, "CITYX25")) {
            value = controls.text(field.id).substr(0, 127);
        } else if (names_equal(type, "LISTBOX")) {
            // With nothing selected the value stays empty and is still written, replacing the
            // earlier answer.
            int index = controls.selection(field.id);
            auto items = controls.items(field.id);
            if (index >= 0 && static_cast<size_t>(index) < items.size())
                value = items[static_cast<size_t>(index)];
        } else if (type == "RADIO" || type == "CHECKBOX") {
            value = controls.checked(field.id) ? "Yes" : "No";
        } else if (names_equal(type, "SPIN")) {
            value = std::to_string(controls.spin_value(field.id));
        } else {
            continue;
        }
        answers.write(screen.dat_section, std::to_string(field.id), value);
    }
}

// A radio button acts only when it is on, as the newly chosen button of the group brings its own
// lists. A check box acts both ways: on enables its inclusions and disables its exclusions, off
// does the reverse.
void apply_inclusion(const ScreenFile& screen, std::uint16_t id, ScreenControls& controls) {
    const FieldRecord* field = screen.field_by_id(id);
    if (field == nullptr) return;
    if (names_equal(field->type, "RADIO")) {
        if (!controls.checked(id)) return;
        for (auto included : field->inclusion) controls.enable(included, true);
        for (auto excluded : field->exclusion) {
            // Cleared so that save_fields, which writes disabled controls in this mode, does not
            // store a value the user's choice has ruled out.
            if (screen.write_disabled) clear_control(screen, excluded, controls);
            controls.enable(excluded, false);
        }
    } else if (is_check_box(field->type)) {
        bool on = controls.checked(id);
        for (size_t i = 0; i < field->inclusion.size(); ++i) {
            if (!on && screen.write_disabled) clear_control(screen, field->inclusion[i], controls);
            controls.enable(field->inclusion[i], on);
        }
        for (size_t i = 0; i < field->exclusion.size(); ++i) {
            if (on && screen.write_disabled) clear_control(screen, field->exclusion[i], controls);
            controls.enable(field->exclusion[i], !on);
        }
    }
}

// Runs in field order, so when two fields name the same control the later one decides. Ids up to
// last_navigation_id are left out.
void apply_all_inclusions(const ScreenFile& screen, ScreenControls& controls) {
    for (const FieldRecord& field : screen.fields)
        if (field.id > last_navigation_id) apply_inclusion(screen, field.id, controls);
}

} // namespace regwiz
