// The panel's setup dialogs: each reads and writes the settings of the server or of one queue
// and tells the worker when they changed.
#pragma once

#include "win/user.h"

#include <string>
#include <vector>

namespace lpdpanel {

class MainFrame;
class QueueWindow;

// The printers of the PrinterPorts section, as "device,driver, [port:]" entries.
std::vector<std::string> printer_entries();

// The setup dialogs, each run modally over its parent: how it ended.

// `queue` null: a new queue.
INT_PTR run_queue_setup(MainFrame& frame, QueueWindow* queue);
INT_PTR run_spool_directory(const std::string& queue, HWND parent);
INT_PTR run_queue_access(const std::string& queue, HWND parent);
INT_PTR run_disk_allocation(const std::string& queue, HWND parent);
INT_PTR run_startup(HWND parent);
INT_PTR run_logging(MainFrame& frame);
// Ends with IDC_LEFTOVER_DELETE or IDC_LEFTOVER_PRINT.
INT_PTR run_leftover(const std::string& queue, HWND parent);

} // namespace lpdpanel
