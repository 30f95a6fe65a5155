// The communications library MRLWN32 bound by ordinal at run time: the wizard's
// CommsLibrary over its exports, and the few calls the window side makes (status
// messages, a screen opening). Without the library the wizard works on, and every
// session fails.
#pragma once

#include "bindings/outside_libraries.h"

#include "win/kernel.h"

namespace regwiz {

class MrlwnComms : public CommsLibrary {
  public:
    explicit MrlwnComms(HINSTANCE instance);
    ~MrlwnComms() override;
    MrlwnComms(const MrlwnComms&) = delete;
    MrlwnComms& operator=(const MrlwnComms&) = delete;

    bool loaded() const { return module_ != nullptr; }

    void register_application(const std::string& wizard_ini, bool with_system_info) override;
    bool file_exists(const std::string& path) override;
    std::string resolve_path(const std::string& path) override;
    std::string comms_ini_file() override;
    void write_system_information(const std::string& path) override;
    void show_graphic(HWND owner, const std::string& path) override;
    int print_form(HWND owner, const std::string& answers, const std::string& form,
                   int kind) override;
    bool print_was_cancelled(const std::string& answers) override;
    void set_screen_option(int option) override;
    std::uintptr_t begin_session(HWND owner, const std::string& answers) override;
    void end_session() override;
    void abort_session() override;
    void send_registration(HWND owner) override;
    void send_feedback(HWND owner, const std::string& bucket) override;
    void run_modem_diagnostics(HWND owner) override;
    int session_result() override;
    void store_pin_id(const std::string& pin) override;

    void status_window(HWND window, UINT message) override;
    void screen_opened(HWND dialog) override;
    void fill_access_numbers(int mode, HWND countries, HWND cities, DWORD* state) override;
    void store_access_number(const std::string& country, const std::string& city) override;

  private:
    FARPROC at(int ordinal) const;
    template <typename F> F bound(int ordinal) const { return reinterpret_cast<F>(at(ordinal)); }

    HINSTANCE instance_;
    HMODULE module_;
};

} // namespace regwiz
