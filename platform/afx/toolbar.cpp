// The frame's toolbar: buttons for command ids with their images, and their state brought in
// line with the commands' update handlers.
#include "afx/command_ids.h"
#include "afx/control_bars.h"
#include "afx/frame.h"
#include "win/commctrl.h"

namespace afx {
namespace {

// Lets an update handler written against CmdUI act on a toolbar button. The base class holds the
// command id, and that id, not the button's position, addresses the button in each message.
class ButtonCmdUI : public CmdUI {
  public:
    ButtonCmdUI(HWND toolbar, UINT id) : CmdUI(id), toolbar_(toolbar) {}

  protected:
    void do_enable(bool on) override { SendMessageA(toolbar_, TB_ENABLEBUTTON, id(), on); }
    // A check of 1 is checked, 2 is indeterminate and anything else is unchecked. TB_CHECKBUTTON
    // covers only on and off, so the third state is set or cleared through the state bits.
    void do_check(int check) override {
        SendMessageA(toolbar_, TB_CHECKBUTTON, id(), check == 1);
        LRESULT state = SendMessageA(toolbar_, TB_GETSTATE, id(), 0);
        // A negative state means the toolbar has no button with this id, so there are no bits to
        // change.
        if (state < 0) return;
        BYTE bits = BYTE(state);
        bits =
            check == 2 ? BYTE(bits | TBSTATE_INDETERMINATE) : BYTE(bits & ~TBSTATE_INDETERMINATE);
        // Writes the state back only when it differs, sparing the button a needless update.
        if (bits != BYTE(state)) SendMessageA(toolbar_, TB_SETSTATE, id(), bits);
    }

  private:
    HWND toolbar_;
};

} // namespace

bool ToolBar::create(FrameWindow& frame, UINT id) {
    // The toolbar's window is the standard control's; the object only speaks to it.
    HWND hwnd = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS,
                                0, 0, 0, 0, frame.hwnd(), reinterpret_cast<HMENU>(UINT_PTR(id)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) return false;
    attach(hwnd);
    frame.attach_bar(*this);
    return true;
}

bool ToolBar::set_buttons(std::span<const UINT> ids, UINT bitmap_id, HBITMAP bitmap) {
    // Counts the buttons that have an image and is also the next image index. For the ids A,
    // separator, B the images are 0 and 1 and the count ends at 2, so the bitmap must hold its
    // images in button order without gaps for separators.
    int images = 0;
    std::vector<TBBUTTON> buttons;
    for (UINT id : ids) {
        TBBUTTON b{};
        if (id == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
        } else {
            b.idCommand = int(id);
            b.iBitmap = images++;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        buttons.push_back(b);
    }
    if (images > 0) {
        TBADDBITMAP add{};
        if (bitmap) {
            // With hInst left null, TB_ADDBITMAP reads nID as a bitmap handle; otherwise it is a
            // resource id within hInst. A given handle therefore takes precedence over bitmap_id.
            add.nID = reinterpret_cast<UINT_PTR>(bitmap);
        } else {
            add.hInst = resource_handle();
            add.nID = bitmap_id;
        }
        if (send(TB_ADDBITMAP, WPARAM(images), reinterpret_cast<LPARAM>(&add)) < 0) return false;
    }
    send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return send(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())) != 0;
}

void ToolBar::update_buttons(CmdTarget& target) {
    LRESULT count = send(TB_BUTTONCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        TBBUTTON b{};
        if (!send(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b))) continue;
        if (b.fsStyle & TBSTYLE_SEP) continue;
        ButtonCmdUI ui(hwnd(), UINT(b.idCommand));
        // The update pass comes first because a handler's own decision must win. The probe below
        // only asks whether a handler exists, and is used when no update handler answered.
        target.route_command(ui.id(), Route::update, &ui);
        // A command nobody handles cannot be pressed.
        if (!ui.handled()) ui.enable(target.route_command(ui.id(), Route::probe, nullptr));
    }
}

} // namespace afx
