// Builds ARCG archives in memory: entries are added under their relative
// paths ("SE\\A1_19288", "FlgTbl"), grouped into one directory record per
// distinct directory part in order of first use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class ArcWriter {
public:
    static constexpr std::uint32_t kVersion = 0x00010000;

    // Adds an entry. Entries whose directory parts differ only in case go to
    // separate directory records, and a name added twice gets two records, so
    // tests can build the duplicates a real index may hold. False when a name
    // is too long for its record.
    bool add(std::string_view path, std::span<const std::uint8_t> data);
    bool add(std::string_view path, std::string_view text);

    // Header version and magic, for archives a reader must refuse.
    void setVersion(std::uint32_t version) { version_ = version; }
    void setMagic(std::string_view magic) { magic_ = std::string(magic).substr(0, 4); }

    // The archive: header, entry data, then the index.
    std::vector<std::uint8_t> build() const;
    // Writes the archive to a real path; false when it cannot be written.
    bool save(const std::string& realPath) const;

private:
    struct Entry {
        std::string name;
        std::vector<std::uint8_t> data;
    };
    struct Directory {
        std::string name;
        std::vector<Entry> entries;
    };

    std::vector<Directory> dirs_;
    std::uint32_t version_ = kVersion;
    std::string magic_ = "ARCG";
};

}  // namespace tools
