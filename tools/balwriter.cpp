/*
 * Serialises animation tables, cell banks and BMP cells into byte vectors, and joins a table and a
 * bank into one file. The pieces are independent: cell images go into a bank, and the finished
 * table and bank are appended unchanged behind the file header. Offsets inside a bank count from
 * the bank's own start, so they hold wherever the bank is placed.
 */
#include "tools/balwriter.h"

#include <algorithm>
#include <string>

#include "graphics/tanmr.h"
#include "platform/bytes.h"

namespace tools {

namespace {

// Takes exactly width bytes whatever the name's length, which keeps the fields after it at fixed
// positions.
void nameField(plat::ByteWriter& out, std::string_view name, std::size_t width) {
    const std::string_view cut = name.substr(0, std::min(name.size(), width));
    out.text(cut);
    out.zeros(width - cut.size());
}

// The version becomes an ASCII digit, so 4 after "ANM" gives "ANM4"; it has to be a single digit,
// 0 to 9.
void versionMagic(plat::ByteWriter& out, std::string_view letters, int version) {
    out.text(letters);
    out.u8(static_cast<std::uint8_t>(0x30 + version));
}

// The 14-byte file header and 40-byte info header of a BMP cell.
void bitmapHeaders(plat::ByteWriter& out, int width, int height, int bits, std::size_t colorBytes,
                   std::size_t pixelBytes) {
    // Pixels follow the headers and colour data. An 8-bit cell of 5 x 2 has 1024 palette bytes and
    // 16 pixel bytes, so they start at 1078 and the file is 1094 bytes long.
    const std::size_t offBits = 14 + 40 + colorBytes;
    out.text("BM");
    out.u32(static_cast<std::uint32_t>(offBits + pixelBytes));
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(offBits));
    out.u32(40);
    out.i32(width);
    // A positive height marks the rows as bottom-up, which is why the cell writers emit the last
    // row first.
    out.i32(height);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bits));
    out.u32(bits == 32 ? 3 : 0);  // BI_BITFIELDS for the masked 32-bit cells
    out.u32(static_cast<std::uint32_t>(pixelBytes));
    out.i32(0);
    out.i32(0);
    // For 32 bits this holds the byte length of the masks, 12. For 8 bits it is 0, which in a BMP
    // means the full 256 colours.
    out.u32(bits == 32 ? static_cast<std::uint32_t>(colorBytes) : 0);
    out.u32(0);
}

}  // namespace

std::vector<std::uint8_t> writeAnmTable(int version, std::span<const TAnmGroupRec> groups,
                                        std::span<const TAnmSeqRec> sequences) {
    plat::ByteWriter out;
    versionMagic(out, "ANM", version);
    // The sequence count comes before the group count, although the group records are written
    // first.
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(sequences.size()));
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(groups.size()));
    for (const auto& g : groups) {
        out.u16(0);
        out.u16(static_cast<std::uint16_t>(g.Parts.size()));
        // Only the group name changes width with the version; sequence names take 28 bytes in all
        // of them.
        nameField(out, g.Name, version >= 4 ? 28 : 12);
        for (const auto& p : g.Parts) {
            // Cell 5 is stored as 0x0500 before version 2 and as 5 from then on.
            out.u16(version < 2 ? static_cast<std::uint16_t>(p.Cell << 8) : p.Cell);
            out.u16(p.Reserved);
            out.i16(p.DX);
            out.i16(p.DY);
        }
    }
    for (const auto& s : sequences) {
        out.u16(0);
        out.u16(static_cast<std::uint16_t>(s.Frames.size()));
        nameField(out, s.Name, 28);
        for (const auto& f : s.Frames) {
            if (version >= 3) {
                out.u16(f.Op);
                out.u16(f.Arg);
                out.u16(f.Wait);
                for (auto v : f.Values) out.u16(v);
                for (auto v : f.Reserved) out.u16(v);
            } else {
                out.u8(static_cast<std::uint8_t>(f.Op));
                out.u8(static_cast<std::uint8_t>(f.Arg));
                out.u16(f.Wait);
                for (auto v : f.Values) out.u16(v);
                // The older frame layout has no place for the Reserved values; six zero bytes
                // stand there instead.
                out.zeros(6);
            }
        }
    }
    return out.take();
}

std::vector<std::uint8_t> writeDbBank(int version, std::span<const DbCell> cells) {
    const std::size_t entryBytes = dbEntryBytes(version);
    // The table has one entry more than there are cells, for the end marker. Two cells in version
    // 1 give 16 + 3 * 32 = 112, where the first image starts.
    const std::size_t tableEnd = 16 + (cells.size() + 1) * entryBytes;

    plat::ByteWriter out;
    versionMagic(out, "DB0", version);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(cells.size()));
    out.u32(0);
    std::size_t offset = tableEnd;
    // Writes 16 bytes, or 32 with the zero tail. A null cell gives the end marker, in which only
    // the offset can be nonzero.
    auto entry = [&](const DbCell* cell, std::size_t at) {
        out.i16(cell ? cell->X : 0);
        out.i16(cell ? cell->Y : 0);
        out.u16(cell && !cell->Image.empty() ? 1 : 0);
        out.u32(0);
        out.u16(cell ? cell->Flags : 0);
        out.u32(static_cast<std::uint32_t>(at));
        if (entryBytes == 32) out.zeros(16);
    };
    for (const auto& cell : cells) {
        // A cell without an image gets offset 0 and moves nothing. Images of 100 and 50 bytes
        // behind a table ending at 112 get offsets 112 and 212, and the end marker 262.
        entry(&cell, cell.Image.empty() ? 0 : offset);
        offset += cell.Image.size();
    }
    entry(nullptr, offset);  // the end marker
    // Images must follow in table order without gaps, because the offsets were summed that way.
    for (const auto& cell : cells) out.bytes(cell.Image);
    return out.take();
}

std::vector<std::uint8_t> cellImage8(int width, int height, std::span<const std::uint8_t> palette,
                                     std::span<const std::uint8_t> indices) {
    // BMP rows are filled to a multiple of 4 bytes: width 5 gives a stride of 8, so 3 zero bytes
    // end each row.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t {3};
    plat::ByteWriter out;
    bitmapHeaders(out, width, height, 8, 1024, stride * static_cast<std::size_t>(height));
    const std::size_t paletteBytes = std::min<std::size_t>(palette.size(), 1024);
    out.bytes(palette.first(paletteBytes));
    out.zeros(1024 - paletteBytes);
    // The indices come without padding and must hold width x height bytes, as subspan does not
    // check its range.
    for (int y = height - 1; y >= 0; --y) {
        out.bytes(indices.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                                  static_cast<std::size_t>(width)));
        out.zeros(stride - static_cast<std::size_t>(width));
    }
    return out.take();
}

std::vector<std::uint8_t> cellImage32(int width, int height, std::span<const std::uint8_t> pixels) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    plat::ByteWriter out;
    bitmapHeaders(out, width, height, 32, 12, stride * static_cast<std::size_t>(height));
    // Red, green and blue masks. Stored little-endian, they match pixels whose bytes run blue,
    // green, red, alpha.
    out.u32(0xFF0000);
    out.u32(0xFF00);
    out.u32(0xFF);
    for (int y = height - 1; y >= 0; --y) out.bytes(pixels.subspan(static_cast<std::size_t>(y) * stride, stride));
    return out.take();
}

std::vector<std::uint8_t> writeBal(std::span<const std::uint8_t> table, std::span<const std::uint8_t> bank) {
    plat::ByteWriter out;
    out.text("BAL0");
    out.u32(0);
    out.u32(32);
    out.u32(0);
    // The bank starts right behind the table, so this offset is the header's 32 bytes plus the
    // table's size.
    out.u32(static_cast<std::uint32_t>(32 + table.size()));
    out.zeros(12);
    out.bytes(table);
    out.bytes(bank);
    return out.take();
}

std::vector<std::uint8_t> writeLoopingCell(std::string_view name, const DbCell& cell, int shows, std::uint16_t wait) {
    TAnmFrameRec show;
    show.Op = static_cast<std::uint16_t>(TAnmOp::ShowCell);
    show.Wait = wait;
    TAnmFrameRec jump;
    jump.Op = static_cast<std::uint16_t>(TAnmOp::Jump);
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size. With shows 3 the sequence has four frames, the jump last; with 0 it has the jump
    // alone.
    TAnmSeqRec sequence {std::string(name),
                         std::vector<TAnmFrameRec>(static_cast<std::size_t>(std::max(shows, 0)), show)};
    sequence.Frames.push_back(jump);
    const std::vector<TAnmSeqRec> sequences {sequence};
    const std::vector<DbCell> cells {cell};
    return writeBal(writeAnmTable(4, {}, sequences), writeDbBank(1, cells));
}

}  // namespace tools
