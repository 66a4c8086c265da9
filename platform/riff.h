// Walking the chunks of a RIFF file: headers of an id and a little-endian
// size, payloads padded to an even length.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace plat {

struct RiffChunk {
    char id[4];
    std::uint32_t size;     // the payload size as the header states it
    std::int64_t dataPos;   // absolute position of the payload
    std::int64_t end() const { return dataPos + size + (size & 1); }
    bool is(std::string_view name) const { return name.size() == 4 && name == std::string_view(id, 4); }
};

// The chunk header at pos; nullopt when fewer than 8 bytes can be read there.
std::optional<RiffChunk> readRiffChunk(File& file, std::int64_t pos);

// The first chunk called id among the chunks from begin up to limit (one
// level, no descent); nullopt when none starts before limit.
std::optional<RiffChunk> findRiffChunk(File& file, std::int64_t begin, std::int64_t limit, std::string_view id);

// The RIFF chunk at pos when its form type is form; its list of subchunks
// starts at dataPos + 4.
std::optional<RiffChunk> openRiffForm(File& file, std::int64_t pos, std::string_view form);

}  // namespace plat
