// The stretching blit: a nearest-neighbour scale of a source area over a
// destination area, with the source area placed as a bottom-up bitmap counts it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"
#include "graphics/rowgather.h"

namespace {

// The source index (0 .. srcLength - 1 within the area) of destination index
// i of destLength: the source pixel under the destination pixel's centre.
inline long long nearest(long long i, long long srcLength, long long destLength) {
    return (2 * i + 1) * srcLength / (2 * destLength);
}

}  // namespace

void TDIBBox::StretchBlt(TDIBUnit* dst, int dx, int dy, int dw, int dh, TDIBUnit* src, int sx, int sy, int sw,
                         int sh) {
    dst = orBack(dst);
    src = orBack(src);
    if (dst == src || !blitrows::colourDepth(dst) || !blitrows::colourDepth(src)) return;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // The area's top row, counted from the top of src.
    const long long srcTop = static_cast<long long>(src->Height) - sy - sh;

    // Destination columns i (relative to dx) that land in dst and read a column of src.
    auto column = [&](long long i) { return sx + nearest(i, sw, dw); };
    long long first = std::max<long long>(0, -static_cast<long long>(dx));
    long long last = std::min<long long>(dw, static_cast<long long>(dst->Width) - dx);  // exclusive
    while (first < last && column(first) < 0) ++first;
    while (first < last && column(last - 1) >= src->Width) --last;
    auto row = [&](long long j) { return srcTop + nearest(j, sh, dh); };
    long long top = std::max<long long>(0, -static_cast<long long>(dy));
    long long bottom = std::min<long long>(dh, static_cast<long long>(dst->Height) - dy);  // exclusive
    while (top < bottom && row(top) < 0) ++top;
    while (top < bottom && row(bottom - 1) >= src->Height) --bottom;
    if (first >= last || top >= bottom) return;

    const int x0 = static_cast<int>(dx + first);
    const int y0 = static_cast<int>(dy + top);
    if (dst == BackBuffer.get())
        dst->AddDirty(x0, y0, static_cast<int>(last - first), static_cast<int>(bottom - top));

    const int dstBpp = dst->BytesPerPixel;
    const int srcBpp = src->BytesPerPixel;
    // 4 to 4 copies alpha too; every other pairing the three colour bytes.
    const int pixelBytes = dstBpp == 4 && srcBpp == 4 ? 4 : 3;
    const int count = static_cast<int>(last - first);
    std::vector<int> offsets(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) offsets[static_cast<std::size_t>(k)] = static_cast<int>(column(first + k)) * srcBpp;
    // Packed destination pixels take a gathered row; 3 bytes into 4-byte
    // pixels go one by one.
    const bool packed = pixelBytes == dstBpp;
    RowGather gather;
    if (packed) gather.plan(offsets, pixelBytes, src->Stride);
    const std::size_t rowBytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(dstBpp);
    const std::uint8_t* previousOut = nullptr;
    long long previousRow = -1;
    for (long long j = top; j < bottom; ++j) {
        std::uint8_t* out = PixelAddress(dst, x0, static_cast<int>(dy + j));
        const long long r = row(j);
        if (r == previousRow && packed) {
            // A source row that several destination rows share is scaled once.
            std::memcpy(out, previousOut, rowBytes);
            continue;
        }
        const std::uint8_t* in = PixelAddress(src, 0, static_cast<int>(r));
        if (packed) {
            gather.run(out, in);
        } else {
            for (int k = 0; k < count; ++k)
                std::memcpy(out + static_cast<std::ptrdiff_t>(k) * dstBpp, in + offsets[static_cast<std::size_t>(k)], 3);
        }
        previousOut = out;
        previousRow = r;
    }
}
