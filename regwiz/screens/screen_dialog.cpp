// The screen dialog procedure over the platform's dialogs and controls.
#include "screens/screen_dialog.h"

#include "bindings/ftp_status.h"
#include "bindings/library_names.h"
#include "bindings/system_report.h"
#include "controls/keystroke_filter.h"
#include "controls/mask_cue.h"
#include "controls/screen_bitmaps.h"
#include "controls/spin_control.h"
#include "fields/field_values.h"
#include "fields/input_rules.h"
#include "files/path_macros.h"
#include "files/small_settings.h"
#include "screens/screen_template.h"

#include <array>

namespace regwiz {

namespace {

// Shows a wizard screen as a dialog and carries its fields between the controls and the answer
// file. run_screen_dialog runs a plain screen modally, while TabScreen keeps a tabbed one open as
// a modeless dialog of the main window. Both read the screen file, build a template and pass a
// DialogContext to the same dialog procedure. init_dialog fills the controls, and navigate checks
// and saves them when a button is pressed, unless an upload or a communications session holds the
// screen. The window only borrows the context, which therefore has to outlive it.
constexpr UINT WZ_COMMSTATUS = 0x45E;
constexpr UINT WZ_SLIDESTART = 0x401;
constexpr UINT WZ_SLIDESTOP = 0x404;
constexpr UINT WZ_SLIDEDONE = 0x58E;

// The status names, by index, as a screen's [Messages] section keys them.
constexpr std::array<const char*, 36> status_names{
    "INIT",         "STATUS",       "CANCEL",        "FINISH",        "XMSEND",
    "XMRECV",       "ZMSEND",       "ZMRECV",        "DROPCARRIER",   "HANGUP",
    "OFFHOOK",      "ONHOOK",       "COMPRESS",      "DECOMPRESS",    "LOOKCOM1",
    "LOOKCOM2",     "LOOKCOM3",     "LOOKCOM4",      "RESETCOM1",     "RESETCOM2",
    "RESETCOM3",    "RESETCOM4",    "CHECKSPEEDMAX", "CHECKDATARATE", "CHECKPHONELINE",
    "IDENTIFYMFG",  "IDENCOMPLETE", "ENHANCEDMD",    "NOUI_BEGIN",    "NOUI_MD",
    "NOUI_INIT",    "NOUI_DIALING", "NOUI_SIGNON",   "NOUI_BEGINREG", "NOUI_LOGOFF",
    "NOUI_FINISHED"};

// The dialog's controls, reached by id.
class WindowControls : public ScreenControls {
  public:
    // The references are kept, not copied, so what is passed has to outlive the object. The
    // handlers build a fresh one for the message at hand instead of storing it.
    WindowControls(HWND dialog, const ScreenFile& screen, const SequenceState& state,
                   const std::string& answers)
        : dialog_(dialog), screen_(screen), state_(state), answers_(answers) {}

    std::string text(std::uint16_t id) override {
        char buffer[1024] = {};
        GetDlgItemTextA(dialog_, id, buffer, sizeof buffer);
        return buffer;
    }
    void set_text(std::uint16_t id, const std::string& t) override {
        SetDlgItemTextA(dialog_, id, t.c_str());
    }
    void limit_text(std::uint16_t id, int n) override {
        // A combo box takes its limit through a message of its own; an id without a field record
        // is treated as an edit control.
        const FieldRecord* f = screen_.field_by_id(id);
        bool combo = f && names_equal(f->type, "COMBOBOX");
        SendDlgItemMessageA(dialog_, id, combo ? CB_LIMITTEXT : EM_LIMITTEXT, WPARAM(n), 0);
    }
    bool checked(std::uint16_t id) override {
        return IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
    }
    void set_checked(std::uint16_t id, bool on) override {
        CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED);
    }
    void check_radio(std::uint16_t first, std::uint16_t last, std::uint16_t id) override {
        CheckRadioButton(dialog_, first, last, id);
    }
    bool enabled(std::uint16_t id) override {
        return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE;
    }
    void enable(std::uint16_t id, bool on) override {
        EnableWindow(GetDlgItem(dialog_, id), on ? TRUE : FALSE);
    }
    void clear_items(std::uint16_t id) override {
        send(id, list(id) ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
    }
    void add_item(std::uint16_t id, const std::string& item) override {
        send(id, list(id) ? LB_ADDSTRING : CB_ADDSTRING, 0, LPARAM(item.c_str()));
    }
    std::vector<std::string> items(std::uint16_t id) override {
        bool is_list = list(id);
        auto count = send(id, is_list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
        std::vector<std::string> out;
        for (LRESULT i = 0; i < count; ++i) {
            char buffer[1024] = {};
            auto length = send(id, is_list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, WPARAM(i), 0);
            // The text messages take no buffer size, so an entry of 1024 characters or more is
            // skipped before it could overrun the buffer. The result can then be shorter than the
            // list, and its indexes need not match the control's.
            if (length < 0 || length >= LRESULT(sizeof buffer)) continue;
            send(id, is_list ? LB_GETTEXT : CB_GETLBTEXT, WPARAM(i), LPARAM(buffer));
            out.emplace_back(buffer);
        }
        return out;
    }
    int selection(std::uint16_t id) override {
        // With nothing selected both messages answer -1, which is passed on as it is.
        return int(send(id, list(id) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
    }
    void select(std::uint16_t id, int index) override {
        send(id, list(id) ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(index), 0);
    }
    void set_spin_range(std::uint16_t id, int minimum, int maximum) override {
        // Both limits travel in one 32-bit value, the minimum in the low half, so each has to fit
        // in 16 bits.
        send(id, SPM_SETRANGE, 0, MAKELONG(minimum, maximum));
    }
    void set_spin_value(std::uint16_t id, int v) override {
        send(id, SPM_SETVALUE, static_cast<WPARAM>(v), 0);
    }
    int spin_value(std::uint16_t id) override {
        return static_cast<int>(send(id, SPM_GETVALUE, 0, 0));
    }
    void filter_keys(std::uint16_t id, const std::string& type) override {
        filter_keystrokes(GetDlgItem(dialog_, id), type);
    }
    void show_system_report(std::uint16_t id) override {
        const std::string& base = state_.directories.base;
        // The report is written anew each time and then read back from its file, so a failure in
        // either step ends in the message below.
        WriteSystemReport(base, answers_, state_.comms);
        std::optional<std::string> report;
        if (auto path = ExpandPathMacros("$(home)\\system.inf", base))
            report = ReadFileToBlock(*path);
        // An empty box would not say that the report is missing, nor where it was looked for.
        if (!report) report = "The system report system.inf could not be written in " + base + ".";
        SetDlgItemTextA(dialog_, id, report->c_str());
        send(id, WM_SETFONT, WPARAM(GetStockObject(OEM_FIXED_FONT)), FALSE);
    }

  private:
    // Whatever is not a LISTBOX field, an unknown id included, is addressed with the combo box
    // messages by the methods above.
    bool list(std::uint16_t id) const {
        const FieldRecord* f = screen_.field_by_id(id);
        return f && names_equal(f->type, "LISTBOX");
    }
    LRESULT send(std::uint16_t id, UINT msg, WPARAM w, LPARAM l) {
        return SendDlgItemMessageA(dialog_, id, msg, w, l);
    }

    HWND dialog_;
    const ScreenFile& screen_;
    const SequenceState& state_;
    const std::string& answers_;
};

} // namespace

// The screen's [Font Profile] fonts: made when the screen opens, deleted after it has closed.
struct ScreenFonts {
    // Kept in the order of the screen's font list, with a null where a font could not be made, so
    // that font number n stays at made[n - 1].
    std::vector<HFONT> made;
    // Tabbed mode: the screen's own font ([Misc] FontName, FontSize), which its template cannot
    // carry, for every control the [Font Info] gives no other.
    HFONT screen = nullptr;
    ScreenFonts() = default;
    // The destructor deletes the handles, so a copy would delete them a second time.
    ScreenFonts(const ScreenFonts&) = delete;
    ScreenFonts& operator=(const ScreenFonts&) = delete;
    ~ScreenFonts() {
        for (HFONT font : made)
            if (font) DeleteObject(font);
        if (screen) DeleteObject(screen);
    }
};

// [Misc] BackColor and ForeColor (0: none): the screen's face and its controls' text.
struct ScreenColours {
    Colour back = 0, fore = 0;
    HBRUSH back_brush = nullptr;
    // The system's face and window colours, for a control that only has its text coloured.
    HBRUSH face_brush = nullptr, window_brush = nullptr;
    ScreenColours() = default;
    ScreenColours(const ScreenColours&) = delete;
    ScreenColours& operator=(const ScreenColours&) = delete;
    // Brushes returned for the WM_CTLCOLOR messages still belong to the program; the system does
    // not delete them.
    ~ScreenColours() {
        for (HBRUSH brush : {back_brush, face_brush, window_brush})
            if (brush) DeleteObject(brush);
    }
};

// What one open screen knows, shared by the handlers of its messages. The state, screen and
// template are references and the stack is a span, so their owners have to outlive the dialog. The
// first five members are filled by position where a context is made, so their order matters.
struct DialogContext {
    SequenceState& state;
    const ScreenFile& screen;
    const ScreenTemplate& screen_template;
    std::span<const std::string> stack;
    IniFile answers;
    // Goes from none to pending when the screen opens in FTP mode, to done after the upload, and
    // back to none when a button or the second timer tick moves on.
    FtpStage ftp = FtpStage::none;
    HWND tab_main = nullptr; // tabbed mode: the main window
    // A screen that waits for a session itself: its status control, and how it went.
    std::uint16_t local_status = 0;
    bool session_ended = false;
    bool cancelled = false;
    // Stays -1 unless the communications library is there to be asked when the session ends.
    int session_result = -1;
    std::optional<std::uint16_t> slide_show = std::nullopt; // the SlideShow control while it runs
    std::unique_ptr<BackgroundBitmap> background = std::make_unique<BackgroundBitmap>();
    DWORD access_number_state = 0; // kept for the communications library's lists
    ScreenFonts fonts{};
    ScreenColours colours{};
};

namespace {

void report(HWND owner, const std::string& text, const char* caption) {
    MessageBoxA(owner, text.c_str(), caption, MB_OK | MB_ICONSTOP);
}

void run_dialog_rules(HWND dialog, DialogContext& c, RuleList list) {
    RuleServices services;
    services.disable_control = [dialog](std::uint16_t id) {
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    };
    RuleContext context{c.screen.text, c.answers, c.state.directories,
                        c.state.flow,  c.stack,   services};
    // A failing rule is reported but does not keep the screen from opening or closing.
    if (auto error = run_rules(list, context)) report(dialog, error->describe(), "Error");
}

// The font a plain screen's template gives its controls: FontSize points of FontName.
HFONT make_screen_font(const ProfileText& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) DeleteDC(dc);
    if (dpi <= 0) dpi = 96;
    const int points = text.number("Misc", "FontSize", 8);
    const std::string face = text.text("Misc", "FontName", "MS Sans Serif", 36);
    // Points become pixels, rounded to the nearest: 8 points at 96 dpi give (768 + 36) / 72 = 11.
    // The minus sign asks for that character height, without the internal leading that a positive
    // cell height includes.
    return CreateFontA(-((points * dpi + 36) / 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH, face.c_str());
}

// Each field with a [Font Info] entry whose font number the profile has gets that font; in
// tabbed mode the others get the screen's font, so that one screen shows one font as it does
// in plain mode.
void apply_fonts(HWND dialog, DialogContext& c) {
    // The screen's font goes out first, so that the [Font Info] fonts sent further down replace it
    // where a field has one.
    if (c.tab_main) {
        c.fonts.screen = make_screen_font(c.screen.text);
        if (c.fonts.screen)
            for (const auto& field : c.screen.fields)
                SendDlgItemMessageA(dialog, field.id, WM_SETFONT, WPARAM(c.fonts.screen), FALSE);
    }
    for (const FontSpec& f : c.screen.fonts)
        c.fonts.made.push_back(CreateFontA(f.height, f.width, 0, 0, f.weight, f.italic, f.underline,
                                           FALSE, DWORD(f.charset), OUT_DEFAULT_PRECIS,
                                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                           f.face.c_str()));
    for (const auto& field : c.screen.fields) {
        const auto use = c.screen.font_use(field.id);
        // Font numbers count from 1, so number 1 is made[0]. A number outside the list leaves the
        // control with the font it has.
        if (!use || use->font_number < 1 || size_t(use->font_number) > c.fonts.made.size())
            continue;
        if (HFONT font = c.fonts.made[size_t(use->font_number) - 1])
            SendDlgItemMessageA(dialog, field.id, WM_SETFONT, WPARAM(font), FALSE);
    }
}

// A control's colours: its text in its field's [Font Info] colour, else in ForeColor; the
// screen's face, its labels and buttons on BackColor unless a background bitmap covers the
// face. None: the dialog's own colours.
HBRUSH control_colours(DialogContext& c, UINT msg, HDC dc, HWND control) {
    // For WM_CTLCOLORDLG the handle is the dialog itself, which has no field to look up.
    const FieldRecord* field = msg == WM_CTLCOLORDLG
                                   ? nullptr
                                   : c.screen.field_by_id(std::uint16_t(GetDlgCtrlID(control)));
    // A field colour of 0 counts as none and gives way to ForeColor.
    Colour text = field && field->text_colour ? *field->text_colour : 0;
    if (!text) text = c.colours.fore;
    // Read-only and disabled edit controls also send WM_CTLCOLORSTATIC, so they are coloured like
    // labels, on the face and not on the window colour.
    const bool on_face = msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN;
    const bool face = on_face && c.colours.back_brush && !c.background->loaded();
    if (!text && !face) return nullptr;
    const int system = on_face ? COLOR_BTNFACE : COLOR_WINDOW;
    // Once a brush is returned, the system paints with the colours set in the device context, so
    // both are set even when the screen names just one of them.
    SetTextColor(dc, text ? text : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, face ? c.colours.back : GetSysColor(system));
    if (face) return c.colours.back_brush;
    HBRUSH& plain = on_face ? c.colours.face_brush : c.colours.window_brush;
    // Made at the first need and then reused, as these messages come with every repaint.
    if (!plain) plain = CreateSolidBrush(GetSysColor(system));
    return plain;
}

// The COUNTRYX25 and CITYX25 lists, when the screen has both.
std::optional<std::pair<HWND, HWND>> access_lists(HWND dialog, const DialogContext& c) {
    HWND country = nullptr, city = nullptr;
    // The whole list is walked, so of two fields with the same type the later one counts.
    for (const auto& field : c.screen.fields) {
        if (names_equal(field.type, "COUNTRYX25")) country = GetDlgItem(dialog, field.id);
        if (names_equal(field.type, "CITYX25")) city = GetDlgItem(dialog, field.id);
    }
    if (!country || !city) return std::nullopt;
    return std::pair{country, city};
}

void init_dialog(HWND dialog, DialogContext& c) {
    c.colours.back = colour_from_setting(c.screen.text.text("Misc", "BackColor", "", 40), 0);
    c.colours.fore = colour_from_setting(c.screen.text.text("Misc", "ForeColor", "", 40), 0);
    if (c.colours.back) c.colours.back_brush = CreateSolidBrush(c.colours.back);
    c.background->load(c.screen);
    // The first argument tells what changed: 0 here at the opening, 1 after a new country and 2
    // after a new city, as in the dialog procedure.
    if (c.state.comms && access_lists(dialog, c))
        c.state.comms->fill_access_numbers(0, access_lists(dialog, c)->first,
                                           access_lists(dialog, c)->second, &c.access_number_state);
    // The setting is the id of the control that shows the session's status texts; 0 means that the
    // screen does not wait for a session.
    c.local_status = static_cast<std::uint16_t>(c.screen.text.number("Misc", "LocalSlideShow", 0));
    if (c.local_status && c.state.comms) c.state.comms->status_window(dialog, WZ_COMMSTATUS);
    c.slide_show = c.screen_template.slide_show_id;
    // The low half of the last argument, 0x058E, is WZ_SLIDEDONE, the message on which
    // slide_show_done runs. When the control is missing the id is dropped, because comm_status
    // would otherwise leave the closing to a message that does not come.
    if (c.slide_show && GetDlgItem(dialog, *c.slide_show))
        SendDlgItemMessageA(dialog, *c.slide_show, WZ_SLIDESTART, 0, 0x058F058E);
    else
        c.slide_show.reset();
    // The rules run before the fields are loaded, and both work on the same answers. The
    // inclusions come later still, once load_fields has been through the controls.
    run_dialog_rules(dialog, c, RuleList::on_init);
    WindowControls controls(dialog, c.screen, c.state, c.answers.path());
    for (const auto& message : load_fields(c.screen, c.answers, controls))
        report(dialog, message, "Integrity Failure");
    apply_fonts(dialog, c);
    for (const auto& field : c.screen.fields) {
        const auto rule = rule_for_type(field.type);
        if (rule == CharRule::edit_mask || rule == CharRule::date_mask)
            show_mask_while_empty(GetDlgItem(dialog, field.id), c.screen.mask(field.id));
    }
    apply_all_inclusions(c.screen, controls);
    // The mode is cleared at once so that it holds for this screen alone. The upload itself waits
    // for the timer, which lets this handler return and the dialog appear first.
    if (c.state.ftp_mode) {
        c.state.ftp_mode = false;
        c.ftp = FtpStage::pending;
        set_ftp_status_window(dialog, nullptr, c.state.debug);
        SetTimer(dialog, ftp_timer, 1000, nullptr);
    }
    if (c.screen_template.first_focus) SetFocus(GetDlgItem(dialog, *c.screen_template.first_focus));
    if (!c.tab_main && c.state.comms) c.state.comms->screen_opened(dialog);
}

// Handles the ids 1 to back_button. A pending upload refuses them, a session may hold them back,
// and then come validation, saving and closing, in that order. Each early return leaves the later
// steps undone.
void navigate(HWND dialog, DialogContext& c, std::uint16_t id) {
    if (c.ftp == FtpStage::pending) {
        MessageBeep(MB_OK);
        return;
    }
    // Without this the eight-second timer could still close the screen after the user has taken
    // over, for instance while a validation message is being dealt with.
    if (c.ftp == FtpStage::done) {
        c.ftp = FtpStage::none;
        KillTimer(dialog, ftp_timer);
    }
    WindowControls controls(dialog, c.screen, c.state, c.answers.path());
    // The session is over but the slide show has not yet reported its end, so a button closes the
    // screen at once, without validating or saving.
    if (c.local_status && c.session_ended) {
        EndDialog(dialog, id);
        return;
    }
    // After a cancel, further presses are ignored until the session reports its end.
    if (c.cancelled) return;
    if (c.local_status && id == 2) {
        // The session is asked to stop; its end closes the screen.
        c.cancelled = true;
        SetDlgItemTextA(dialog, c.local_status, "User Cancelled");
        if (c.state.comms) c.state.comms->abort_session();
        return;
    }
    // Cancel (2) and the back button skip the validation, but what was typed is still saved below.
    if (id != 2 && id != back_button) {
        std::vector<std::string> notes;
        auto failure = validate_screen(
            c.screen, [&](std::uint16_t f) { return controls.text(f); }, &notes);
        // Notes are shown even when the validation passes; only a failure keeps the screen open,
        // with the focus on the field at fault and nothing saved.
        for (const auto& note : notes) report(dialog, note, "Error");
        if (failure) {
            report(dialog, failure->message, "Validation Failed");
            SetFocus(GetDlgItem(dialog, failure->id));
            return;
        }
    }
    // Saving comes before the exit rules, which are handed the same answers and so find this
    // screen's values and the pressed button's id there.
    save_fields(c.screen, c.answers, controls);
    c.answers.write("Defaults", "Exitcode", std::to_string(id));
    if (auto lists = access_lists(dialog, c); lists && c.state.comms) {
        char country[65] = {}, city[65] = {};
        GetWindowTextA(lists->first, country, sizeof country);
        GetWindowTextA(lists->second, city, sizeof city);
        c.state.comms->store_access_number(country, city);
    }
    // The close is posted, not sent, so this handler returns before the window it is running for
    // is destroyed.
    if (c.tab_main) {
        // The main window's closing destroys the tab screen, which saves and runs ONEXIT.
        PostMessageA(c.tab_main, WM_CLOSE, 0, 0);
        return;
    }
    run_dialog_rules(dialog, c, RuleList::on_exit);
    EndDialog(dialog, id);
}

// A status message of the communications library on a screen that waits for the session.
void comm_status(HWND dialog, DialogContext& c, int index, const char* text) {
    if (index < 0 || index >= int(status_names.size())) return;
    // A plain STATUS message can be refined by its text. The result indexes the name table and the
    // range test lies before this line, so it has to stay within 0 to 35.
    if (c.state.modem_diagnostics && index == 1 && text) index = ModemStatusIndex(index, text);
    std::string shown = c.screen.text.text("Messages", status_names[size_t(index)], "", 128);
    // The screen's [Messages] entry decides what is seen: ENABLE passes the library's own text
    // through, another text replaces it, and an empty or missing entry leaves the status control
    // as it was.
    if (!c.cancelled && c.local_status) {
        if (names_equal(shown, "ENABLE")) {
            if (text) SetDlgItemTextA(dialog, c.local_status, text);
        } else if (!shown.empty()) {
            SetDlgItemTextA(dialog, c.local_status, shown.c_str());
        }
    }
    // Index 35 is NOUI_FINISHED, the last name in the table. The flag makes a repeated finish do
    // nothing, so the result is fetched and the closing started once.
    if (index != 35 || c.session_ended) return;
    c.session_ended = true;
    if (c.state.comms) {
        c.state.comms->status_window(nullptr, 0);
        c.session_result = c.state.comms->session_result();
    }
    // A running show is only told to stop here, and slide_show_done closes the dialog when the
    // show reports back. Without a show the dialog ends right away.
    if (c.slide_show)
        SendDlgItemMessageA(dialog, *c.slide_show, WZ_SLIDESTOP, 0, 0);
    else
        EndDialog(dialog, c.cancelled ? -1 : c.session_result);
}

// The slide show is over; a screen whose session has ended goes with it.
void slide_show_done(HWND dialog, DialogContext& c) {
    // A show that ends before the session just clears its id; comm_status then finds no show and
    // closes the dialog itself.
    c.slide_show.reset();
    if (c.session_ended) EndDialog(dialog, c.cancelled ? 257 : c.session_result);
}

// The control that shows a spinner's value follows it.
void UpdateSpinReference(HWND dialog, std::uint16_t id, const ProfileText& screen) {
    auto value = SendDlgItemMessageA(dialog, id, SPM_GETVALUE, 0, 0);
    // The key is the spinner's id and the value the id of the control to update: 120=121 copies
    // spinner 120's value into control 121. A missing entry reads as 0 and nothing is updated.
    int reference = screen.number("Spin Reference", std::to_string(id), 0);
    if (reference != 0) SetDlgItemTextA(dialog, reference, std::to_string(value).c_str());
}

// FTP registration: a second after the screen opens the answer file goes up; eight seconds
// after that the screen moves on by itself unless a button did so first.
void ftp_timer_tick(HWND dialog, DialogContext& c) {
    // Windows timers repeat, so the timer is stopped first and each stage gets one tick. The stage
    // stays pending during the upload, which makes navigate refuse the buttons until it is over.
    KillTimer(dialog, ftp_timer);
    if (c.ftp == FtpStage::pending) {
        HWND list = nullptr;
        for (const auto& field : c.screen.fields)
            if (names_equal(field.type, "FTPSTAT")) list = GetDlgItem(dialog, field.id);
        // list is null when the screen has no FTPSTAT field; with several, the last one is used.
        set_ftp_status_window(dialog, list, c.state.debug);
        std::string server;
        // The address comes from the communications INI file when one is known and holds an entry,
        // otherwise from the built-in default.
        if (!c.state.comms_ini.empty())
            server = IniFile(c.state.comms_ini).read("Register", "IP", 30);
        if (server.empty()) server = default_registration_server;
        int result = FtpRegisterUpload(server, "anonymous", c.state.login1, c.answers.path(),
                                       ftp_status_line);
        if (ftp_upload_succeeded(result)) {
            IniFile(c.state.wizard_ini).write("Register", "Identity", "1");
            c.answers.write("Defaults", "FTPREG", "SUCCESS");
            ftp_status_line("#Internet Registration Successful");
        } else {
            c.answers.write("Defaults", "FTPREG", "FAIL");
            c.answers.write("Defaults", "FTPREASON", std::string(ftp_reason_name(result)));
            ftp_status_line("#Internet Registration Unsuccessful");
        }
        // The buttons are enabled after a failed upload as well, so the user can go on either way.
        for (int id = 1; id <= 9; ++id) EnableWindow(GetDlgItem(dialog, id), TRUE);
        c.ftp = FtpStage::done;
        SetTimer(dialog, ftp_timer, 8000, nullptr);
    } else if (c.ftp == FtpStage::done) {
        // The stage is cleared first, so WM_DESTROY does not try to stop a timer that has already
        // been stopped. The dialog then ends with 1 directly, without passing through navigate.
        c.ftp = FtpStage::none;
        EndDialog(dialog, 1);
    }
}

// A screen that shows the system report has the communications library send the system
// information with what it sends from now on.
void register_for_system_report(const ScreenTemplate& screen_template, SequenceState& state) {
    if (screen_template.has_system_report && state.comms)
        state.comms->register_application(state.wizard_ini, true);
}

INT_PTR CALLBACK screen_dialog_proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The context is stored before init_dialog runs, because filling the controls sends
        // messages that come back to this procedure and need it.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        init_dialog(dialog, *reinterpret_cast<DialogContext*>(lParam));
        return FALSE; // the focus is set
    }
    auto* c = reinterpret_cast<DialogContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when no context has been stored yet; they get the
    // default handling.
    if (c == nullptr) return FALSE;
    if (msg == WM_TIMER && wParam == ftp_timer) {
        ftp_timer_tick(dialog, *c);
        return TRUE;
    }
    if (msg == WZ_COMMSTATUS) {
        comm_status(dialog, *c, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        return TRUE;
    }
    if (msg == WM_ERASEBKGND && c->background->loaded()) {
        c->background->erase(dialog, reinterpret_cast<HDC>(wParam));
        // The return value of a dialog procedure only says that the message was handled; the
        // message's own result has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    // The colour messages are an exception to that rule: their brush is returned directly, and
    // null leaves the colours to the system.
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC && msg != WM_CTLCOLORSCROLLBAR)
        return reinterpret_cast<INT_PTR>(control_colours(*c, msg, reinterpret_cast<HDC>(wParam),
                                                         reinterpret_cast<HWND>(lParam)));
    if (msg == WM_DRAWITEM) {
        draw_owner_button(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), c->screen);
        return TRUE;
    }
    if (msg == WZ_SLIDEDONE) {
        slide_show_done(dialog, *c);
        return TRUE;
    }
    if (msg == WZ_ADDSTATUSLINE) {
        add_status_line(reinterpret_cast<const char*>(lParam));
        return TRUE;
    }
    if (msg == WM_DESTROY) {
        // The library is told to forget this window before it goes. After a finished session
        // comm_status has already done so.
        if (c->local_status && c->state.comms && !c->session_ended)
            c->state.comms->status_window(nullptr, 0);
        // A parent gets WM_DESTROY before its child windows are destroyed, so the controls can
        // still be read here.
        if (c->tab_main) {
            WindowControls controls(dialog, c->screen, c->state, c->answers.path());
            save_fields(c->screen, c->answers, controls);
            run_dialog_rules(dialog, *c, RuleList::on_exit);
        }
        if (c->ftp != FtpStage::none) KillTimer(dialog, ftp_timer);
        clear_ftp_status_window(dialog);
        return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    auto id = static_cast<std::uint16_t>(LOWORD(wParam));
    // This range belongs to the navigation buttons whatever the notification code, so a field's id
    // has to lie above it for its own notifications to be handled below.
    if (id >= 1 && id <= back_button) {
        navigate(dialog, *c, id);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        WindowControls controls(dialog, c->screen, c->state, c->answers.path());
        apply_inclusion(c->screen, id, controls);
        if (c->screen_template.message_button_id == id) {
            // The button's [Values] text, captioned with the button's own text.
            char caption[64] = {};
            GetDlgItemTextA(dialog, id, caption, sizeof caption);
            std::string text = c->screen.values(id);
            MessageBoxA(dialog, text.c_str(), caption, MB_OK);
        }
    }
    const FieldRecord* field = c->screen.field_by_id(id);
    if (HIWORD(wParam) == CBN_SELCHANGE && field && c->state.comms) {
        bool country = names_equal(field->type, "COUNTRYX25");
        if (auto lists = access_lists(dialog, *c);
            lists && (country || names_equal(field->type, "CITYX25")))
            c->state.comms->fill_access_numbers(country ? 1 : 2, lists->first, lists->second,
                                                &c->access_number_state);
    }
    if (HIWORD(wParam) == spin_value_set && field && names_equal(field->type, "SPIN"))
        UpdateSpinReference(dialog, id, c->screen.text);
    return FALSE;
}

} // namespace

// Returns the code the dialog was ended with, or -1 when the screen file could not be loaded or
// read, in which case the reason has already been shown.
int run_screen_dialog(HWND owner, const std::string& screen_path, SequenceState& state,
                      AutomaticIds& ids, std::span<const std::string> screen_stack) {
    auto text = ProfileText::load(screen_path);
    if (!text) {
        report(owner, text.error().describe(), "Error");
        return -1;
    }
    auto screen = read_screen_file(std::move(text.value()), ids);
    if (!screen) {
        report(owner, screen.error().describe(), "Error");
        return -1;
    }
    for (const auto& message : screen->integrity_messages)
        report(owner, message, "Integrity Failure");
    auto slide_show_exists = [&state](const std::string& name) {
        // A bare file name is looked for in the data directory; one with a backslash or a colon is
        // taken as a path of its own.
        std::string file(tilde_file_name(name));
        if (file.find('\\') == std::string::npos && file.find(':') == std::string::npos)
            file = join_data_path(state.directories.data, file);
        return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    ScreenTemplate screen_template =
        build_screen_template(screen.value(), ScreenMode::plain, slide_show_exists);
    for (const auto& message : screen_template.messages) report(owner, message, "Error");
    register_for_system_report(screen_template, state);
    // The screen's slide-show library brings the SlideShow control's class.
    HMODULE slides = nullptr;
    // The library is loaded before the dialog is created, as the control's window class has to
    // exist by then. This happens only when the template has such a control and the name is
    // allowed.
    std::string library = screen->text.text("Misc", "SlideShow", "", 65);
    if (screen_template.slide_show_id && !library.empty() && screen_library_name_allowed(library))
        slides = LoadLibraryA(library.c_str());
    // The context can live on the stack because the modal call below returns only after the dialog
    // is finished.
    DialogContext context{state, screen.value(), screen_template, screen_stack,
                          IniFile(state.directories.base + "MARLDLG.DAT")};
    auto result = DialogBoxIndirectParamA(
        GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(screen_template.bytes.data()),
        owner, screen_dialog_proc, reinterpret_cast<LPARAM>(&context));
    // Freed only now, since the control's window procedure is code inside this library.
    if (slides) FreeLibrary(slides);
    // The result is narrowed to its low 16 bits with the sign kept: -1 stays -1 and 257 stays 257.
    return static_cast<std::int16_t>(result);
}

// The context refers to the two members before it, so it is declared last and destroyed first. It
// is made only after the screen has been moved in, so the references stay good.
struct TabScreen::Parts {
    ScreenFile screen;
    ScreenTemplate screen_template;
    std::unique_ptr<DialogContext> context;
};

std::unique_ptr<TabScreen> TabScreen::create(HWND main, const std::string& screen_path,
                                             SequenceState& state, AutomaticIds& ids) {
    auto text = ProfileText::load(screen_path);
    if (!text) {
        report(main, text.error().describe(), "Error");
        return nullptr;
    }
    auto screen = read_screen_file(std::move(text.value()), ids);
    if (!screen) {
        report(main, screen.error().describe(), "Error");
        return nullptr;
    }
    for (const auto& message : screen->integrity_messages)
        report(main, message, "Integrity Failure");
    std::unique_ptr<TabScreen> tab(new TabScreen);
    tab->parts_ = std::make_unique<Parts>(Parts{std::move(screen.value()), {}, nullptr});
    Parts& p = *tab->parts_;
    // In tabbed mode every slide-show file is reported as missing, and no slide-show library is
    // loaded.
    p.screen_template = build_screen_template(p.screen, ScreenMode::tabbed,
                                              [](const std::string&) { return false; });
    for (const auto& message : p.screen_template.messages) report(main, message, "Error");
    register_for_system_report(p.screen_template, state);
    p.context.reset(new DialogContext{
        state, p.screen, p.screen_template, {}, IniFile(state.directories.base + "MARLDLG.DAT")});
    // Set before the window is created, because WM_INITDIALOG runs inside that call and
    // init_dialog already tells the two modes apart by it.
    p.context->tab_main = main;
    tab->dialog_ = CreateDialogIndirectParamA(
        GetModuleHandleA(nullptr),
        reinterpret_cast<LPCDLGTEMPLATEA>(p.screen_template.bytes.data()), main, screen_dialog_proc,
        reinterpret_cast<LPARAM>(p.context.get()));
    // Dropping the object is enough here: its destructor finds no window to destroy and the parts
    // free themselves.
    if (!tab->dialog_) return nullptr;
    ShowWindow(tab->dialog_, SW_SHOW);
    return tab;
}

// Destroying the window runs WM_DESTROY, which saves through the context, so it has to happen in
// this body while parts_ still exists. The IsWindow test covers a dialog that has already gone
// with its main window.
TabScreen::~TabScreen() {
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
}

int DialogScreenHost::run_screen_dialog(const std::string& screen_path,
                                        std::span<const std::string> screen_stack) {
    // Counted before the screen is run, so one that could not be opened counts too.
    ++dialogs_shown_;
    return regwiz::run_screen_dialog(owner_, screen_path, state_, ids_, screen_stack);
}

void DialogScreenHost::show_message(const std::string& text, const std::string& caption) {
    MessageBoxA(owner_, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

} // namespace regwiz
