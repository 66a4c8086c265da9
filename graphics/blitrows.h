// Shared helpers of the blit and effect units: unit checks and walking the
// rows of a clipped area (top row first, one stored row back per step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/dibbox.h"
#include "graphics/pixelrows.h"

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

// A unit put on the screen at (0, 0) a row at a time, with the pixels and the
// dirty area of Blt(nullptr, unit, 0, 0), so that a row written just before
// it goes up is still in the cache. Only a plain copy can go row by row
// (rowwise()); the caller Blts any other unit whole. Rows not yet shown are
// shown when it ends.
class ScreenRows {
public:
    ScreenRows(TDIBBox& box, TDIBUnit* unit) {
        TDIBUnit* back = box.BackBuffer.get();
        rowwise_ = unit != nullptr && unit != back && !unit->Alpha && colourDepth(back) && colourDepth(unit) &&
                   box.Clip(back, unit, 0, 0);
        if (!rowwise_) return;
        area_ = clipped(box, back, unit);
        dstBpp_ = back->BytesPerPixel;
        srcBpp_ = unit->BytesPerPixel;
    }
    ScreenRows(const ScreenRows&) = delete;
    ScreenRows& operator=(const ScreenRows&) = delete;
    ~ScreenRows() { showThrough(area_.h); }

    bool rowwise() const { return rowwise_; }
    // Shows the unit's rows before `end` (top row 0) not yet shown.
    void showThrough(long long end) {
        if (!rowwise_) return;
        for (; shown_ < end && shown_ < area_.h; ++shown_, area_.step())
            ConvertRow(area_.dstRow(), area_.srcRow(), area_.w, dstBpp_, srcBpp_);
    }

private:
    bool rowwise_ = false;
    Area area_;
    int dstBpp_ = 3, srcBpp_ = 3;
    long long shown_ = 0;
};

}  // namespace blitrows
