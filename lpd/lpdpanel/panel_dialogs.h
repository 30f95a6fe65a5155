// The panel's setup dialogs: each reads and writes the settings of the server or of one queue
// and tells the worker when they changed.
#pragma once

#include "afx/dialog.h"

#include <string>
#include <vector>

namespace lpdpanel {

class MainFrame;
class QueueWindow;

// The printers of the PrinterPorts section, as "device,driver, [port:]" entries.
std::vector<std::string> printer_entries();

class QueueSetupDialog : public afx::Dialog {
  public:
    // `queue` null: a new queue.
    QueueSetupDialog(MainFrame& frame, QueueWindow* queue);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    std::string name_text() const;
    void ok_for_new(const std::string& name);
    void ok_for_existing(const std::string& name);

    MainFrame& frame_;
    QueueWindow* queue_;
    bool printer_changed_ = false;
};

class SpoolDirectoryDialog : public afx::Dialog {
  public:
    SpoolDirectoryDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void fill(const std::string& directory);
    std::string queue_;
    std::string current_;
};

class QueueAccessDialog : public afx::Dialog {
  public:
    QueueAccessDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_parts();
    std::string queue_;
};

class UserAccessDialog : public afx::Dialog {
  public:
    UserAccessDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_buttons();
    std::string queue_;
    std::string directory_;
};

class DiskAllocationDialog : public afx::Dialog {
  public:
    DiskAllocationDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_parts();
    std::string queue_;
};

class StartupDialog : public afx::Dialog {
  public:
    explicit StartupDialog(HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
};

class LoggingDialog : public afx::Dialog {
  public:
    explicit LoggingDialog(MainFrame& frame);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_parts();
    MainFrame& frame_;
};

// Ends with IDC_LEFTOVER_DELETE or IDC_LEFTOVER_PRINT.
class LeftoverDialog : public afx::Dialog {
  public:
    LeftoverDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;

  private:
    std::string queue_;
};

} // namespace lpdpanel
