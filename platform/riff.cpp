/*
 * Reads chunk headers at absolute file positions and steps from one to the next. Both searches go
 * through readRiffChunk, which leaves the file just behind the 8-byte header, so openRiffForm can
 * read the form type straight on.
 */
#include "platform/riff.h"

#include <cstring>

#include "platform/bytes.h"

namespace plat {

std::optional<RiffChunk> readRiffChunk(File& file, std::int64_t pos) {
    std::uint8_t header[8];
    if (pos < 0 || file.seek(pos) != pos || !file.readExact(header)) return std::nullopt;
    RiffChunk chunk{};
    std::memcpy(chunk.id, header, 4);
    chunk.size = loadU32(header + 4);
    chunk.dataPos = pos + 8;
    return chunk;
}

std::optional<RiffChunk> findRiffChunk(File& file, std::int64_t begin, std::int64_t limit, std::string_view id) {
    std::int64_t pos = begin;
    while (pos + 8 <= limit) {
        const auto chunk = readRiffChunk(file, pos);
        if (!chunk) return std::nullopt;
        if (chunk->is(id)) return chunk;
        // end() counts the pad byte: a header at 12 with size 5 puts the payload at 20 and the
        // next header at 26.
        pos = chunk->end();
    }
    return std::nullopt;
}

std::optional<RiffChunk> openRiffForm(File& file, std::int64_t pos, std::string_view form) {
    auto chunk = readRiffChunk(file, pos);
    if (!chunk || !chunk->is("RIFF") || chunk->size < 4) return std::nullopt;
    char type[4];
    if (file.read(type, 4) != 4 || std::string_view(type, 4) != form) return std::nullopt;
    return chunk;
}

}  // namespace plat
