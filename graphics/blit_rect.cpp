// Blits of areas: rectangle copies, composites, cell-clipped blends, grabs and lines.
#include <algorithm>
#include <cstring>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"
#include "graphics/pixelrows_simd.h"

namespace {

// Copies the three colour bytes of count pixels; a fourth byte of dst stays.
void copyColours(std::uint8_t* dst, const std::uint8_t* src, int count, int dstBpp, int srcBpp) {
    // Without a fourth byte to preserve, the pixels lie side by side and the row can move as one
    // block.
    if (dstBpp == 3 && srcBpp == 3) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i) std::memcpy(dst + i * dstBpp, src + i * srcBpp, 3);
}

}  // namespace

void TDIBBox::BltRect(TDIBUnit* dst, int x, int y, TDIBUnit* src, int left, int top, int width, int height) {
    dst = orBack(dst);
    src = orBack(src);
    if (dst == src || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src)) return;
    // After this test at least one column and row remain to the right of and below each start, so
    // the minimums below come out at zero or less only when the given width or height does. With x
    // 750 on a target 800 wide, a width of 100 becomes 50.
    if (x >= dst->Width || y >= dst->Height || left >= src->Width || top >= src->Height) return;
    const int w = std::min({width, dst->Width - x, src->Width - left});
    const int h = std::min({height, dst->Height - y, src->Height - top});
    // A negative start is not clipped: it has no address and nothing is drawn.
    blitrows::RowWalker d(*this, dst, x, y);
    blitrows::RowWalker s(*this, src, left, top);
    if (d.row == nullptr || s.row == nullptr || w <= 0 || h <= 0) return;
    // This blit does not go through Clip: it ignores the screen clip, leaves the stored rectangles
    // alone and has to mark the dirty area itself, once it is certain that rows will be written.
    if (dst == BackBuffer.get()) dst->AddDirty(x, y, w, h);
    for (int j = 0; j < h; ++j, d.next(), s.next()) ConvertRow(d.row, s.row, w, dst->BytesPerPixel, src->BytesPerPixel);
}

void TDIBBox::AlphaBltOver(TDIBUnit* dst, TDIBUnit* bg, TDIBUnit* src32, int x, int y) {
    dst = orBack(dst);
    bg = orBack(bg);
    src32 = orBack(src32);
    if (bg == src32 || src32 == nullptr || src32->BytesPerPixel != 4 || !blitrows::hasPixels(src32)) return;
    // dst is written at bg's coordinates: it must be as wide and at least as tall.
    if (!blitrows::colourDepth(dst) || !blitrows::colourDepth(bg)) return;
    if (dst->Width != bg->Width || dst->Height < bg->Height) return;
    // The source is clipped against bg, not dst. The width and height test above makes the
    // resulting area valid in dst too, since rows are counted from the top in both.
    if (!Clip(bg, src32, x, y)) return;
    // Clip has already marked the back buffer when it is bg; this covers the case where it is only
    // the target.
    if (dst == BackBuffer.get() && dst != bg)
        dst->UniteDirtyRect(bg->ClipDstRect.Left, bg->ClipDstRect.Top, bg->ClipDstRect.Right, bg->ClipDstRect.Bottom);
    // In this area the dst side walks bg, which is only read unless it is also the target; out
    // walks the unit that is written.
    blitrows::Area area = blitrows::clipped(*this, bg, src32);
    blitrows::RowWalker out(*this, dst, src32->ClipDstX, src32->ClipDstY);
    const auto& k = simd::kernels();
    const auto blend = dst->BytesPerPixel == 3 ? k.alphaTo24 : k.alphaTo32;
    // dst = bg, then the source blended over it: alpha 0 keeps bg's bytes.
    for (int j = 0; j < area.h; ++j, area.step(), out.next()) {
        // When dst and bg are the same unit the two row pointers are equal, the background is
        // already in place and the copy is skipped.
        if (out.row != area.dstRow()) copyColours(out.row, area.dstRow(), area.w, dst->BytesPerPixel, bg->BytesPerPixel);
        blend(out.row, area.srcRow(), area.w);
    }
}

void TDIBBox::AlphaBltClipToCell(TDIBUnit* unit, int x, int y) {
    TDIBUnit* back = BackBuffer.get();
    if (!blitrows::hasPixels(unit) || unit->BytesPerPixel != 4 || !blitrows::colourDepth(back)) return;
    // The drawn area is the overlap of the unit, LastCellRect and the back buffer, with all edges
    // inclusive. A unit at x -5 with a cell starting at 0 is drawn from column 0 and read from its
    // column 5.
    const int left = std::max({x, LastCellRect.Left, 0});
    const int top = std::max({y, LastCellRect.Top, 0});
    const int right = static_cast<int>(std::min<long long>(
        {static_cast<long long>(x) + unit->Width - 1, LastCellRect.Right, back->Width - 1}));
    const int bottom = static_cast<int>(std::min<long long>(
        {static_cast<long long>(y) + unit->Height - 1, LastCellRect.Bottom, back->Height - 1}));
    if (right < left || bottom < top) return;
    // Neither walker can start at null: left and top lie inside the back buffer, and subtracting x
    // and y gives a point inside the unit.
    blitrows::RowWalker d(*this, back, left, top);
    blitrows::RowWalker s(*this, unit, left - x, top - y);
    const auto& k = simd::kernels();
    const auto blend = back->BytesPerPixel == 3 ? k.alphaTo24 : k.alphaTo32;
    for (int j = top; j <= bottom; ++j, d.next(), s.next()) blend(d.row, s.row, right - left + 1);
}

// Only rect's Left and Top are used; the size comes from dst.
void TDIBBox::Grab(TDIBUnit* dst, TDIBUnit* src, TRect rect) {
    dst = orBack(dst);
    src = orBack(src);
    if (dst == src || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src)) return;
    // dst is the unit placed on src: the clip's roles are exchanged.
    if (!Clip(src, dst, rect.Left, rect.Top)) return;
    // After the exchanged clip, dst holds its place in src and the part of itself that is covered.
    // With Left -20 and a dst 100 wide, reading starts at src column 0, writing at dst column 20,
    // and 80 columns are copied; the first 20 keep their pixels.
    blitrows::RowWalker from(*this, src, dst->ClipDstX, dst->ClipDstY);
    blitrows::RowWalker to(*this, dst, dst->ClipSrcRect.Left, dst->ClipSrcRect.Top);
    const int w = dst->ClipSrcRect.width();
    for (int j = 0; j < dst->ClipSrcRect.height(); ++j, from.next(), to.next())
        copyColours(to.row, from.row, w, dst->BytesPerPixel, src->BytesPerPixel);
}

void TDIBBox::HLine(TDIBUnit* dst, int x, int y, int count, std::uint32_t colour) {
    if (dst == nullptr) {
        dst = BackBuffer.get();
        if (dst == nullptr) return;
        dst->AddDirty(x, y, count, 1);
    }
    std::uint8_t* p = PixelAddress(dst, x, y);
    // A start outside the unit draws nothing, even if the run would reach into it.
    if (p == nullptr || dst->BytesPerPixel < 3) return;
    // The value's byte order differs from the stored one: 0xFF8010 gives blue 0x10, red 0x80 and
    // green 0xFF, written as 10 FF 80. A fourth byte stays as it was.
    const std::uint8_t blue = colour & 0xFF;
    const std::uint8_t red = (colour >> 8) & 0xFF;
    const std::uint8_t green = (colour >> 16) & 0xFF;
    // The run stops at the unit's right edge.
    const int n = std::min(count, dst->Width - x);
    for (int i = 0; i < n; ++i, p += dst->BytesPerPixel) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
}
