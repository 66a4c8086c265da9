#include "graphics/tmbf.h"

#include <algorithm>
#include <optional>

#include "platform/bytes.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kRecordHeaderBytes = 14;  // the bitmap file header of a picture record
constexpr std::uint32_t kHasBase = 1;
constexpr std::size_t kMaxNameRecord = 127;

struct PackHeader {
    std::int32_t ImageCount = 0;
    std::uint32_t NameTableEnd = 0;
    std::uint32_t PackFlags = 0;
    std::uint32_t PictureDataSize = 0;
};

std::optional<PackHeader> readHeader(plat::File& handle) {
    std::array<std::uint8_t, kHeaderBytes> bytes {};
    if (!handle.readExact(bytes)) return std::nullopt;
    plat::ByteReader in(bytes);
    if (!in.match("MBF0")) return std::nullopt;
    PackHeader h;
    h.ImageCount = in.i32();
    h.NameTableEnd = in.u32();
    h.PackFlags = in.u32();
    h.PictureDataSize = in.u32();
    return h;
}

// Reads the name table and takes the first count names from it, leaving the
// handle at the table's end. Each record is its length byte (counting itself,
// at most 127), a reserved byte and a NUL-terminated name. A record that
// cannot move the walk forward or that runs past the table makes the table
// unusable, as does a table that runs past the file.
std::optional<std::vector<std::string>> readNames(plat::File& handle, std::uint32_t tableEnd, std::size_t count) {
    if (tableEnd < kHeaderBytes) return std::nullopt;
    const std::uint64_t length = tableEnd - kHeaderBytes;
    const std::int64_t here = handle.tell();
    const std::int64_t size = handle.size();
    if (here < 0 || size < here || std::uint64_t(size - here) < length) return std::nullopt;
    // Only the bytes that count records can fill are read.
    const std::uint64_t needed = std::min<std::uint64_t>(length, std::uint64_t {count} * kMaxNameRecord);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(needed));
    if (!handle.readExact(table) || handle.seek(here + static_cast<std::int64_t>(length)) < 0) return std::nullopt;

    std::vector<std::string> names;
    std::size_t at = 0;
    while (names.size() < count) {
        if (at >= table.size()) return std::nullopt;
        const int recordLength = static_cast<std::int8_t>(table[at]);
        if (recordLength <= 1 || at + static_cast<std::size_t>(recordLength) > table.size()) return std::nullopt;
        const std::size_t nameAt = at + 2;
        std::size_t end = nameAt;
        while (end < at + static_cast<std::size_t>(recordLength) && table[end] != 0) ++end;
        names.emplace_back(reinterpret_cast<const char*>(table.data() + nameAt), end - nameAt);
        at += static_cast<std::size_t>(recordLength);
    }
    return names;
}

// Moves past one picture record without reading its pixels; false when the
// record's header is missing or its length would not move past the header.
bool skipRecord(plat::File& handle, std::int64_t start) {
    std::array<std::uint8_t, kRecordHeaderBytes> bytes {};
    if (!handle.readExact(bytes)) return false;
    const std::uint32_t recordSize = plat::loadU32(bytes.data() + 2);
    if (recordSize < kRecordHeaderBytes) return false;
    return handle.seek(start + recordSize) >= 0;
}

}  // namespace

void TMBF::clear() {
    Units.clear();
    Base.reset();
    Order.fill(-1);
    CachedCount = 0;
    Lazy = false;
}

void TMBF::Load(std::string fileName, plat::File& handle, Loading loading) {
    FileName = std::move(fileName);
    LoadFromHandle(handle, loading);
}

void TMBF::LoadFromHandle(plat::File& handle, Loading loading) {
    clear();
    const std::optional<PackHeader> header = readHeader(handle);
    if (!header) {
        handle.close();
        return;
    }
    const bool hasBase = (header->PackFlags & kHasBase) != 0;
    const std::size_t pictureCount = header->ImageCount > 0 ? static_cast<std::size_t>(header->ImageCount) : 0;
    const auto names = readNames(handle, header->NameTableEnd, pictureCount + (hasBase ? 1 : 0));
    if (!names) {
        handle.close();
        return;
    }
    Lazy = loading == Loading::ByThreshold && header->PictureDataSize >= LazyThreshold;

    // The base image is read at once in both modes; its name record is not used.
    std::size_t nextName = 0;
    if (hasBase) {
        Base = std::make_unique<TDIBUnit>();
        Base->Load(handle);
        ++nextName;
    }

    Units.reserve(pictureCount);
    bool located = true;
    for (std::size_t j = 0; j < pictureCount; ++j) {
        tagUNITCASH entry;
        entry.Index = static_cast<int>(j);
        entry.Name = (*names)[nextName++];
        const std::int64_t start = handle.tell();
        if (Lazy) {
            // Once one record cannot be passed over, the ones after it cannot be found.
            if (located) {
                entry.FileOffset = start;
                located = start >= 0 && skipRecord(handle, start);
            }
        } else {
            entry.FileOffset = start;
            entry.Image = std::make_unique<TDIBUnit>();
            entry.Image->Load(handle);
            entry.Image->Name = entry.Name;
        }
        Units.push_back(std::move(entry));
    }
    handle.close();
    CachedCount = 0;
}

TDIBUnit* TMBF::Unit(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return GetUnit(index, Units[static_cast<std::size_t>(index)]);
}

TDIBUnit* TMBF::UnitByName(std::string_view name) {
    for (auto& entry : Units) {
        if (entry.Name == name) return GetUnit(entry.Index, entry);
    }
    return nullptr;
}

std::unique_ptr<TDIBUnit> TMBF::loadLazyPicture(const tagUNITCASH& entry) const {
    auto unit = std::make_unique<TDIBUnit>();
    if (entry.FileOffset >= 0) {
        plat::File file = plat::File::openRead(FileName);
        if (file && file.seek(entry.FileOffset) == entry.FileOffset) unit->Load(file);
    }
    unit->Name = entry.Name;
    return unit;
}

TDIBUnit* TMBF::GetUnit(int index, tagUNITCASH& entry) {
    if (!Lazy) return entry.Image.get();
    if (entry.Image) {
        // The slot hit last moves to the front.
        for (int k = 0; k < kCacheSlots; ++k) {
            if (Order[static_cast<std::size_t>(k)] == index) {
                std::swap(Order[0], Order[static_cast<std::size_t>(k)]);
                break;
            }
        }
        return entry.Image.get();
    }

    entry.Image = loadLazyPicture(entry);
    if (CachedCount == kCacheSlots) {
        // All slots are taken: the picture in the last slot makes room.
        const int evicted = Order[kCacheSlots - 1];
        if (evicted >= 0 && evicted < Count()) Units[static_cast<std::size_t>(evicted)].Image.reset();
        Order[kCacheSlots - 1] = index;
    } else {
        Order[static_cast<std::size_t>(CachedCount++)] = index;
    }
    return entry.Image.get();
}
