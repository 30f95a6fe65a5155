// Builds binary dialog templates in memory for the dialog tests, as a program that makes its
// dialogs at run time does: DLGTEMPLATE or DLGTEMPLATEEX, items by class ordinal or name.
#pragma once

#include "win/user.h"

#include <string>
#include <vector>

namespace kvt::user::tests {

// Turns a DialogSpec into the bytes of a Win32 dialog template and pumps messages for the dialog
// made from it. build_template writes through TemplateBytes in the order the format fixes: header,
// menu, class, caption, optional font, then the items. The extended flag picks between two layouts
// that differ in field order and widths. as_template merely casts the vector's data, so the vector
// must stay alive and unchanged while the pointer is in use.
inline constexpr WORD button_class = 0x0080;
inline constexpr WORD edit_class = 0x0081;
inline constexpr WORD static_class = 0x0082;

struct ItemSpec {
    DWORD style;
    short x, y, cx, cy;
    // Kept whole in an extended template; a plain one stores the low 16 bits.
    DWORD id;
    WORD class_ordinal = 0; // 0: class_name is used
    std::string class_name;
    std::string text;
};

struct DialogSpec {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    short x = 10, y = 10, cx = 200, cy = 120;
    std::string caption = "Test dialog";
    std::string class_name;
    bool extended = false;
    WORD point_size = 0; // with a face: DS_SETFONT
    std::string face;
    std::vector<ItemSpec> items;
};

class TemplateBytes {
  public:
    // Low byte first, so 0x0080 becomes 80 00.
    void u16(WORD v) {
        bytes.push_back(BYTE(v & 0xFF));
        bytes.push_back(BYTE(v >> 8));
    }
    void u32(DWORD v) {
        u16(WORD(v & 0xFFFF));
        u16(WORD(v >> 16));
    }
    // Each character becomes a 16-bit unit, with a zero unit at the end. The cast keeps a byte
    // above 0x7F from being sign-extended.
    void text(const std::string& s) { // ASCII only in these tests
        for (char c : s) u16(WORD(static_cast<unsigned char>(c)));
        u16(0);
    }
    void align4() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    std::vector<BYTE> bytes;
};

inline std::vector<BYTE> build_template(const DialogSpec& d) {
    TemplateBytes out;
    // DS_SETFONT tells the reader that a size and a face follow the caption, so it must be set
    // exactly when they are written below.
    DWORD style = d.style | (d.face.empty() ? 0 : DS_SETFONT);
    if (d.extended) {
        // 1 followed by 0xFFFF marks the extended layout, in which the style comes after the help
        // id and the extended style, not first.
        out.u16(1);
        out.u16(0xFFFF);
        out.u32(0);
        out.u32(0);
        out.u32(style);
    } else {
        out.u32(style);
        out.u32(0);
    }
    out.u16(WORD(d.items.size()));
    out.u16(WORD(d.x));
    out.u16(WORD(d.y));
    out.u16(WORD(d.cx));
    out.u16(WORD(d.cy));
    out.u16(0); // menu
    if (d.class_name.empty())
        out.u16(0);
    else
        out.text(d.class_name);
    out.text(d.caption);
    if (!d.face.empty()) {
        out.u16(d.point_size);
        if (d.extended) {
            out.u16(400); // FW_NORMAL
            out.bytes.push_back(0);
            out.bytes.push_back(1);
        }
        out.text(d.face);
    }
    for (const ItemSpec& item : d.items) {
        // Items start on 4-byte boundaries counted from the template's start: after 30 bytes, two
        // zeros follow.
        out.align4();
        if (d.extended) {
            out.u32(0);
            out.u32(0);
            out.u32(item.style);
        } else {
            out.u32(item.style);
            out.u32(0);
        }
        out.u16(WORD(item.x));
        out.u16(WORD(item.y));
        out.u16(WORD(item.cx));
        out.u16(WORD(item.cy));
        if (d.extended)
            out.u32(item.id);
        else
            out.u16(WORD(item.id));
        // 0xFFFF announces an ordinal; without it the reader takes the words as a class name.
        if (item.class_ordinal) {
            out.u16(0xFFFF);
            out.u16(item.class_ordinal);
        } else {
            out.text(item.class_name);
        }
        out.text(item.text);
        // A zero count: no creation data follows the item.
        out.u16(0);
    }
    return out.bytes;
}

inline const DLGTEMPLATE* as_template(const std::vector<BYTE>& bytes) {
    return reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
}

// Dispatches what is waiting for the thread, through IsDialogMessage for the dialog.
inline int pump_dialog(HWND dialog, int limit = 1000) {
    MSG msg;
    int count = 0;
    // The limit ends the loop even if handling a message keeps posting new ones.
    while (count < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (msg.message == WM_QUIT) break;
        // A message that IsDialogMessage took has been dispatched already; dispatching it again
        // would deliver it twice.
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        ++count;
    }
    return count;
}

} // namespace kvt::user::tests
