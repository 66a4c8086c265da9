// Clipping and the blits of whole units.
#include <algorithm>
#include <cstring>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"
#include "graphics/pixelrows_simd.h"

namespace {

// src carries both halves a blit needs, its own rectangle and the place it lands; dst receives
// only the covered rectangle. blitrows::clipped reads src's part alone, so a blit must use it
// before another clip of the same src overwrites it. Right and bottom are stored as exclusive
// edges.
void storeClip(TDIBUnit* dst, TDIBUnit* src, int sx, int sy, int dx, int dy, int w, int h) {
    src->ClipSrcRect = {sx, sy, sx + w, sy + h};
    src->ClipDstX = dx;
    src->ClipDstY = dy;
    dst->ClipDstRect = {dx, dy, dx + w, dy + h};
}

}  // namespace

// Rows are stored bottom-up while y counts from the top: in a unit 600 rows high, y 0 is stored
// row 599 and y 599 is stored row 0. A point outside the unit gives null, which BltRect and HLine
// take as the sign to draw nothing.
std::uint8_t* TDIBBox::PixelAddress(TDIBUnit* unit, int x, int y) const {
    if (unit == nullptr || unit->Bits == nullptr) return nullptr;
    if (x < 0 || y < 0 || x >= unit->Width || y >= unit->Height) return nullptr;
    return unit->Bits + static_cast<std::ptrdiff_t>(x) * unit->BytesPerPixel +
           static_cast<std::ptrdiff_t>(unit->Height - 1 - y) * unit->Stride;
}

// True means at least one pixel is left to draw and the stored rectangles are fresh. On false
// those of an earlier clip remain, so the result must be tested before they are read.
bool TDIBBox::Clip(TDIBUnit* dst, TDIBUnit* src, int x, int y) {
    if (!blitrows::hasPixels(dst) || !blitrows::hasPixels(src)) return false;
    long long limitW = dst->Width;
    long long limitH = dst->Height;
    // The screen clip narrows placements on the back buffer; it never widens
    // them past the buffer itself.
    if (ScreenClipOn && dst == BackBuffer.get()) {
        limitW = std::min<long long>(limitW, ScreenClip.Right);
        limitH = std::min<long long>(limitH, ScreenClip.Bottom);
    }
    // The sums are taken in 64 bits because a position plus a width can pass the range of int.
    // Once right is positive, x is above -src->Width, so negating it below cannot overflow.
    const long long right = static_cast<long long>(x) + src->Width;
    const long long bottom = static_cast<long long>(y) + src->Height;
    if (x >= limitW || y >= limitH || right <= 0 || bottom <= 0) return false;
    // A unit 100 wide placed at x -10 on a target 800 wide has right 90 and gets sx 10, dx 0 and w
    // 90: the hidden columns are skipped in the source.
    const int sx = x < 0 ? -x : 0;
    const int sy = y < 0 ? -y : 0;
    const int dx = std::max(x, 0);
    const int dy = std::max(y, 0);
    const int w = static_cast<int>(std::min(right, limitW) - dx);
    const int h = static_cast<int>(std::min(bottom, limitH) - dy);
    // The first test does not catch every empty area: with a screen clip whose right limit is 0, a
    // unit at x -5 passes it, and only w, now 0, shows that nothing is left.
    if (w <= 0 || h <= 0) return false;
    storeClip(dst, src, sx, sy, dx, dy, w, h);
    // The area is marked before its pixels are written, so blits that clip onto the back buffer
    // here need no marking of their own.
    if (dst == BackBuffer.get()) dst->UniteDirtyRect(dx, dy, dx + w, dy + h);
    return true;
}

// Unlike Clip, this does not consult the screen clip. The edges stay inclusive until the size is
// taken, so a rect from 10 to 19 is 10 pixels wide.
bool TDIBBox::ClipRect(TDIBUnit* dst, TDIBUnit* src, TRect rect) {
    if (!blitrows::hasPixels(dst) || !blitrows::hasPixels(src)) return false;
    // The area is read from src at the same coordinates, so it is cut to both.
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min({rect.Right, dst->Width - 1, src->Width - 1});
    const int bottom = std::min({rect.Bottom, dst->Height - 1, src->Height - 1});
    if (right < left || bottom < top) return false;
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    storeClip(dst, src, left, top, left, top, w, h);
    if (dst == BackBuffer.get()) dst->UniteDirtyRect(left, top, left + w, top + h);
    return true;
}

void TDIBBox::Blt(TDIBUnit* dst, TDIBUnit* src, int x, int y) {
    // Null is resolved before the comparison, so null and the back buffer's own pointer count as
    // the same unit.
    dst = orBack(dst);
    src = orBack(src);
    if (dst == nullptr || src == nullptr || dst == src) return;
    if (src->Alpha)
        AlphaBlt(dst, src, x, y);
    else
        CopyBlt(dst, src, x, y);
}

void TDIBBox::CopyBlt(TDIBUnit* dst, TDIBUnit* src, int x, int y) {
    dst = orBack(dst);
    src = orBack(src);
    // The depth test comes before Clip, which accepts other depths and would already have marked
    // the dirty rectangle for a blit that then draws nothing.
    if (dst == src || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src)) return;
    if (!Clip(dst, src, x, y)) return;
    blitrows::Area area = blitrows::clipped(*this, dst, src);
    for (int j = 0; j < area.h; ++j) {
        ConvertRow(area.dstRow(), area.srcRow(), area.w, dst->BytesPerPixel, src->BytesPerPixel);
        area.step();
    }
}

void TDIBBox::AlphaBlt(TDIBUnit* dst, TDIBUnit* src, int x, int y) {
    dst = orBack(dst);
    src = orBack(src);
    // The blend needs a fourth byte in each source pixel, so Blt draws nothing for a unit flagged
    // Alpha that has another depth.
    if (dst == src || !blitrows::colourDepth(dst) || src == nullptr || src->BytesPerPixel != 4) return;
    if (!Clip(dst, src, x, y)) return;
    blitrows::Area area = blitrows::clipped(*this, dst, src);
    const auto& k = simd::kernels();
    const auto row = dst->BytesPerPixel == 3 ? k.alphaTo24 : k.alphaTo32;
    for (int j = 0; j < area.h; ++j) {
        row(area.dstRow(), area.srcRow(), area.w);
        area.step();
    }
}

// Works from the clip that its caller has just stored in src, so it must directly follow a
// successful Clip or ClipRect.
void TDIBBox::halveImpl(TDIBUnit* dst, TDIBUnit* src) {
    blitrows::Area area = blitrows::clipped(*this, dst, src);
    // With 3 bytes on both sides the kernel can treat the row as plain bytes and takes a byte
    // count, 300 for 100 pixels; HalveRow takes pixels and both depths.
    const bool packed = dst->BytesPerPixel == 3 && src->BytesPerPixel == 3;
    const auto halve = simd::kernels().halve;
    for (int j = 0; j < area.h; ++j) {
        if (packed)
            halve(area.dstRow(), area.srcRow(), area.w * 3);
        else
            HalveRow(area.dstRow(), area.srcRow(), area.w, dst->BytesPerPixel, src->BytesPerPixel);
        area.step();
    }
}

void TDIBBox::HalfBlt(TDIBUnit* dst, TDIBUnit* src, int x, int y) {
    dst = orBack(dst);
    src = orBack(src);
    if (dst == src || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src)) return;
    if (Clip(dst, src, x, y)) halveImpl(dst, src);
}

void TDIBBox::HalfBltRect(TDIBUnit* dst, TDIBUnit* src, TRect rect) {
    dst = orBack(dst);
    src = orBack(src);
    if (dst == src || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src)) return;
    if (ClipRect(dst, src, rect)) halveImpl(dst, src);
}

namespace {

// Units CopyWhole copies between: different, with the same layout.
bool wholeCopyable(const TDIBUnit* dst, const TDIBUnit* src) {
    if (dst == nullptr || src == nullptr || dst == src) return false;
    if (dst->Width != src->Width || dst->Height != src->Height || dst->BitCount() != src->BitCount()) return false;
    // Equal strides let CopyWhole move all rows, padding included, as one block.
    return blitrows::hasPixels(dst) && blitrows::hasPixels(src) && dst->Stride == src->Stride;
}

}  // namespace

void TDIBBox::CopyWhole(TDIBUnit* dst, TDIBUnit* src) {
    if (!wholeCopyable(dst, src)) return;
    std::memcpy(dst->Bits, src->Bits, static_cast<std::size_t>(src->Stride) * static_cast<std::size_t>(src->Height));
}

// Only src falls back to the back buffer; a null dst is refused by wholeCopyable and nothing is
// copied.
void TDIBBox::CopyImage(TDIBUnit* dst, TDIBUnit* src) { CopyWhole(dst, orBack(src)); }

void TDIBBox::CopyImageAndShow(TDIBUnit* dst, TDIBUnit* src) {
    src = orBack(src);
    // The Blt runs even when the copy is refused, so dst is then shown with the pixels it already
    // held.
    auto twoSteps = [&] {
        CopyImage(dst, src);
        Blt(nullptr, dst, 0, 0);
    };
    // Only a plain copy onto the screen interleaves; anything else takes the two steps.
    if (!wholeCopyable(dst, src)) return twoSteps();
    // Building this clips dst against the back buffer and marks the dirty rectangle. If src is the
    // back buffer itself, the loop still works, as each row is read before the same row is
    // overwritten.
    blitrows::ScreenRows shown(*this, dst);
    if (!shown.rowwise()) return twoSteps();
    const auto stride = static_cast<std::size_t>(src->Stride);
    // Stored rows run bottom-up: the screen's top row is the last one.
    for (int y = 0; y < dst->Height; ++y) {
        const std::size_t at = static_cast<std::size_t>(dst->Height - 1 - y) * stride;
        std::memcpy(dst->Bits + at, src->Bits + at, stride);
        // The end is exclusive, so just the row copied above goes up. Under a screen clip the
        // showing stops at the clipped height while the copying goes on to the last row.
        shown.showThrough(y + 1);
    }
}
