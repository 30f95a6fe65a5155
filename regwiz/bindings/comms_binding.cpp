// The ordinals of the communications library and the arguments the wizard passes.
#include "bindings/comms_binding.h"

#include <cstdint>

namespace regwiz {

namespace {

// The argument block for show_graphic, handed over by address, so field order and types are part
// of the call's contract. The record owns nothing: its path borrows the caller's string for the
// length of the call.
struct GraphicRecord {
    std::uint32_t size;
    HWND owner;
    const char* path;
    std::uint32_t flags;
};

} // namespace

MrlwnComms::MrlwnComms(HINSTANCE instance)
    : instance_(instance), module_(LoadLibraryA("MRLWN32.DLL")) {}

// The library stays for the life of the process, as an imported library would: it and
// the printing it brings keep state that outlives any one sequence.
MrlwnComms::~MrlwnComms() = default;

// The ordinal is passed as a pointer value, which GetProcAddress takes as a number instead of a
// name. Null means that the library or the export is missing, so callers have to test the result
// before calling through it.
FARPROC MrlwnComms::at(int ordinal) const {
    return module_
               ? GetProcAddress(module_, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal)))
               : nullptr;
}

void MrlwnComms::register_application(const std::string& wizard_ini, bool with_system_info) {
    // This call comes before the registration, and its result is not used. Each of the two is
    // skipped on its own if its export is missing.
    if (auto prepare = bound<int (*)(int, int)>(38)) prepare(0, 0);
    if (auto reg =
            bound<int (*)(HINSTANCE, const char*, const char*, const char*, const char*, WORD)>(
                100))
        reg(instance_, wizard_ini.c_str(), "Registration", "Registration", "1.0",
            with_system_info ? app_flags_with_system_info : app_flags_plain);
}

bool MrlwnComms::file_exists(const std::string& path) {
    if (auto exists = bound<int (*)(const char*)>(65)) return exists(path.c_str()) != 0;
    // Without the export the file system is asked directly; there an existing directory counts as
    // a file too.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string MrlwnComms::resolve_path(const std::string& path) {
    if (auto resolve = bound<const char* (*)(const char*)>(200))
        if (const char* resolved = resolve(path.c_str())) return resolved;
    return path;
}

std::string MrlwnComms::comms_ini_file() {
    if (auto name = bound<const char* (*)()>(117))
        if (const char* file = name()) return file;
    // An empty string means that no name could be had.
    return {};
}

void MrlwnComms::write_system_information(const std::string& path) {
    if (auto write = bound<int (*)(const char*)>(218)) write(path.c_str());
}

void MrlwnComms::show_graphic(HWND owner, const std::string& path) {
    // 16 is the size of the four fields at 4 bytes each, with 32-bit pointers.
    GraphicRecord record{16, owner, path.c_str(), 0};
    if (auto show = bound<int (*)(const GraphicRecord*)>(86)) show(&record);
}

int MrlwnComms::print_form(HWND owner, const std::string& answers, const std::string& form,
                           int kind) {
    auto print = bound<int (*)(HWND, const char*, const char*, int)>(120);
    // -1 stands for a missing export; otherwise the library's own result is passed on unchanged.
    return print ? print(owner, answers.c_str(), form.c_str(), kind) : -1;
}

bool MrlwnComms::print_was_cancelled(const std::string& answers) {
    auto cancelled = bound<int (*)(const char*)>(207);
    // A missing export reads as "not cancelled", so this alone does not show that a form was
    // printed.
    return cancelled && cancelled(answers.c_str()) != 0;
}

void MrlwnComms::set_screen_option(int option) {
    if (auto set = bound<int (*)(int)>(172)) set(option);
}

std::uintptr_t MrlwnComms::begin_session(HWND owner, const std::string& answers) {
    auto begin = bound<UINT_PTR (*)(HWND, const char*, const char*, const char*)>(173);
    // 0 is returned when the export is missing, so no session was begun in that case.
    return begin ? begin(owner, "REGISTER", answers.c_str(), "Specials") : 0;
}

void MrlwnComms::end_session() {
    if (auto end = bound<int (*)()>(174)) end();
}

// Uses a separate export from end_session and does not call it.
void MrlwnComms::abort_session() {
    if (auto abort = bound<int (*)()>(210)) abort();
}

void MrlwnComms::send_registration(HWND owner) {
    if (auto send = bound<int (*)(HWND, int)>(226)) send(owner, 0);
}

void MrlwnComms::send_feedback(HWND owner, const std::string& bucket) {
    if (auto send = bound<int (*)(HWND, int, const char*)>(238)) send(owner, 0, bucket.c_str());
}

void MrlwnComms::run_modem_diagnostics(HWND owner) {
    if (auto run = bound<int (*)(HWND, int)>(229)) run(owner, 0);
}

int MrlwnComms::session_result() {
    // The library writes its result through the pointer. The starting value of -1 remains if the
    // export is missing or nothing is written, and the call's own return value is ignored.
    int result = -1;
    if (auto get = bound<int (*)(int*, int)>(227)) get(&result, 0);
    return result;
}

void MrlwnComms::store_pin_id(const std::string& pin) {
    if (auto store = bound<int (*)(const char*)>(232)) store(pin.c_str());
}

void MrlwnComms::status_window(HWND window, UINT message) {
    if (auto set = bound<int (*)(HWND, UINT)>(185)) set(window, message);
}

void MrlwnComms::screen_opened(HWND dialog) {
    if (auto opened = bound<int (*)(HWND)>(61)) opened(dialog);
}

void MrlwnComms::fill_access_numbers(int mode, HWND countries, HWND cities, DWORD* state) {
    // The library gets the two window handles and the state pointer directly. If the export is
    // missing, the windows and *state stay as the caller left them.
    if (auto fill = bound<int (*)(int, HWND, HWND, DWORD*)>(217))
        fill(mode, countries, cities, state);
}

void MrlwnComms::store_access_number(const std::string& country, const std::string& city) {
    // Both strings are lent only for the call, and the result is dropped, so the caller does not
    // learn whether the number was stored.
    if (auto store = bound<int (*)(const char*, const char*)>(219))
        store(country.c_str(), city.c_str());
}

} // namespace regwiz
