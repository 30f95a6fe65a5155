// The dialog manager's side of binary dialog templates (read by resource_format's
// read_dialog): how far a template built in memory is read, the classes that item ordinals
// stand for, and the template's UTF-16 text as the ANSI text that windows are given.
#pragma once

#include "resource_format/dialog_template.h"
#include "win/user.h"

#include <string>

namespace kvt::user::dialogs {

// A template built in memory comes without a size: it is read up to this many bytes at most.
inline constexpr size_t unbounded_template_limit = 1 << 20;

// The class name that an ordinal item class (0x0080..0x0085) stands for; null otherwise.
LPCSTR predefined_class_name(WORD ordinal);

// Template text in the ANSI code page.
std::string ansi_text(const std::u16string& text);

} // namespace kvt::user::dialogs
