// The font setup the Setup window, the Fonts dialog and the font commands share: the system's
// face list and the sizes of the working face, the faces and size items of the Setup window's
// Fonts popup, choosing a face for the working profile, stepping the size, and Adjust to Fit.
#pragma once

#include "font_lists.h"
#include "session_profile.h"

#include "win/user.h"

#include <cstdint>
#include <string_view>

namespace trmvue32 {

// Items of the Fonts popup: the face items take 147 onwards, one per listed face up to twelve.
inline constexpr UINT kMenuFontsDialog = 144;
inline constexpr UINT kMenuReduceFont = 145;
inline constexpr UINT kMenuEnlargeFont = 146;
inline constexpr UINT kMenuFirstFace = 147;
inline constexpr UINT kMenuLastFace = 158;
inline constexpr UINT kMenuAdjustToFit = 161;
inline constexpr int kMenuFaceCount = int(kMenuLastFace - kMenuFirstFace + 1);

class FontSetup {
  public:
    // The working profile (edited) and the applied one (what the session runs with).
    FontSetup(SessionProfile& working, const SessionProfile& applied)
        : working_(&working), applied_(&applied) {}

    // Sizes are enumerated on the Setup window's context while it exists, else the main window's.
    void set_windows(HWND setup_window, HWND main_window) {
        setup_window_ = setup_window;
        main_window_ = main_window;
    }
    // Without the code-set library the working face falls back to the line-drawing face.
    void set_code_set_library(bool loaded) { code_set_library_ = loaded; }

    void EnumFaces(HDC dc);
    void FreeFaces();
    void EnumSizes(std::string_view face);

    // The Fonts popup.
    void BuildFaceMenu(HMENU menu, std::string_view face);
    void RemoveFaceItems(HMENU menu);
    void CheckFaceItem(HMENU menu, int id);
    void UncheckFaceItems(HMENU menu);
    void UpdateSizeItems(HMENU menu);

    // Makes `name` (or, when empty, the Setup window's current face) the working face; the
    // face's index or -1, and its character set (0 when not listed) in `charset`.
    int SelectFace(std::string_view name, std::uint8_t& charset);
    // The working face that suits the working character set, then SelectFace.
    int SelectProfileFace();

    std::uint16_t MatchSize(std::uint16_t requested) { return lists_.MatchSize(requested); }
    // One size up or down into the working profile; false (nothing changed) at the ends.
    bool NextSize();
    bool PrevSize();
    // The largest size whose cells fit columns x rows into the client size.
    std::uint16_t FitSize(int client_width, int client_height, int columns, int rows);
    // Flips the working profile's Adjust-to-Fit flag; true when it was on.
    bool ToggleAdjustToFit();
    // The applied face again, its sizes, the working size matched to them, the menu checks.
    void RestoreFont(HMENU menu);

    FontLists& lists() { return lists_; }
    const FontLists& lists() const { return lists_; }
    SessionProfile& working() { return *working_; }
    const SessionProfile& applied() const { return *applied_; }
    bool adjust_to_fit() const { return working_->fit_font_to_window != 0; }
    int face_menu_id() const { return face_menu_id_; }
    bool faces_enumerated() const { return faces_enumerated_; }

  private:
    HWND size_window() const { return setup_window_ != nullptr ? setup_window_ : main_window_; }

    SessionProfile* working_;
    const SessionProfile* applied_;
    HWND setup_window_ = nullptr;
    HWND main_window_ = nullptr;
    bool code_set_library_ = false;
    FontLists lists_;
    bool faces_enumerated_ = false;
    int face_menu_id_ = -1;
};

} // namespace trmvue32
