// The terminal's view object: TermWindow (the window side: device context, fonts, colours,
// caret), TermView (painting, scrolling, selection, the receive feed and printing, and the
// sink and site through which the engine and the parser reach the window) and the two emulation
// classes VtView and AnsiView, each owning its screen model, engine and parser.
#pragma once

#include "engine_sinks.h"
#include "feed_site.h"
#include "frame_marks.h"
#include "key_screen.h"
#include "profile_mode_words.h"
#include "screen_model.h"
#include "seq_parser.h"
#include "session_profile.h"
#include "view_hooks.h"
#include "view_scroll.h"
#include "view_selection.h"
#include "view_timer.h"

#include "win/gdi.h"
#include "win/user.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {

class ScreenEngine;

// The face whose glyphs include the DEC line-drawing characters at codes 141-155.
inline constexpr std::string_view kLineDrawingFace = "Host Termora";
inline constexpr int kFirstLineGlyph = 141;
inline constexpr int kLastLineGlyph = 155;
// The special graphics diamond's cell code: one that no Windows character and no line-drawing
// cell uses, since no face the terminal offers has the glyph and the view draws it itself.
inline constexpr int kDiamondGlyph = 0x81;

// Palette choices of the profile.
inline constexpr int kPaletteMonochrome = 0;
inline constexpr int kPaletteIso8 = 1;
inline constexpr int kPaletteExtended16 = 2;

// The rectangle the main window is created with; the first show then fits the window.
inline constexpr RECT kCreationRect{0, 0, 640, 240};

// Value rounded toward zero to a multiple of step; 0 when step is 0.
int RoundDownToMultiple(int value, int step);

// The arguments every view is built from; a re-created view gets the same ones.
struct ViewArgs {
    HWND main_window = nullptr;
    HINSTANCE instance = nullptr;
    HINSTANCE resources = nullptr;
    int show_command = SW_SHOWNORMAL;
    std::string title;
    SessionProfile* profile = nullptr;
    // The PC-to-host table of the current national set the VT keys send through (kept by the
    // table service, which outlives the view); null for the identity table.
    const std::array<std::uint8_t, 256>* pc_to_host = nullptr;
};

// ---- the window side ------------------------------------------------------------------------

class TermWindow {
  public:
    explicit TermWindow(const ViewArgs& args);
    virtual ~TermWindow();
    TermWindow(const TermWindow&) = delete;
    TermWindow& operator=(const TermWindow&) = delete;

    virtual void CreateCursorCaret(bool block);

    // Nested use of the window's one device context.
    bool AcquireDC();
    void ReleaseViewDC();
    HDC dc() const { return dc_; }

    // Main-window size for a terminal of rows x columns cells.
    int OuterHeight(int rows, int menu_lines) const;
    int OuterWidth(int columns) const;

    // Fonts.
    bool SelectFonts(std::string_view face, std::uint16_t cell_size, std::uint8_t charset);
    void ReleaseFonts();
    void SelectAttrFont(int attribute);
    HFONT MakeDoubleHeightFont(int attribute);
    HFONT MakeDoubleWidthFont(int attribute);
    void DeleteDoubleHeightFont(int attribute);
    void DeleteDoubleWidthFont(int attribute);
    // Index 0-7 of the attribute font the cell's low three attribute bits select.
    int AttrFontIndex(int attribute) const;
    bool line_drawing_face() const { return line_drawing_face_; }
    std::string_view face_name() const { return face_name_.data(); }

    // Colours.
    void ViewApplyColours(const SessionProfile& profile);
    void RefreshSystemColours();
    // Sets the DC's colours for a run (attribute word = colour << 8 | attribute).
    void SetRunColours(std::uint16_t attribute_word);
    COLORREF PaletteColour(int index) const;
    void FillBackground(const RECT& rect, std::uint8_t screen_colour);
    void ReverseColours();

    const ViewArgs& args() const { return args_; }
    SessionProfile& profile() const { return *args_.profile; }
    int cell_width() const { return cell_width_; }
    int cell_height() const { return cell_height_; }
    int bold_cell_width() const { return bold_cell_width_; }
    int italic_cell_width() const { return italic_cell_width_; }
    COLORREF text_colour() const { return text_colour_; }
    COLORREF background_colour() const { return background_colour_; }
    COLORREF run_text_colour() const { return run_text_; }
    COLORREF run_background_colour() const { return run_background_; }
    int palette() const { return palette_; }
    void set_palette(int palette) { palette_ = palette; }
    bool bold_by_colour() const { return bold_by_colour_; }
    bool blink_by_colour() const { return blink_by_colour_; }
    HBRUSH background_brush() const { return background_brush_; }
    bool caret_block() const { return caret_block_; }
    bool caret_wanted() const { return caret_wanted_; }
    void set_caret_wanted(bool wanted) { caret_wanted_ = wanted; }
    bool caret_exists() const { return caret_exists_; }
    void DestroyCursorCaret();

  protected:
    void LoadPointers();
    void ReplaceBackgroundBrush(COLORREF colour);
    // Variant k (bit 0 bold, 1 underline, 2 italic) of a font description.
    HFONT CreateVariant(const LOGFONTA& base, int attribute) const;
    HFONT MakeDoubleFont(int height, HFONT& base, HFONT& variant, int attribute);
    COLORREF Nearest(COLORREF colour) const;

    ViewArgs args_;
    HMENU menu_ = nullptr;
    bool iconic_ = false;

    // Rows and columns the client area shows (initially 24 x 80) and the offsets of the
    // window onto the screen; the menu bar's lines.
    ViewWindow window_;
    int menu_lines_ = 1;
    int view_width_ = 0;
    int view_height_ = 0;
    int client_width_ = 0;
    int client_height_ = 0;

    HDC dc_ = nullptr;
    int dc_uses_ = 0;

    // Fonts: eight attribute fonts (bit 0 bold, 1 underline, 2 italic) and the double ones
    // made for one run at a time.
    std::array<char, 32> face_name_{};
    bool line_drawing_face_ = false;
    // The profile's character set is a double-byte one (128-254).
    bool double_byte_font_ = false;
    bool fonts_exist_ = false;
    std::array<HFONT, 8> fonts_{};
    LOGFONTA normal_font_{};
    HFONT double_height_base_ = nullptr;
    HFONT double_height_variant_ = nullptr;
    HFONT double_width_base_ = nullptr;
    HFONT double_width_variant_ = nullptr;
    int cell_height_ = 0;
    int cell_width_ = 0;
    int bold_cell_width_ = 0;
    int italic_cell_width_ = 0;

    // Colours.
    COLORREF text_colour_ = 0;
    COLORREF background_colour_ = 0xFFFFFF;
    COLORREF bold_colour_ = 0;
    COLORREF blink_colour_ = 0;
    COLORREF run_text_ = 0;
    COLORREF run_background_ = 0xFFFFFF;
    bool bold_by_colour_ = false;
    bool blink_by_colour_ = false;
    int palette_ = kPaletteMonochrome;
    std::array<COLORREF, 8> iso8_palette_{};
    std::array<COLORREF, 16> extended16_palette_{};
    HBRUSH background_brush_ = nullptr;

    // Pointers.
    HCURSOR ibeam_pointer_ = nullptr;
    HCURSOR wait_pointer_ = nullptr;
    HCURSOR arrow_pointer_ = nullptr;
    HCURSOR saved_pointer_ = nullptr;

    // Line-drawing pen and the object it replaced in the DC.
    HPEN line_pen_ = nullptr;
    HGDIOBJ pen_replaced_ = nullptr;
    COLORREF line_pen_colour_ = 0;

    bool caret_wanted_ = false;
    bool caret_block_ = true;
    bool caret_exists_ = false;
};

// ---- the view -------------------------------------------------------------------------------

class TermView : public TermWindow, public ViewSink, public FeedSite, public ScreenListener {
  public:
    ~TermView() override;

    virtual void ShowCursorCaret(bool block);
    // Draws count cells of text at (x, y) in the DC's current font and colours.
    virtual void DrawRun(const std::uint8_t* text, int x, int y, int count,
                         std::uint16_t attribute_word);
    // The same for printing.
    virtual void PrintRun(const std::uint8_t* text, int x, int y, int count);

    ScreenModel& screen() { return *screen_; }
    const ScreenModel& screen() const { return *screen_; }
    // The same screen with its key strings and user-defined keys.
    KeyScreen& key_screen() { return *screen_; }
    SeqParser& parser() { return *parser_; }
    ScreenEngine& engine();
    bool is_ansi() const { return is_ansi_; }

    // The services of the character tables, key strings, media copy, capture and tabs; the
    // engine's sinks other than the view's are theirs.
    ViewHooks& hooks() { return *hooks_; }
    void set_hooks(ViewHooks* hooks);

    // Window geometry.
    void FitWindow();
    void ComputeVisibleArea();
    void OnSize();
    bool HasCreationRect() const;
    void KeepCursorVisible();
    void PlaceCaret();
    void PlaceCaretScrolled();
    int ColumnToPixel(int first_column, int column) const;
    void ShowCursorAfterFeed();
    void UpdateAfterFeed();
    // Appends the screen (or the whole buffer) to a text file; false when it cannot be opened.
    bool SaveScreenToFile(const std::string& path, bool whole_buffer);

    // First show and profile changes (the facade's ViewShowInitial and ViewApplyProfile).
    void ViewShowInitial(int national_set);
    void ViewApplyProfile(SessionProfile& profile, int national_set);
    void SetFocusCaret();
    void KillFocusCaret();
    // The I-beam while a selection mode is active, else the arrow.
    void ShowModePointer();
    // Inside the client area the pointer follows the selection mode (left alone while a
    // receive buffer is in hand); the result is whether the pointer is inside.
    bool SetMousePointer();

    // Painting.
    void PaintRect(const RECT& rect);
    void RepaintClient();
    void PaintRegion(int left, int top, int right, int bottom);
    void EraseBeyondGrid(int left, int top, int right, int bottom);
    void PaintLine(int count, int first_column, int row, int y, int selection_start,
                   int selection_end, bool printing, bool from_scrollback);
    void DrawRunAt(const std::uint8_t* text, std::uint16_t attribute_word, int count, int x, int y,
                   std::uint8_t line_attribute);
    void PaintRows(int first_row, int count, bool repaint);
    void PaintScreenRow(int row, bool only_if_dirty);
    void IndexAtBottom();
    void ScrollRegionUp(int top, int bottom);
    void ScrollRegionDown(int top, int bottom);
    void FlushScroll();
    void FlushScrollIfDue();
    void ScrollLines(int n);
    void DrawLineGlyph(int code, int x, int y, std::uint16_t attribute_word);
    // Width in pixels of a cell with this attribute on a single line.
    int CellWidthFor(std::uint8_t attribute) const;

    int visible_rows() const { return window_.visible_rows; }
    int visible_columns() const { return window_.visible_columns; }
    int menu_lines() const { return menu_lines_; }
    int view_width() const { return view_width_; }
    int view_height() const { return view_height_; }
    int horizontal_offset() const { return window_.horizontal_offset; }
    int vertical_offset() const { return window_.vertical_offset; }
    int max_horizontal_offset() const { return window_.max_horizontal_offset; }
    int max_vertical_offset() const { return window_.max_vertical_offset; }
    int pending_scrolls() const { return pending_scrolls_; }
    int scroll_rate() const { return scroll_rate_; }
    void set_scroll_rate(int rate) { scroll_rate_ = rate; }
    bool last_byte_of_buffer() const { return last_byte_of_buffer_; }
    POINT ime_position() const { return ime_position_; }

    // ViewSink.
    void beep() override;
    void repaint_row(int screen_row) override;
    void repaint_all() override;
    void update_caret() override;
    void create_caret(bool block) override;
    void destroy_caret() override;
    void screen_scrolled_up() override;
    void region_scrolled_up(int top, int bottom) override;
    void region_scrolled_down(int top, int bottom) override;
    void reverse_screen_changed(bool reversed) override;
    void columns_changed(int columns) override;
    void line_size_changed(int screen_row, std::uint8_t old_size, std::uint8_t new_size) override;
    bool local_echo_active() const override { return local_echo_active_; }
    void clear_local_echo_active() override { local_echo_active_ = false; }
    bool double_byte_display() const override;
    void store_profile_emulation(int emulation) override;
    void store_profile_columns(int columns) override;

    // FeedSite.
    void set_repaint_now(bool now) override;
    bool printer_controller_takes(unsigned char byte) override;
    void capture_all(unsigned char byte) override;
    void advise_host_data(unsigned char byte) override;
    void paint_marked_row() override;
    CodeSetOutput convert_host_byte(unsigned char byte) override;
    bool vt220_operation() const override;
    bool print_all_mode() const override;
    bool plain_feed_allowed() const override { return hooks_->feed_hooks_idle(); }
    bool host_advise_runs_allowed() const override { return hooks_->host_advise_only(); }
    void advise_host_run(std::span<const unsigned char> bytes) override {
        hooks_->advise_host_run(bytes);
    }

    // The selection's cells as the painting reads them; the selection operations keep it.
    ViewSelection selection_;
    // Receive buffers in hand (kept by the receive feed; painting and the caret test it).
    int pending_buffers_ = 0;
    // The bytes being shown are the terminal's own output echoed locally.
    bool local_echo_active_ = false;
    // Paint from the scroll-back (the last scroll was the user's), live rows, user scroll.
    bool paint_from_scrollback_ = false;
    bool live_rows_ = false;
    bool user_scroll_ = false;
    bool scroll_position_dirty_ = false;

    // The one scroll operation (codes of view_scroll.h) and the end of a selection; the window
    // side calls them, the scrolling and selection files define them.
    void ScrollView(int code, int target, bool by_user);
    void EndSelection(bool reset_menu);

    // The printer's DC while a print job renders (PrintRun draws on it).
    HDC print_dc_ = nullptr;

    // ---- scrolling, selection, feed and print ----
    // Scroll-bar messages (the scroll operation itself is ScrollView) and clearing the buffer.
    void OnVScroll(int code, int position);
    void OnHScroll(int code, int position);
    void ClearBuffer();

    // Selection by mouse, keyboard and DDE; Copy as text and Paste to the host.
    void SetSelection(int mode, int anchor_column, int anchor_row, int end_column, int end_row);
    void SelectAll();
    void ToggleSelectMode(int id);
    void SelectKey(int virtual_key);
    void MouseDown(bool line_mode, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp();
    void CopySelection();
    void PasteClipboard();
    void RepaintBand(int row_a, int row_b);
    bool HasSelection() const { return selection_.exists; }
    bool InSelectMode() const { return selection_.mode != 0; }
    bool mouse_captured() const { return mouse_captured_; }
    // The receive feed and the send path. Without a session link the view is not connected.
    void set_session_link(class SessionLink* link) { session_link_ = link; }
    void FeedReceived(unsigned read_flags, int count, const unsigned char* buffer, bool resume);
    // The terminal's own output: the local-echo mark is set, then SendToHost.
    void Send(int count, const char* bytes);
    // The last write's result; 0 when local mode kept the bytes from the host.
    int SendToHost(int count, const char* bytes);
    // Every received buffer in hand is forgotten.
    void ForgetReceivedBuffers();
    // While received data is fed, what it changes is only marked; the marks are painted at most
    // once a display frame, and at the latest one frame after the data stops.
    static constexpr DWORD kFrameMs = 16;
    bool painting_deferred() const { return defer_depth_ > 0; }
    bool paint_pending() const { return marks_.pending(); }
    // Paints what the feed marked, now.
    void PaintDeferred();
    // The feed's caret steps: hidden for a buffer, shown again after it (or after the frame's
    // paint when that is still to come).
    void HideCaretForFeed();
    void ShowCaretAfterFeed();
    // Remote echo 0: the screen echoes typed characters; nonzero: the host does.
    void SetLocalEchoFlag(unsigned remote_echo);
    static void PumpQueuedMessages();

    // Printing the buffer, the screen or the selection on the selected printer.
    void set_print_hooks(class PrintHooks* hooks) { print_hooks_ = hooks; }
    void PrintViewArea(int area);
    void PrintLines(int area, int first_line, int last_line, int start_column, int end_column);
    HDC CreatePrinterIC();
    bool AcquirePrinterDC();
    void ReleasePrinterDC();
    bool printing() const { return printing_; }

  private:
    void ApplyScroll(int rows, int columns, bool by_user);
    void SetVerticalBarPosition(bool redraw);
    POINT CellUnder(int x, int y) const;
    void ShowIBeam();
    void UpdateSelectionMenu(bool enabled);
    void CheckModeItems();
    void StartAutoScroll();
    // A tick of the auto-scroll: the selection follows the pointer as if it had moved.
    void AutoScrollTick();
    void RepaintAfterMove(int old_end_row);
    bool SessionConnected() const;
    void StepAsidePrinterDC(bool aside);

    bool mouse_captured_ = false;
    bool block_mouse_ = false;
    ViewTimer auto_scroll_timer_{[this] { AutoScrollTick(); }};
    class SessionLink* session_link_ = nullptr;
    class PrintHooks* print_hooks_ = nullptr;

    // Paint coalescing (term_view_frames.cpp).
    void MarkRow(int screen_row) { marks_.mark_row(screen_row, screen_->rows()); }
    void EndDeferredFeed();
    int defer_depth_ = 0;
    FrameMarks marks_;
    DWORD last_frame_paint_ = 0;
    // The caret stays hidden from one received buffer to the next until the frame's paint.
    bool caret_show_owed_ = false;
    // The view's DC is held from a feed's closing steps through the frame's paint, so that
    // the rows, the caret and the scroll bar reach the display as one present.
    bool frame_dc_held_ = false;
    // The view follows the cursor at the next frame's paint.
    bool keep_cursor_owed_ = false;
    ViewTimer frame_timer_{[this] { PaintDeferred(); }};
    bool printing_ = false;
    bool feed_held_by_print_ = false;

    // The receive feed with its adapters, made on first use (term_view_feed.cpp).
    struct FeedParts;
    struct FeedPartsDeleter {
        void operator()(FeedParts* parts) const;
    };
    std::unique_ptr<FeedParts, FeedPartsDeleter> feed_parts_;
    FeedParts& feed_parts();

  public:
    // ---- end of scrolling, selection, feed and print ----

  protected:
    TermView(const ViewArgs& args, bool ansi);
    // The class part builds the screen, its engine and the parser bound to this view.
    void AttachEmulator(std::unique_ptr<KeyScreen> screen, std::unique_ptr<SeqParser> parser,
                        ScreenEngine* engine);
    // The engine's sinks: this view's, and the hooks' for the rest.
    EngineSinks engine_sinks();

    // Whether the cursor row is a double line (cells count twice).
    bool CursorRowDouble() const;
    void SetCaretPosition(int x, int y);
    int CursorWindowRow() const;
    bool RegionScrollsAsPixels(int top, int bottom) const;
    void SetCaretInCell(int x, int window_row);

    std::unique_ptr<KeyScreen> screen_;
    std::unique_ptr<SeqParser> parser_;
    ScreenEngine* engine_ = nullptr;
    bool is_ansi_ = false;
    ViewHooks null_hooks_;
    ViewHooks* hooks_ = &null_hooks_;
    // The engine's mode changes land in the profile's mode words.
    ProfileModeWordStore mode_store_;

    // Outputs a stretch of text inside the band of the run being drawn: one text output.
    virtual void TextRun(const std::uint8_t* text, int x, int y, int count);
    // The screen row a window row shows: scroll-back rows above the live screen are negative.
    int ScreenRowOfWindowRow(int window_row, bool from_scrollback) const;
    // The selected character range of a painted row (window row), for a line of `cells` cells.
    SelectedColumns RowSelection(int window_row, bool double_line) const;
    void SelectPen(COLORREF colour);

    // The band of the run being drawn: its top, bottom and the width of its cells.
    int run_top_ = 0;
    int run_bottom_ = 0;
    int run_cell_width_ = 0;

    int pending_scrolls_ = 0;
    int scroll_rate_ = 2;
    bool last_byte_of_buffer_ = false;
    POINT ime_position_{0, 0};
};

// The VT52, VT100 and VT220 view: the VT220 ground, line-drawing characters drawn with a pen
// when the face lacks them.
class VtView : public TermView {
  public:
    explicit VtView(const ViewArgs& args);
    ~VtView() override;
    void DrawRun(const std::uint8_t* text, int x, int y, int count,
                 std::uint16_t attribute_word) override;
    void PrintRun(const std::uint8_t* text, int x, int y, int count) override;
    // The text printed for a run: line-drawing characters become "+", "-" and "|".
    static std::string PrintableText(std::span<const std::uint8_t> text, bool double_byte);
};

// The PC ANSI view: the PC ANSI ground, plain text output.
class AnsiView : public TermView {
  public:
    explicit AnsiView(const ViewArgs& args);
    ~AnsiView() override;
};

} // namespace trmvue32
