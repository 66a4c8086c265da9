/*
 * Turns a picture held in memory into a BM or BC record. Both kinds share one header writer and
 * differ in the type letters and the data behind the colour table: BM takes the stored pixels as
 * they are, BC a compressed stream. For BC the row delta is applied to a copy first and then
 * encoded, so the picture itself is not changed.
 */
#include "tools/imagerecord.h"

#include <algorithm>
#include <cstring>

#include "graphics/dibunit.h"
#include "tools/tx04writer.h"

namespace tools {
namespace {

constexpr std::uint32_t kHeadersBytes = 14 + 40;

// An 8-bit picture with ClrUsed 16 gets 64 bytes, so its data starts at 54 + 64 = 118.
std::size_t tableBytes(const RecordPicture& p) {
    switch (p.BitCount) {
    case 8: return p.ClrUsed == 0 ? 1024 : p.ClrUsed * 4u;
    case 32: return 12;
    default: return p.ClrUsed;
    }
}

void writeRecord(plat::ByteWriter& out, const RecordPicture& p, const char* type, std::span<const std::uint8_t> data) {
    const std::size_t table = tableBytes(p);
    const auto offBits = static_cast<std::uint32_t>(kHeadersBytes + table);
    out.text(type);
    out.u32(static_cast<std::uint32_t>(offBits + data.size()));
    // The position takes the four bytes that a plain bitmap file header reserves.
    out.i16(p.X);
    out.i16(p.Y);
    out.u32(offBits);

    out.u32(40);
    out.i32(p.Width);
    out.i32(p.Height);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(p.BitCount));
    out.u32(p.BitCount == 32 ? 3 : 0);  // BI_BITFIELDS for the masks, else BI_RGB
    // The size of the unpacked pixels, also in a BC record; only the file size above counts the
    // data actually written.
    out.u32(static_cast<std::uint32_t>(p.stride()) * static_cast<std::uint32_t>(p.Height));
    out.i32(0);
    out.i32(0);
    out.u32(p.ClrUsed);
    out.u32(0);

    // Colour bytes beyond the table's size are left out, so the data starts at offBits whatever
    // Colors holds.
    for (std::size_t i = 0; i < table; ++i) out.u8(i < p.Colors.size() ? p.Colors[i] : 0);
    out.bytes(data);
}

}  // namespace

RecordPicture RecordPicture::blank(int width, int height, int bitCount) {
    RecordPicture p;
    p.Width = width;
    p.Height = height;
    p.BitCount = bitCount;
    // stride() reads Width and BitCount, so both must be set before this.
    p.Pixels.assign(static_cast<std::size_t>(p.stride()) * static_cast<std::size_t>(height), 0);
    return p;
}

RecordPicture RecordPicture::fromUnit(const TDIBUnit& unit) {
    RecordPicture p = blank(unit.Width, unit.Height, unit.BytesPerPixel * 8);
    p.X = static_cast<std::int16_t>(unit.X);
    p.Y = static_cast<std::int16_t>(unit.Y);
    // Copies the block whole, so the unit's rows must have the same stride and order as this
    // picture. Without Bits the picture stays zeroed.
    if (unit.Bits != nullptr) std::memcpy(p.Pixels.data(), unit.Bits, p.Pixels.size());
    return p;
}

int RecordPicture::stride() const {
    const int rowBytes = Width * bytesPerPixel();
    // A 24-bit row of 5 pixels has 15 bytes and a stride of 16.
    return BitCount == 32 ? rowBytes : (rowBytes + 3) & ~3;
}

std::vector<std::uint8_t> applyRowDelta(const RecordPicture& p) {
    std::vector<std::uint8_t> out = p.Pixels;
    const int bpp = p.bytesPerPixel();
    if (bpp <= 1) return out;
    // Padding is not counted, so it keeps its bytes, as does the first pixel of a row. Blue values
    // 10, 12, 15 become 10, 2, 3; a negative difference wraps, so 5 after 10 gives 251.
    const std::size_t rowBytes = static_cast<std::size_t>(p.Width) * bpp;
    for (int y = 0; y < p.Height; ++y) {
        std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * p.stride();
        // Right to left, so each difference is taken from the original left neighbour.
        for (std::size_t i = rowBytes; i-- > static_cast<std::size_t>(bpp);)
            row[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
    }
    return out;
}

void writeBM(plat::ByteWriter& out, const RecordPicture& picture) { writeRecord(out, picture, "BM", picture.Pixels); }

void writeBC(plat::ByteWriter& out, const RecordPicture& picture) {
    const auto delta = applyRowDelta(picture);
    writeBCStream(out, picture, encodeTX04(delta, picture.stride(), picture.Height));
}

void writeBCStream(plat::ByteWriter& out, const RecordPicture& picture, std::span<const std::uint8_t> stream) {
    writeRecord(out, picture, "BC", stream);
}

std::vector<std::uint8_t> solidBM(int x, int y, int width, int height, std::array<std::uint8_t, 3> bgr, int bitCount,
                                  std::uint8_t alpha) {
    RecordPicture p = RecordPicture::blank(width, height, bitCount);
    p.X = static_cast<std::int16_t>(x);
    p.Y = static_cast<std::int16_t>(y);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            std::uint8_t* px = p.pixel(i, j);
            // Three bytes are copied per pixel, so bitCount must be 24 or 32.
            std::copy(bgr.begin(), bgr.end(), px);
            if (bitCount == 32) px[3] = alpha;
        }
    plat::ByteWriter out;
    writeBM(out, p);
    return out.take();
}

}  // namespace tools
