#include "graphics/arcload.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// "ファイルが見つかりません:"
constexpr std::string_view kNotFound =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1:";
// "ファイルが開けません:"
constexpr std::string_view kCannotOpen =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1:";

constexpr std::uint32_t kVersion = 0x00010000;
constexpr std::size_t kMaxNameBytes = 127;

void tell(bool showMessages, std::string_view text, std::string_view path) {
    if (!showMessages) return;
    std::string message(text);
    message += path;
    plat::dialogs().showMessage(message);
}

// Takes the fields in stored order: 4 + 4 + 4 + 4 + 2 + 14 bytes make up the 32 of kBytes.
TArcHeader parseHeader(std::span<const std::uint8_t> bytes) {
    plat::ByteReader in(bytes);
    TArcHeader h;
    for (auto& c : h.Magic) c = static_cast<char>(in.u8());
    h.Version = in.u32();
    h.IndexOffset = in.u32();
    h.IndexSize = in.u32();
    h.DirCount = in.u16();
    for (auto& b : h.Reserved) b = in.u8();
    return h;
}

}  // namespace

// The length byte L counts itself plus the name field, and the two numbers follow. With L = 8 the
// name field takes bytes 1 to 7, the numbers start at bytes 8 and 12, and the next record at byte
// 16.
bool TArcLoad::readRecord(std::size_t& at, Record& out) const {
    plat::ByteReader in(Index);
    if (!in.seek(at)) return false;
    const std::uint8_t length = in.u8();
    // The name field runs from the byte after L up to the numbers at L.
    const std::size_t fieldBytes = length > 0 ? length - 1u : 0u;
    const auto field = in.take(fieldBytes);
    if (!in.seek(at + length)) return false;
    out.first = in.u32();
    out.second = in.u32();
    // Tested before the name is set and at is moved, so a record cut short leaves at where it was.
    if (!in.ok()) return false;
    const auto* text = reinterpret_cast<const char*>(field.data());
    const auto* nul = static_cast<const char*>(std::memchr(text, 0, field.size()));
    out.name = std::string_view(text, nul ? static_cast<std::size_t>(nul - text) : field.size());
    at += static_cast<std::size_t>(length) + 8;
    return true;
}

bool TArcLoad::Open(const std::string& path) {
    if (!plat::fileExists(path)) return false;
    FileName = path;
    ArchiveMode = true;
    Handle.close();
    archive_.close();
    Index.clear();
    directories_.clear();
    fileTables_.clear();
    hasIndex_ = false;
    archiveSize_ = 0;

    plat::File file = plat::File::openRead(path);
    if (!file.valid()) return false;
    FileDate = file.dosDateTime();
    std::array<std::uint8_t, TArcHeader::kBytes> raw {};
    if (!file.readExact(raw)) return false;
    Header = parseHeader(raw);
    if (std::memcmp(Header.Magic.data(), "ARCG", 4) != 0 || Header.Version != kVersion) return false;

    // The index must lie whole inside the file.
    const std::int64_t size = file.size();
    if (size < 0 || std::int64_t {Header.IndexOffset} + Header.IndexSize > size) return false;
    std::vector<std::uint8_t> index(Header.IndexSize);
    if (file.seek(Header.IndexOffset) != Header.IndexOffset || !file.readExact(index)) return false;
    Index = std::move(index);
    hasIndex_ = true;
    archiveSize_ = size;
    archive_ = std::move(file);
    indexDirectories();
    return true;
}

// Directories: the first of each folded name. A damaged record ends the table.
void TArcLoad::indexDirectories() {
    Record dir;
    std::size_t at = 0;
    for (unsigned i = 0; i < Header.DirCount && readRecord(at, dir); ++i)
        directories_.emplace(plat::foldBytesUpper(dir.name), dir);
}

const TArcLoad::FileTable& TArcLoad::filesOf(const Record& dir) {
    const std::uint64_t key = std::uint64_t {dir.first} << 32 | dir.second;
    auto [it, made] = fileTables_.try_emplace(key);
    if (!made) return it->second;
    // The file table lies inside the index; its offset is absolute in the file.
    FileTable& table = it->second;
    std::size_t at = dir.first - Header.IndexOffset;
    Record file;
    for (std::uint32_t i = 0; i < dir.second && readRecord(at, file); ++i) {
        table.byName.try_emplace(plat::foldBytesUpper(file.name), FileSlot {table.readable, file});
        ++table.readable;
    }
    return table;
}

// The first file record of the first directory that match the names; sets
// FileIndex once the directory is found.
bool TArcLoad::findRecord(std::string_view dirName, std::string_view fileName, Record& file) {
    const auto dir = directories_.find(plat::foldBytesUpper(dirName));
    if (dir == directories_.end() || dir->second.first < Header.IndexOffset) return false;
    const FileTable& table = filesOf(dir->second);
    const auto found = table.byName.find(plat::foldBytesUpper(fileName));
    if (found == table.byName.end()) {
        FileIndex = table.readable;
        return false;
    }
    FileIndex = found->second.ordinal;
    file = found->second.record;
    return true;
}

bool TArcLoad::Find(std::string_view path, bool showMessages) {
    const std::size_t cut = plat::lastSeparator(path, "\\:");
    std::string_view dirName;
    std::string_view fileName = path;
    if (cut != std::string_view::npos) {
        dirName = path.substr(0, cut + 1);
        fileName = path.substr(cut + 1);
        if (dirName.ends_with('\\')) dirName.remove_suffix(1);
    }
    Record file;
    // An entry whose bytes run past the end of the archive is damaged.
    if (!hasIndex_ || dirName.size() > kMaxNameBytes || fileName.size() > kMaxNameBytes ||
        !findRecord(dirName, fileName, file) || std::int64_t {file.first} + file.second > archiveSize_) {
        tell(showMessages, kNotFound, path);
        return false;
    }

    EntryOffset = static_cast<int>(file.first);
    EntrySize = static_cast<int>(file.second);
    // The entry's own descriptor: loaders read and close it. The reader
    // never moves the archive's, so sharing the position is safe.
    Handle = archive_.duplicate();
    if (!Handle.valid()) {
        tell(showMessages, kCannotOpen, path);
        return false;
    }
    Handle.seek(file.first);
    return true;
}

bool TArcLoad::OpenFile(std::string_view path) { return Find(path, true); }

// Goes through the full lookup, so a hit also leaves Handle open at the entry and replaces
// EntryOffset and EntrySize.
int TArcLoad::FindIndex(std::string_view path) { return Find(path, false) ? FileIndex : -1; }

// Continues from the handle's position and does not stop at EntrySize; a caller that wants just
// the entry has to limit count itself.
int TArcLoad::Read(void* buffer, int count) {
    if (!Handle.valid() || count <= 0) return 0;
    return static_cast<int>(Handle.read(buffer, static_cast<std::size_t>(count)));
}

// Keeps EntrySize and EntryOffset, which Detach clears as well.
void TArcLoad::Close() { Handle.close(); }

void TArcLoad::Detach() {
    EntrySize = 0;
    EntryOffset = 0;
    // Loaders close the handle they consume; one that did not must not leak it.
    Handle.close();
}
