// The WSM music file: a 64-byte header, the track table and the wave table,
// then the tracks' sound streams at absolute offsets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace ondari {

inline constexpr int kWsmHeaderBytes = 64;
inline constexpr int kWsmTrackBytes = 424;
inline constexpr int kWsmWaveBytes = 36;
inline constexpr int kWsmMaxParts = 8;

struct TWSMPartRec {
    std::int32_t Loops = 0;      // play count; 99 or more plays forever
    std::int32_t WaveIndex = 0;  // part 0: index into the wave table
    std::int32_t Offset = 0;     // parts 1..7: absolute offset of the stream
    std::int32_t Size = 0;       // parts 1..7 (Ogg Vorbis): size of the stream
};

struct TWSMTrackRec {
    char Label[64] = {};   // always NUL-terminated
    char Name[128] = {};   // always NUL-terminated
    std::int32_t PartCount = 0;
    TWSMPartRec Parts[kWsmMaxParts];
};

struct TWSMWaveRec {
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
};

struct WsmTables {
    std::array<std::uint8_t, kWsmHeaderBytes> Header{};
    std::vector<TWSMTrackRec> Tracks;
    std::vector<TWSMWaveRec> Waves;
};

// The header's counts; false when fewer than 64 bytes are given.
bool readWsmCounts(std::span<const std::uint8_t> header, std::int32_t& trackCount, std::int32_t& waveCount);

// Bytes that the header and both tables take for these counts; -1 for a negative count.
std::int64_t wsmTablesBytes(std::int32_t trackCount, std::int32_t waveCount);

// Parses the header and both tables from the file's first bytes. Null when
// the bytes do not hold both tables, or a track has no parts, more than
// eight, or a first part whose wave lies outside the wave table.
std::shared_ptr<const WsmTables> parseWsm(std::span<const std::uint8_t> bytes);

// Reads a music file's tables; result 0, srOpenFailed or srReadFailed.
std::int32_t loadWsm(std::string_view path, std::shared_ptr<const WsmTables>& tables);

}  // namespace ondari
