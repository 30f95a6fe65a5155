// The Attach Macro dialog (MACRO): a macro typed as text with caret escapes or as hex.
#pragma once

#include "kbdlay32.h"

#include <string>
#include <vector>

namespace kbdlay32 {

// 1 when a macro was typed (its bytes in out_bytes), 0 after Cancel, an unchanged or empty text,
// or an initial macro text that does not parse. The record's macro format follows the dialog's
// after OK. entry: the key's entry; key_label its long label.
int AttachMacroDialog(HWND owner, KEYMAPRECORD& record, const std::string& initial_text,
                      KEYMAPENTRY entry, const std::string& key_label,
                      std::vector<BYTE>& out_bytes);

} // namespace kbdlay32
