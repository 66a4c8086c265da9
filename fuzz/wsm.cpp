// The WSM music loader over arbitrary file contents, or over a well-formed
// music file damaged by the input; the loaded tracks are then read part by
// part as the music channel reads them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "sound/results.h"
#include "sound/source.h"
#include "sound/wsm.h"
#include "tools/soundwriters.h"

namespace {

// Sizes and indexes are drawn from the input, but within limits that keep the file consistent: at
// least one stream, one track and one part per track, and no part naming a stream that was not
// written.
std::vector<std::uint8_t> wellFormedWsm(FuzzedDataProvider& in) {
    std::vector<std::vector<std::uint8_t>> streams;
    const int streamCount = in.ConsumeIntegralInRange(1, 3);
    // Each stream gets its own length: 0.01 s for the first, 0.02 s for the second, 0.03 s for the
    // third.
    for (int i = 0; i < streamCount; ++i)
        streams.push_back(tools::writeWavePcm(1, 8000, 8, tools::sineTone(1, 8000, 0.01 * (i + 1), 440)));
    std::vector<tools::WsmTrackDef> tracks(static_cast<std::size_t>(in.ConsumeIntegralInRange(1, 3)));
    for (auto& track : tracks) {
        track.label = "label";
        track.name = "name";
        const int parts = in.ConsumeIntegralInRange(1, 8);
        for (int p = 0; p < parts; ++p)
            track.parts.push_back({in.ConsumeIntegralInRange(0, 100), in.ConsumeIntegralInRange(0, streamCount - 1)});
    }
    return tools::writeWsm(tracks, streams);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<std::uint8_t> file = fuzz::rawOrDamaged(in, wellFormedWsm);
    fuzz::inputFile().write(file.data(), file.size());
    const std::string& path = fuzz::inputFile().path();

    std::shared_ptr<const ondari::WsmTables> tables;
    // A refused file ends the run quietly; the checks below apply to tables the loader accepted.
    if (ondari::loadWsm(path, tables) != ondari::srOk) return 0;
    std::vector<std::uint8_t> region(8192);
    for (std::size_t t = 0; t < tables->Tracks.size() && t < 4; ++t) {
        const auto& track = tables->Tracks[t];
        // Both names must end in a NUL inside their arrays: a length equal to the array size
        // already traps.
        if (std::strlen(track.Label) >= sizeof track.Label || std::strlen(track.Name) >= sizeof track.Name) __builtin_trap();
        // The bounds-checked at() throws for a wave index outside the table, a negative one
        // included since the cast makes it huge, so a bad index that got past the loader ends the
        // run visibly.
        const auto& wave = tables->Waves.at(static_cast<std::size_t>(track.Parts[0].WaveIndex));
        ondari::ChannelSource source;
        if (source.OpenSource(path, wave.Offset, wave.Size) != ondari::srOk) continue;
        source.SetTrack(tables, &track);
        if (source.Start(track.Parts[0].Loops) != ondari::srOk) continue;
        // At most 32 regions of 8192 bytes, 256 KiB per track, bound the run when the loop count
        // is large.
        for (int i = 0; i < 32 && source.LoopsLeft() > 0; ++i)
            if (source.ReadRegion(region) < 0) break;
    }
    return 0;
}
