// The font setup: the face list, the Fonts popup's face and size items, and the working face
// and size.
#include "font_setup.h"

#include "term_view.h"

#include "win/gdi.h"

#include <array>
#include <strings.h>

namespace trmvue32 {

namespace {

// Ties the font lists to the working profile and to the Fonts popup. EnumFaces fills the face
// list, and BuildFaceMenu turns it into menu items, so it has to come after. SelectFace writes a
// face into the working profile and remembers its menu id, while stepping a size moves the index
// in the lists and copies the resulting cell size to the profile. The applied profile is only
// read, as the source for RestoreFont and for sizes when none are listed yet.
bool same_face(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The menu id of face `index`; -1 for a face beyond the popup's face items.
int face_item(int index) {
    // Index 0 gives 147 and index 11 gives 158; index 12 gives -1.
    return index >= 0 && index < kMenuFaceCount ? int(kMenuFirstFace) + index : -1;
}

} // namespace

void FontSetup::EnumFaces(HDC dc) {
    lists_.EnumFaces(dc);
    faces_enumerated_ = true;
}

void FontSetup::FreeFaces() {
    lists_.FreeFaces();
    faces_enumerated_ = false;
}

void FontSetup::EnumSizes(std::string_view face) {
    // The same window is kept for GetDC and ReleaseDC, which must be paired.
    HWND window = size_window();
    HDC dc = GetDC(window);
    lists_.EnumSizes(dc, face);
    if (dc != nullptr) ReleaseDC(window, dc);
}

void FontSetup::BuildFaceMenu(HMENU menu, std::string_view face) {
    const auto& faces = lists_.faces();
    face_menu_id_ = -1;
    if (menu == nullptr || faces.empty()) {
        // Cleared so that faces_enumerated() does not report a usable face menu when none was
        // built.
        faces_enumerated_ = false;
        return;
    }
    // The item with the first id must already be in the popup: it is renamed to the first face and
    // then serves as the anchor for the insertions.
    ModifyMenuA(menu, kMenuFirstFace, MF_BYCOMMAND | MF_STRING, kMenuFirstFace,
                faces[0].name.c_str());
    const int shown = std::min<int>(int(faces.size()), kMenuFaceCount);
    // Each item goes in just before the anchor, so faces A, B and C appear as B, C, A with ids
    // 148, 149 and 147.
    for (int i = 1; i < shown; ++i)
        InsertMenuA(menu, kMenuFirstFace, MF_BYCOMMAND | MF_STRING, UINT_PTR(face_item(i)),
                    faces[std::size_t(i)].name.c_str());
    for (int i = 0; i < shown; ++i)
        if (same_face(faces[std::size_t(i)].name, face)) face_menu_id_ = face_item(i);
    if (face_menu_id_ < 0) {
        faces_enumerated_ = false;
        return;
    }
    CheckFaceItem(menu, face_menu_id_);
}

void FontSetup::RemoveFaceItems(HMENU menu) {
    if (menu == nullptr) return;
    // Starts one past the first id, because BuildFaceMenu needs that item as its anchor next time.
    // Deleting an id that is not in the menu merely fails.
    for (UINT id = kMenuFirstFace + 1; id <= kMenuLastFace; ++id)
        DeleteMenu(menu, id, MF_BYCOMMAND);
}

void FontSetup::UncheckFaceItems(HMENU menu) {
    if (menu == nullptr) return;
    for (UINT id = kMenuFirstFace; id <= kMenuLastFace; ++id)
        CheckMenuItem(menu, id, MF_BYCOMMAND | MF_UNCHECKED);
}

void FontSetup::CheckFaceItem(HMENU menu, int id) {
    if (menu == nullptr) return;
    UncheckFaceItems(menu);
    // An id of -1, for a face without an item, leaves every face unchecked.
    if (id >= int(kMenuFirstFace) && id <= int(kMenuLastFace))
        CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | MF_CHECKED);
}

void FontSetup::UpdateSizeItems(HMENU menu) {
    if (menu == nullptr) return;
    const int index = lists_.size_index();
    const int count = int(lists_.sizes().size());
    // While Adjust to Fit is on, both stepping items are grey. Otherwise they follow the position:
    // with three sizes, index 2 allows reducing only, and an empty list greys both.
    const bool fit = adjust_to_fit();
    EnableMenuItem(menu, kMenuReduceFont,
                   MF_BYCOMMAND | (!fit && index >= 1 ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, kMenuEnlargeFont,
                   MF_BYCOMMAND | (!fit && index < count - 1 ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, kMenuAdjustToFit, MF_BYCOMMAND | (fit ? MF_CHECKED : MF_UNCHECKED));
}

int FontSetup::SelectFace(std::string_view name, std::uint8_t& charset) {
    std::array<char, 32> current{};
    if (name.empty()) {
        HDC dc = GetDC(setup_window_);
        if (dc != nullptr) {
            GetTextFaceA(dc, int(current.size()), current.data());
            ReleaseDC(setup_window_, dc);
        }
        current.back() = 0;
        // The view now points into the local buffer, so the name has to be stored before this
        // method returns.
        name = current.data();
    }
    set_field_text(working_->font_face, name);
    charset = 0;
    const int index = lists_.FindFace(field_text(working_->font_face));
    if (index >= 0) {
        // A listed face past the twelfth sets the menu id to -1; an unlisted face leaves the
        // previous id in place.
        face_menu_id_ = face_item(index);
        charset = lists_.faces()[std::size_t(index)].charset;
    }
    return index;
}

int FontSetup::SelectProfileFace() {
    if (!code_set_library_) set_field_text(working_->font_face, kLineDrawingFace);
    // Runs after the line-drawing fallback, so a listed face with the working character set
    // replaces it. Character set 0 keeps the face as it is.
    if (working_->font_charset != 0) {
        const int index = lists_.FindFaceByCharset(working_->font_charset);
        if (index >= 0)
            set_field_text(working_->font_face, lists_.faces()[std::size_t(index)].name);
    }
    // Copied because SelectFace writes to the very field this text comes from.
    const std::string face(field_text(working_->font_face));
    return SelectFace(face, working_->font_charset);
}

bool FontSetup::NextSize() {
    if (!lists_.NextSize()) return false;
    working_->font_cell_size = lists_.current_size();
    return true;
}

bool FontSetup::PrevSize() {
    if (!lists_.PrevSize()) return false;
    working_->font_cell_size = lists_.current_size();
    return true;
}

std::uint16_t FontSetup::FitSize(int client_width, int client_height, int columns, int rows) {
    // Enumerates on first need, for the applied face rather than the working one.
    if (lists_.sizes().empty()) EnumSizes(field_text(applied_->font_face));
    return lists_.FitSize(client_width, client_height, columns, rows);
}

bool FontSetup::ToggleAdjustToFit() {
    const bool was_on = adjust_to_fit();
    working_->fit_font_to_window = was_on ? 0 : 1;
    return was_on;
}

void FontSetup::RestoreFont(HMENU menu) {
    const std::string face(field_text(applied_->font_face));
    std::uint8_t charset = 0;
    // A face missing from the list has no character set to offer, so the applied profile's is
    // used.
    working_->font_charset = SelectFace(face, charset) >= 0 ? charset : applied_->font_charset;
    // Sizes must be listed before MatchSize, and the index that sets must be in place before
    // UpdateSizeItems reads it.
    EnumSizes(face);
    working_->font_cell_size = lists_.MatchSize(working_->font_cell_size);
    CheckFaceItem(menu, face_menu_id_);
    UpdateSizeItems(menu);
}

} // namespace trmvue32
