// HRGN objects and the DC clip region: creation, CombineRgn, OffsetRgn, GetRgnBox and
// the hit tests, SelectClipRgn and its relatives.
#include "dc.h"
#include "gdi_objects.h"
#include "win/kernel/errors.h"

using namespace kvt::gdi;

namespace {

// Gives the Win32 result code for a region. Empty must be tested first, since a region with no
// rectangles is not is_rect either and would be reported as complex.
int complexity(const Region& region) {
    if (region.empty()) return NULLREGION;
    return region.is_rect() ? SIMPLEREGION : COMPLEXREGION;
}

// Returns ERROR as well as setting the last error, so that callers can fail in one return
// statement.
int fail_handle() {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
}

// Applies a CombineRgn mode to the DC's clip (a missing clip is the whole surface).
int combine_clip(DeviceContext& dc, const Region* region, int mode) {
    // The stored clip is relative to the DC's origin, so the surface rectangle is shifted back by
    // it. With the origin at (10, 20), a 100 by 50 surface becomes (-10, -20, 90, 30).
    Region whole(0, 0, dc.surface_width(), dc.surface_height());
    whole.offset(-dc.origin().x, -dc.origin().y);
    Region current = dc.state.clip ? *dc.state.clip : whole;
    switch (mode) {
    case RGN_COPY:
        if (region)
            dc.state.clip = *region;
        else
            dc.state.clip.reset();
        break;
    case RGN_AND:
        dc.state.clip = current.intersected(region ? *region : whole);
        break;
    case RGN_OR:
        dc.state.clip = current.united(region ? *region : whole);
        break;
    case RGN_XOR:
        dc.state.clip = current.xored(region ? *region : whole);
        break;
    case RGN_DIFF:
        dc.state.clip = current.subtracted(region ? *region : whole);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        // Returns before clip_changed, with the DC's clip untouched.
        return ERROR;
    }
    // Has to follow every change to state.clip, so that the DC can react to the new value.
    dc.clip_changed();
    return complexity(dc.state.clip ? *dc.state.clip : whole);
}

} // namespace

extern "C" {

KVT_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    // Win32 accepts the corners in any order.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
           std::max(top, bottom)};
    // Equal edges still give a valid handle, to a region that is empty.
    return insert_as<HRGN>(std::make_shared<RegionObject>(Region(r)));
}

KVT_API HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
    if (!points || count < 0 || (fill_mode != ALTERNATE && fill_mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mode = fill_mode == WINDING ? Region::FillMode::winding : Region::FillMode::alternate;
    // Fewer than three points are not an error: from_polygon returns an empty region and the
    // caller still gets a handle.
    Region region = Region::from_polygon(std::span(points, size_t(count)), mode);
    return insert_as<HRGN>(std::make_shared<RegionObject>(std::move(region)));
}

// Replaces the region inside an existing destination object and returns its complexity; the
// destination handle must already be valid, as none is created here.
KVT_API int WINAPI CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
    auto d = find_region(dest);
    auto a = find_region(source1);
    if (!d || !a) return fail_handle();
    // RGN_COPY reads just the first source, so it is handled before the second handle is looked up
    // and that one may be null.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return complexity(d->region);
    }
    auto b = find_region(source2);
    if (!b) return fail_handle();
    Region::Op op;
    switch (mode) {
    case RGN_AND:
        op = Region::Op::intersect;
        break;
    case RGN_OR:
        op = Region::Op::unite;
        break;
    case RGN_XOR:
        op = Region::Op::exclusive_or;
        break;
    case RGN_DIFF:
        op = Region::Op::subtract;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // combined builds a separate result before the assignment, so the destination may be the same
    // object as either source.
    d->region = a->region.combined(b->region, op);
    return complexity(d->region);
}

KVT_API int WINAPI GetRgnBox(HRGN handle, LPRECT rect) {
    auto region = find_region(handle);
    if (!region) return fail_handle();
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    *rect = region->region.bounds();
    return complexity(region->region);
}

KVT_API BOOL WINAPI PtInRegion(HRGN handle, int x, int y) {
    auto region = find_region(handle);
    // A bad handle gives FALSE, the same answer as a point outside the region.
    return region && region->region.contains(x, y);
}

KVT_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN handle, int mode) {
    auto dc = find_dc(hdc);
    if (!dc) return ERROR;
    if (!handle) {
        // A null handle has a meaning just for RGN_COPY, where it removes the clip; the other
        // modes need a region to combine with.
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        return combine_clip(*dc, nullptr, RGN_COPY);
    }
    auto region = find_region(handle);
    if (!region) return fail_handle();
    Region copy = region->region; // the DC keeps its own copy, as Win32 does
    return combine_clip(*dc, &copy, mode);
}

KVT_API int WINAPI SelectClipRgn(HDC hdc, HRGN handle) {
    return ExtSelectClipRgn(hdc, handle, RGN_COPY);
}

KVT_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = find_dc(hdc);
    if (!dc) return ERROR;
    // The rectangle goes from logical to surface coordinates, then the origin is taken off again,
    // because combine_clip works relative to the origin.
    RECT r = dc->to_surface(RECT{left, top, right, bottom});
    Region region(r);
    region.offset(-dc->origin().x, -dc->origin().y);
    return combine_clip(*dc, &region, RGN_AND);
}

KVT_API int WINAPI GetClipBox(HDC hdc, LPRECT rect) {
    auto dc = find_dc(hdc);
    if (!dc) return ERROR;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    const Region& clip = dc->clip();
    RECT b = clip.bounds();
    // Back to logical coordinates.
    POINT zero = dc->to_surface(0, 0);
    *rect = RECT{b.left - zero.x, b.top - zero.y, b.right - zero.x, b.bottom - zero.y};
    // The bounds of an empty region are all zero, and the shift above would turn them into an
    // offset rectangle; an empty clip has to report zeros.
    if (clip.empty()) *rect = RECT{0, 0, 0, 0};
    return complexity(clip);
}

} // extern "C"
