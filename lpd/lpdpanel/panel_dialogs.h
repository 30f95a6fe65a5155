// The panel's setup dialogs: each reads and writes the settings of the server or of one queue
// and tells the worker when they changed.
#pragma once

#include "afx/dialog.h"

#include <string>
#include <utility>
#include <vector>

namespace lpdpanel {

class MainFrame;
class QueueWindow;

// The printers of the PrinterPorts section, as "device,driver, [port:]" entries.
std::vector<std::string> printer_entries();

// A setup dialog whose Help button asks the main frame for the help contents.
class PanelDialog : public afx::Dialog {
  public:
    using afx::Dialog::Dialog;

  protected:
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

// A setup dialog for the settings of one queue, named by the queue's section.
class QueueDialog : public PanelDialog {
  protected:
    QueueDialog(UINT template_id, std::string queue, HWND parent)
        : PanelDialog(template_id, parent), queue_(std::move(queue)) {}

    std::string queue_;
};

class QueueSetupDialog : public PanelDialog {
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

class SpoolDirectoryDialog : public QueueDialog {
  public:
    SpoolDirectoryDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void fill(const std::string& directory);
    std::string current_;
};

class QueueAccessDialog : public QueueDialog {
  public:
    QueueAccessDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_parts();
};

class UserAccessDialog : public QueueDialog {
  public:
    UserAccessDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_buttons();
    std::string directory_;
};

class DiskAllocationDialog : public QueueDialog {
  public:
    DiskAllocationDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    void enable_parts();
};

class StartupDialog : public PanelDialog {
  public:
    explicit StartupDialog(HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
};

class LoggingDialog : public PanelDialog {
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
class LeftoverDialog : public QueueDialog {
  public:
    LeftoverDialog(std::string queue, HWND parent);

  protected:
    bool on_init_dialog() override;
    void on_ok() override;
};

} // namespace lpdpanel
