/*
 * Reads the tables at the front of a music file and leaves the sound streams unread. loadWsm takes
 * the fixed header first, works out from its two counts how many bytes the tables need, compares
 * that with the file's size, and hands exactly those bytes to parseWsm. parseWsm repeats the size
 * check on its own span, so it does not depend on loadWsm having run, and returns a finished
 * object or null.
 */
#include "sound/wsm.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/files.h"
#include "sound/results.h"

namespace ondari {
namespace {

// Copies a text field, keeping the terminator inside the field.
template <std::size_t N>
void readText(plat::ByteReader& in, char (&out)[N]) {
    const auto bytes = in.take(N);
    // A short take leaves the field as it was, so a freshly built record keeps its zeroed text.
    if (bytes.size() != N) return;
    std::memcpy(out, bytes.data(), N);
    out[N - 1] = '\0';
}

}  // namespace

bool readWsmCounts(std::span<const std::uint8_t> header, std::int32_t& trackCount, std::int32_t& waveCount) {
    if (header.size() < kWsmHeaderBytes) return false;
    // The stored words are unsigned; the cast turns 0xFFFFFFFF into -1, which wsmTablesBytes then
    // rejects.
    trackCount = static_cast<std::int32_t>(plat::loadU32(header.data() + 12));
    waveCount = static_cast<std::int32_t>(plat::loadU32(header.data() + 20));
    return true;
}

std::int64_t wsmTablesBytes(std::int32_t trackCount, std::int32_t waveCount) {
    if (trackCount < 0 || waveCount < 0) return -1;
    // The products are 64-bit so that large counts cannot overflow: 2 tracks and 3 waves need 64 +
    // 848 + 108 = 1020 bytes.
    return kWsmHeaderBytes + std::int64_t{trackCount} * kWsmTrackBytes + std::int64_t{waveCount} * kWsmWaveBytes;
}

std::shared_ptr<const WsmTables> parseWsm(std::span<const std::uint8_t> bytes) {
    std::int32_t trackCount = 0;
    std::int32_t waveCount = 0;
    if (!readWsmCounts(bytes, trackCount, waveCount)) return nullptr;
    const std::int64_t need = wsmTablesBytes(trackCount, waveCount);
    if (need < 0 || need > static_cast<std::int64_t>(bytes.size())) return nullptr;

    auto tables = std::make_shared<WsmTables>();
    plat::ByteReader in(bytes);
    in.read(tables->Header);
    tables->Tracks.resize(static_cast<std::size_t>(trackCount));
    for (auto& track : tables->Tracks) {
        // The reads and skips must add up to kWsmTrackBytes: 4 + 64 + 128 + 4 + 8 parts of 28 =
        // 424. All eight part slots are read, whatever PartCount says.
        in.skip(4);
        readText(in, track.Label);
        readText(in, track.Name);
        track.PartCount = in.i32();
        for (auto& part : track.Parts) {
            in.skip(4);
            part.Loops = in.i32();
            part.WaveIndex = in.i32();
            part.Offset = in.i32();
            part.Size = in.i32();
            in.skip(8);
        }
    }
    tables->Waves.resize(static_cast<std::size_t>(waveCount));
    for (auto& wave : tables->Waves) {
        wave.Offset = in.i32();
        wave.Size = in.i32();
        in.skip(28);
    }
    if (!in.ok()) return nullptr;
    for (const auto& track : tables->Tracks) {
        if (track.PartCount < 1 || track.PartCount > kWsmMaxParts) return nullptr;
        if (track.Parts[0].WaveIndex < 0 || track.Parts[0].WaveIndex >= waveCount) return nullptr;
    }
    return tables;
}

std::int32_t loadWsm(std::string_view path, std::shared_ptr<const WsmTables>& tables) {
    plat::File file = plat::File::openRead(path);
    if (!file) return srOpenFailed;
    std::vector<std::uint8_t> bytes(kWsmHeaderBytes);
    if (!file.readExact(bytes)) return srReadFailed;
    std::int32_t trackCount = 0;
    std::int32_t waveCount = 0;
    readWsmCounts(bytes, trackCount, waveCount);
    // The counts are checked against the file's length before anything is
    // allocated for them.
    const std::int64_t need = wsmTablesBytes(trackCount, waveCount);
    if (need < 0 || need > file.size()) return srReadFailed;
    bytes.resize(static_cast<std::size_t>(need));
    if (!file.readExact(std::span(bytes).subspan(kWsmHeaderBytes))) return srReadFailed;
    auto parsed = parseWsm(bytes);
    if (!parsed) return srReadFailed;
    // The caller's pointer changes only here, so a failed load keeps the tables it had.
    tables = std::move(parsed);
    return srOk;
}

}  // namespace ondari
