/*
 * Collects named entries in memory, grouped by directory, and lays them out as one archive. Adding
 * only copies names and bytes; every offset is worked out when the archive is built. The layout is
 * a 32-byte header, the entry data, then an index whose position and size are patched into the
 * header last.
 */
#include "tools/arcwriter.h"

#include <algorithm>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/text.h"

namespace tools {
namespace {

// A record's L byte covers itself and the name with its NUL.
constexpr std::size_t kMaxRecordName = 253;

// The length byte is the name plus 2, for itself and the NUL, so "SE" gives 4. The two numbers
// mean table offset and entry count for a directory, data offset and size for a file.
void writeRecord(plat::ByteWriter& out, std::string_view name, std::uint32_t first, std::uint32_t second) {
    out.u8(static_cast<std::uint8_t>(name.size() + 2));
    out.cstr(name);
    out.u32(first);
    out.u32(second);
}

// Must match what writeRecord emits, since the table offsets are summed from it: "SE" takes 2 + 2
// + 8 = 12 bytes.
std::size_t recordBytes(std::string_view name) { return name.size() + 2 + 8; }

}  // namespace

bool ArcWriter::add(std::string_view path, std::span<const std::uint8_t> data) {
    const std::size_t cut = plat::lastSeparator(path, "\\:");
    std::string dirName;
    std::string fileName(path);
    if (cut != std::string_view::npos) {
        dirName = std::string(path.substr(0, cut + 1));
        fileName = std::string(path.substr(cut + 1));
        // A backslash is dropped from the directory name but a colon stays part of it.
        if (!dirName.empty() && dirName.back() == '\\') dirName.pop_back();
    }
    // Checked before the directory list is touched, so a refused entry leaves no empty directory
    // behind.
    if (dirName.size() > kMaxRecordName || fileName.size() > kMaxRecordName) return false;
    auto dir = std::find_if(dirs_.begin(), dirs_.end(), [&](const Directory& d) { return d.name == dirName; });
    if (dir == dirs_.end()) dir = dirs_.insert(dirs_.end(), Directory {dirName, {}});
    dir->entries.push_back(Entry {fileName, std::vector<std::uint8_t>(data.begin(), data.end())});
    return true;
}

bool ArcWriter::add(std::string_view path, std::string_view text) {
    return add(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> ArcWriter::build() const {
    plat::ByteWriter out;
    out.text(magic_);
    out.zeros(4 - magic_.size());
    out.u32(version_);
    const std::size_t indexFields = out.size();
    out.zeros(8);
    out.u16(static_cast<std::uint16_t>(dirs_.size()));
    out.zeros(14);

    std::vector<std::vector<std::uint32_t>> offsets;
    for (const auto& dir : dirs_) {
        auto& list = offsets.emplace_back();
        for (const auto& entry : dir.entries) {
            list.push_back(static_cast<std::uint32_t>(out.size()));
            out.bytes(entry.data);
        }
    }

    // The index: every directory record, then each directory's file table.
    const auto indexOffset = static_cast<std::uint32_t>(out.size());
    // File tables start after all directory records. With the index at 37 and a single directory
    // "SE", its table is at 37 + 12 = 49.
    std::size_t tableAt = indexOffset;
    for (const auto& dir : dirs_) tableAt += recordBytes(dir.name);
    for (const auto& dir : dirs_) {
        writeRecord(out, dir.name, static_cast<std::uint32_t>(tableAt), static_cast<std::uint32_t>(dir.entries.size()));
        for (const auto& entry : dir.entries) tableAt += recordBytes(entry.name);
    }
    // The same directory and entry order as in the sums above, or the table offsets would point at
    // the wrong records.
    for (std::size_t d = 0; d < dirs_.size(); ++d)
        for (std::size_t e = 0; e < dirs_[d].entries.size(); ++e) {
            const auto& entry = dirs_[d].entries[e];
            writeRecord(out, entry.name, offsets[d][e], static_cast<std::uint32_t>(entry.data.size()));
        }
    out.patchU32(indexFields, indexOffset);
    out.patchU32(indexFields + 4, static_cast<std::uint32_t>(out.size() - indexOffset));
    return out.take();
}

bool ArcWriter::save(const std::string& realPath) const {
    const auto bytes = build();
    plat::File file = plat::File::createReal(realPath);
    return file.valid() && file.write(bytes);
}

}  // namespace tools
