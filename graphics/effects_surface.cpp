// Whole-surface effect primitives: mosaic, row rotation, inversion, fill and masked copy.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"
#include "graphics/rowgather.h"

namespace {

// Units the whole-surface effects pair up: different, same size and depth.
bool twins(const TDIBUnit* dst, const TDIBUnit* src) {
    // Callers compare after orBack, so two arguments that resolve to one unit are refused too. The
    // effects depend on this: they write dst while still reading src, and ScrollRow's memcpy must
    // not overlap.
    return dst != src && blitrows::colourDepth(dst) && blitrows::colourDepth(src) && dst->Width == src->Width &&
           dst->Height == src->Height && dst->BitCount() == src->BitCount();
}

}  // namespace

void TDIBBox::Mosaic(TDIBUnit* dst, TDIBUnit* src, int n) {
    dst = orBack(dst);
    src = orBack(src);
    // An n below 2 leaves dst untouched rather than copying src; an n of 0 would also keep both
    // block loops from advancing.
    if (!twins(dst, src) || n < 2) return;
    const int bpp = dst->BytesPerPixel;
    const int width = dst->Width;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    // Each pixel of a block row takes its block's left pixel; the first
    // column block is n / 2 + 1 wide, the others n.
    std::vector<int> lefts(static_cast<std::size_t>(width));
    // With width 10 and n 4 the blocks are columns 0-2, 3-6 and 7-9, the last one cut at the edge.
    for (int left = 0; left < width;) {
        const int right = std::min(width, left == 0 ? n / 2 + 1 : left + n);
        // Stored as byte offsets, not pixel indices: in that example at 3 bytes per pixel they are
        // 0, 9 and 21.
        for (int x = left; x < right; ++x) lefts[static_cast<std::size_t>(x)] = left * bpp;
        left = right;
    }
    // Packed pixels gather the block row whole; 4-byte ones keep their alpha.
    RowGather gather;
    if (bpp == 3) gather.plan(lefts, 3, src->Stride);
    // Row blocks are a full n high from row 0 on, without the shorter first block that the columns
    // have.
    for (int top = 0; top < dst->Height; top += n) {
        const std::uint8_t* from = PixelAddress(src, 0, top);
        std::uint8_t* first = PixelAddress(dst, 0, top);
        if (bpp == 3) {
            gather.run(first, from);
        } else {
            for (int x = 0; x < width; ++x) std::memcpy(first + x * 4, from + lefts[static_cast<std::size_t>(x)], 3);
        }
        const int rows = std::min(n, dst->Height - top);
        // The remaining rows repeat dst's finished first row, so src is sampled only once per
        // block.
        for (int j = 1; j < rows; ++j) {
            std::uint8_t* row = PixelAddress(dst, 0, top + j);
            if (bpp == 3) {
                std::memcpy(row, first, rowBytes);
            } else {
                for (int x = 0; x < width; ++x) std::memcpy(row + x * 4, first + x * 4, 3);
            }
        }
    }
}

void TDIBBox::ScrollRow(TDIBUnit* dst, TDIBUnit* src, int row, int shift) {
    dst = orBack(dst);
    src = orBack(src);
    if (!twins(dst, src) || row < 0 || row >= dst->Height) return;
    const int width = dst->Width;
    const int bpp = dst->BytesPerPixel;
    // The remainder keeps the sign of shift, so s lies strictly between -width and width. Pixel i
    // takes source pixel i + s, wrapped, so a positive shift moves the picture left.
    const int s = shift % width;
    std::uint8_t* d = PixelAddress(dst, 0, row);
    const std::uint8_t* from = PixelAddress(src, 0, row);
    if (bpp == 3) {
        // Packed pixels: the row is two runs, from the shift to the end and from the start.
        const int start = s < 0 ? s + width : s;
        // With width 10 and shift 3, source pixels 3-9 land at 0-6, then 0-2 at 7-9; a shift of -3
        // gives start 7.
        const auto head = static_cast<std::size_t>(width - start) * 3;
        std::memcpy(d, from + static_cast<std::size_t>(start) * 3, head);
        std::memcpy(d + head, from, static_cast<std::size_t>(start) * 3);
        return;
    }
    for (int i = 0; i < width; ++i) {
        // One correction either way is enough, because i + s stays between -(width - 1) and 2 *
        // width - 2.
        int k = i + s;
        if (k < 0) k += width;
        if (k >= width) k -= width;
        std::memcpy(d + i * bpp, from + k * bpp, 3);
    }
}

void TDIBBox::Invert(TDIBUnit* unit) {
    unit = orBack(unit);
    // Only pixels are required, not a colour depth, so a one-byte unit has its stored bytes
    // inverted while its colour table stays as it is.
    if (!blitrows::hasPixels(unit)) return;
    // Pixels of 3 or 4 bytes invert their colour bytes; smaller ones invert
    // every byte of the row, never more than the row holds.
    const int bpp = unit->BytesPerPixel;
    const int colourBytes = bpp >= 3 ? 3 : bpp;
    for (int y = 0; y < unit->Height; ++y) {
        std::uint8_t* p = PixelAddress(unit, 0, y);
        if (bpp <= 3) {
            for (int i = 0; i < unit->Width * bpp; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
        } else {
            for (int x = 0; x < unit->Width; ++x, p += bpp)
                for (int c = 0; c < colourBytes; ++c) p[c] = static_cast<std::uint8_t>(~p[c]);
        }
    }
}

void TDIBBox::Fill(TDIBUnit* dst, int r, int g, int b) {
    dst = orBack(dst);
    if (!blitrows::colourDepth(dst)) return;
    const int bpp = dst->BytesPerPixel;
    // Bytes are stored blue, green, red. The casts keep the low eight bits without clamping, so
    // 256 becomes 0. A 4-byte unit also gets its fourth byte set to 0, unlike the other effects
    // here, which leave it alone.
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(r), 0};
    std::uint8_t* first = PixelAddress(dst, 0, 0);
    for (int x = 0; x < dst->Width; ++x) std::memcpy(first + x * bpp, pixel, bpp);
    // The first row serves as the pattern, so it must be complete before it is copied down.
    for (int y = 1; y < dst->Height; ++y)
        std::memcpy(PixelAddress(dst, 0, y), first, static_cast<std::size_t>(dst->Width) * bpp);
}

void TDIBBox::MaskedCopy(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* mask, int x, int y) {
    dst = orBack(dst);
    src = orBack(src);
    mask = orBack(mask);
    if (src == mask || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src) || !blitrows::hasPixels(mask)) return;
    if (dst->Width != src->Width || dst->Height != src->Height) return;
    // The byte at offset 3 exists only in 4-byte pixels, so both conditions are needed before it
    // is read. Any other mask copies its whole clipped rectangle.
    const bool alpha = mask->HasAlpha != 0 && mask->BytesPerPixel == 4;
    // The mask, not src, is what gets placed at (x, y) and clipped; this has to come before the
    // clip results are read below.
    if (!Clip(dst, mask, x, y)) return;
    blitrows::Area area = blitrows::clipped(*this, dst, mask);
    // src is read at dst's own coordinates, which the equal sizes checked above keep in range.
    blitrows::RowWalker from(*this, src, mask->ClipDstX, mask->ClipDstY);
    const int dstBpp = dst->BytesPerPixel, srcBpp = src->BytesPerPixel;
    for (int j = 0; j < area.h; ++j, area.step(), from.next()) {
        std::uint8_t* d = area.dstRow();
        const std::uint8_t* s = from.row;
        const std::uint8_t* m = area.srcRow();
        for (int i = 0; i < area.w; ++i, d += dstBpp, s += srcBpp) {
            // Alpha is a switch, not a weight: 1 copies as fully as 255, and 0 leaves dst's pixel.
            if (!alpha || m[i * 4 + 3] != 0) std::memcpy(d, s, 3);
        }
    }
}
