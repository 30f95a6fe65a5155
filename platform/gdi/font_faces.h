// The suite's own faces: fixed faces for the terminal, drawn with the bundled monospace
// font and reported as raster faces in a fixed set of cell sizes.
#pragma once

#include "win/gdi.h"

#include <array>
#include <string_view>
#include <strings.h>

namespace kvt::gdi {

struct OwnFace {
    std::string_view name;
    BYTE charset;      // what DEFAULT_CHARSET means for the face
    bool line_drawing; // codes 141-155 show box-drawing glyphs
};

inline constexpr std::array<OwnFace, 2> own_faces = {{
    {"Host Termora", ANSI_CHARSET, true},
    {"Terminal", OEM_CHARSET, false},
}};

// The Debian font family every own face is drawn with.
inline constexpr std::string_view own_face_family = "DejaVu Sans Mono";

struct CellSize {
    int height;
    int width;
};
// The cell sizes enumerated for the own faces (any size can still be created).
inline constexpr std::array<CellSize, 10> own_face_sizes = {{
    {8, 6},
    {10, 6},
    {12, 8},
    {14, 8},
    {16, 8},
    {18, 10},
    {20, 10},
    {24, 12},
    {28, 14},
    {32, 16},
}};

inline const OwnFace* find_own_face(std::string_view name) {
    for (const OwnFace& face : own_faces)
        if (face.name.size() == name.size() &&
            strncasecmp(face.name.data(), name.data(), name.size()) == 0)
            return &face;
    return nullptr;
}

} // namespace kvt::gdi
