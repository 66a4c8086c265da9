// The cell bank of an animation file: an entry table and one image block with
// a BMP file per present cell. Every cell is checked against the bytes of the
// block once, at load; a cell that does not fit has no image.
#include <algorithm>
#include <climits>

#include "graphics/bal.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kFileHeaderBytes = 14;
// No bank comes near this; a damaged end marker inside a large archive must
// not make the loader take the archive's size in memory.
constexpr std::uint64_t kMaxImageBlock = std::uint64_t {256} << 20;

TDblEntryRec readEntry(plat::ByteReader& in) {
    TDblEntryRec e;
    e.X = in.i16();
    e.Y = in.i16();
    e.Present = in.u16();
    in.skip(4);
    e.Flags = in.u16();
    e.Offset = in.u32();
    return e;
}


}  // namespace

TDBL::Cell TDBL::locateCell(const TDblEntryRec& entry, std::span<const std::uint8_t> block) {
    Cell cell;
    if (entry.Present == 0) return cell;
    const std::uint64_t size = block.size();
    const std::uint64_t infoAt = std::uint64_t {entry.Offset} + kFileHeaderBytes;
    if (infoAt + TBitmapInfoHeader::kBytes > size) return cell;
    plat::ByteReader in(block.subspan(static_cast<std::size_t>(infoAt), TBitmapInfoHeader::kBytes));
    cell.Info = TBitmapInfoHeader::Read(in);
    const TBitmapInfoHeader& h = cell.Info;
    if (h.biSize < TBitmapInfoHeader::kBytes || h.biWidth <= 0 || h.biHeight <= 0) return cell;

    // The pixels follow the colour table: 256 entries for 8 bits, biClrUsed
    // bytes of masks for 32 bits. Cells of other depths are never drawn.
    std::uint64_t colors = 0;
    std::uint64_t stride = 0;
    if (h.biBitCount == 8) {
        colors = 1024;
        stride = (std::uint64_t(h.biWidth) + 3) & ~std::uint64_t {3};
    } else if (h.biBitCount == 32) {
        colors = h.biClrUsed;
        stride = std::uint64_t(h.biWidth) * 4;
    } else {
        // Not drawn, but its rectangle still counts for hit tests.
        cell.HasInfo = true;
        return cell;
    }
    const std::uint64_t colorsAt = infoAt + h.biSize;
    const std::uint64_t bitsAt = colorsAt + colors;
    if (bitsAt > size || stride > size || stride > INT_MAX) return cell;
    if (std::uint64_t(h.biHeight) > (size - bitsAt) / stride) return cell;

    cell.HasInfo = true;
    cell.Valid = true;
    cell.ColorsAt = static_cast<std::size_t>(colorsAt);
    cell.ColorsSize = static_cast<std::size_t>(colors);
    cell.BitsAt = static_cast<std::size_t>(bitsAt);
    cell.BitsSize = static_cast<std::size_t>(stride * std::uint64_t(h.biHeight));
    cell.Stride = static_cast<int>(stride);
    return cell;
}

bool TDBL::Load(plat::File& handle) {
    std::array<std::uint8_t, kHeaderBytes> header {};
    if (!handle.readExact(header)) return false;
    plat::ByteReader in(header);
    if (!in.match("DB0")) return false;
    const int version = static_cast<int>(in.u8()) - 0x30;
    in.skip(4);
    const std::uint32_t count = in.u32();
    if (count > static_cast<std::uint32_t>(kMaxCells)) return false;

    // The entries and the end marker after them; the oldest version stores
    // only the first half of each entry.
    const std::size_t entryBytes = version == 0 ? 16 : 32;
    std::vector<std::uint8_t> table((count + 1) * entryBytes);
    if (!handle.readExact(table)) return false;
    plat::ByteReader entries(table);
    std::vector<TDblEntryRec> parsed;
    parsed.reserve(count + 1);
    for (std::uint32_t i = 0; i <= count; ++i) {
        entries.seek(i * entryBytes);
        parsed.push_back(readEntry(entries));
    }

    // The image block runs from the end of the table to the end marker's
    // offset; only the bytes the file really holds are kept.
    const std::uint32_t tableEnd = static_cast<std::uint32_t>(kHeaderBytes + table.size());
    const std::uint32_t end = parsed.back().Offset;
    std::uint64_t length = end > tableEnd ? end - tableEnd : 0;
    const std::int64_t here = handle.tell();
    const std::int64_t fileSize = handle.size();
    if (here >= 0 && fileSize >= here) length = std::min<std::uint64_t>(length, std::uint64_t(fileSize - here));
    length = std::min<std::uint64_t>(length, kMaxImageBlock);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
    const std::int64_t got = block.empty() ? 0 : handle.read(block);
    block.resize(got > 0 ? static_cast<std::size_t>(got) : 0);

    for (auto& e : parsed) e.Offset -= tableEnd;  // now counted from the image block
    std::vector<Cell> cells;
    cells.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) cells.push_back(locateCell(parsed[i], block));

    Version = version;
    Count = static_cast<int>(count);
    Entries = std::move(parsed);
    Cells = std::move(cells);
    Block = std::move(block);
    Empty = false;
    return true;
}

const TDblEntryRec* TDBL::GetEntry(int i) const {
    if (Empty || i < 0 || i >= Count) return nullptr;
    return &Entries[static_cast<std::size_t>(i)];
}

const TDBL::Cell* TDBL::validCell(int i) const {
    if (GetEntry(i) == nullptr) return nullptr;
    const Cell& cell = Cells[static_cast<std::size_t>(i)];
    return cell.Valid ? &cell : nullptr;
}

const TBitmapInfoHeader* TDBL::GetInfo(int i) const {
    if (GetEntry(i) == nullptr) return nullptr;
    const Cell& cell = Cells[static_cast<std::size_t>(i)];
    return cell.HasInfo ? &cell.Info : nullptr;
}

TDblImage TDBL::GetBits(int i) const {
    const Cell* cell = validCell(i);
    if (!cell) return {};
    return {&cell->Info, std::span<const std::uint8_t>(Block).subspan(cell->BitsAt, cell->BitsSize)};
}

TDblImage TDBL::GetColorTable(int i) const {
    const Cell* cell = validCell(i);
    if (!cell) return {};
    return {&cell->Info, std::span<const std::uint8_t>(Block).subspan(cell->ColorsAt, cell->ColorsSize)};
}

int TDBL::Stride(int i) const {
    const Cell* cell = validCell(i);
    return cell ? cell->Stride : 0;
}
