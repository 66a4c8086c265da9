// Builds MBF0 image packs in memory from finished picture records (BM/BC
// records as the record writer makes them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class MbfWriter {
public:
    // A base image comes first in the pack; its name record is written but unused.
    void setBase(std::span<const std::uint8_t> record, std::string_view name = "base");
    void add(std::string_view name, std::span<const std::uint8_t> record);
    // The header's PictureDataSize (the only field compared with the lazy
    // threshold); by default the total length of the records.
    void setPictureDataSize(std::uint32_t size) { pictureDataSize_ = size; }

    // Header, name table, then the base image and the pictures back to back.
    // Names longer than a record can hold (124 bytes) are cut.
    std::vector<std::uint8_t> build() const;

    // Where the name table starts in a built pack.
    static constexpr std::size_t kNameTableAt = 32;

private:
    struct Picture {
        std::string name;
        std::vector<std::uint8_t> record;
    };
    std::optional<Picture> base_;
    std::vector<Picture> pictures_;
    std::optional<std::uint32_t> pictureDataSize_;
};

}  // namespace tools
