// Shared helpers of the blit and effect units: unit checks and walking the
// rows of a clipped area (top row first, one stored row back per step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/dibbox.h"

namespace blitrows {

// A unit with pixel memory that covers its declared rows.
inline bool hasPixels(const TDIBUnit* u) {
    return u != nullptr && u->Bits != nullptr && u->Width > 0 && u->Height > 0 && u->BytesPerPixel > 0 &&
           u->Stride >= u->Width * u->BytesPerPixel &&
           u->PixelBytes().size() >= static_cast<std::size_t>(u->Stride) * static_cast<std::size_t>(u->Height);
}

// The depths the blits draw: 3 or 4 bytes per pixel.
inline bool colourDepth(const TDIBUnit* u) { return hasPixels(u) && (u->BytesPerPixel == 3 || u->BytesPerPixel == 4); }

// Whether u covers the area's (right, bottom) corner (exclusive).
inline bool covers(const TDIBUnit* u, int right, int bottom) {
    return hasPixels(u) && u->Width >= right && u->Height >= bottom;
}

// One row pointer walking down a unit.
struct RowWalker {
    std::uint8_t* row = nullptr;
    std::ptrdiff_t stride = 0;
    RowWalker() = default;
    RowWalker(const TDIBBox& box, TDIBUnit* unit, int x, int y)
        : row(box.PixelAddress(unit, x, y)), stride(unit != nullptr ? unit->Stride : 0) {}
    void next() { row -= stride; }
};

// The rows of the area the last clip stored: dst at ClipDstX/Y, src at ClipSrcRect.
struct Area {
    RowWalker dst;
    RowWalker src;
    int w = 0;
    int h = 0;
    void step() {
        dst.next();
        src.next();
    }
    std::uint8_t* dstRow() const { return dst.row; }
    const std::uint8_t* srcRow() const { return src.row; }
};

inline Area clipped(const TDIBBox& box, TDIBUnit* dst, TDIBUnit* src) {
    Area a;
    a.dst = RowWalker(box, dst, src->ClipDstX, src->ClipDstY);
    a.src = RowWalker(box, src, src->ClipSrcRect.Left, src->ClipSrcRect.Top);
    a.w = src->ClipSrcRect.width();
    a.h = src->ClipSrcRect.height();
    return a;
}

}  // namespace blitrows
