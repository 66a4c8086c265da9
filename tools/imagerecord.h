// Writes BM/BC image records: a Windows bitmap file header carrying the
// screen position, the info header, the colour table and the pixels, raw
// ("BM") or as a TX04 stream with the per-row byte delta ("BC").
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/bytes.h"

class TDIBUnit;

namespace tools {

// A picture in the unit's stored layout: rows bottom-up, each Stride bytes.
struct RecordPicture {
    int Width = 0;
    int Height = 0;
    int BitCount = 24;  // 8, 16, 24 or 32
    std::int16_t X = 0;
    std::int16_t Y = 0;
    // biClrUsed; the table written follows the reader's rules: 8-bit records
    // get 4 x ClrUsed bytes (1024 when 0), 32-bit records 12 mask bytes,
    // 16- and 24-bit records ClrUsed bytes.
    std::uint32_t ClrUsed = 0;
    std::vector<std::uint8_t> Colors;  // the table's bytes; missing bytes are 0
    std::vector<std::uint8_t> Pixels;  // Stride x Height bytes

    // A zeroed picture of the given size and depth.
    static RecordPicture blank(int width, int height, int bitCount);
    // The pixels and position of a unit.
    static RecordPicture fromUnit(const TDIBUnit& unit);

    int bytesPerPixel() const { return BitCount / 8; }
    // 32-bit rows are not padded; the others are filled out to 4 bytes.
    int stride() const;
    // Row y counted from the top.
    std::uint8_t* row(int y) { return Pixels.data() + static_cast<std::size_t>(Height - 1 - y) * stride(); }
    std::uint8_t* pixel(int x, int y) { return row(y) + static_cast<std::size_t>(x) * bytesPerPixel(); }
};

// Applies the per-row byte delta that BC records store (nothing for 8-bit).
std::vector<std::uint8_t> applyRowDelta(const RecordPicture& picture);

void writeBM(plat::ByteWriter& out, const RecordPicture& picture);
// A BM record of one colour (blue, green, red) at (x, y); 32-bit pictures
// get the alpha in every pixel.
std::vector<std::uint8_t> solidBM(int x, int y, int width, int height, std::array<std::uint8_t, 3> bgr, int bitCount = 24,
                                  std::uint8_t alpha = 255);
// Encodes the delta-applied pixels with the greedy TX04 encoder.
void writeBC(plat::ByteWriter& out, const RecordPicture& picture);
// A BC record around a given TX04 stream (headers from picture, its pixels unused).
void writeBCStream(plat::ByteWriter& out, const RecordPicture& picture, std::span<const std::uint8_t> stream);

}  // namespace tools
