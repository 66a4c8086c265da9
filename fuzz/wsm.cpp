// The WSM music loader over arbitrary file contents.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sound/results.h"
#include "sound/source.h"
#include "sound/wsm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("wsm", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    std::shared_ptr<const ondari::WsmTables> tables;
    if (ondari::loadWsm(path, tables) != ondari::srOk) return 0;
    // Everything a player reads of a loaded table.
    std::size_t sum = 0;
    for (const auto& track : tables->Tracks) {
        sum += std::strlen(track.Label) + std::strlen(track.Name);
        const auto& wave = tables->Waves.at(static_cast<std::size_t>(track.Parts[0].WaveIndex));
        sum += static_cast<std::size_t>(wave.Offset) + static_cast<std::size_t>(wave.Size);
        for (int p = 1; p < track.PartCount; ++p) sum += static_cast<std::size_t>(track.Parts[p].Offset);
    }
    // The first tracks played part by part, as the music channel reads them.
    std::vector<std::uint8_t> region(8192);
    for (std::size_t t = 0; t < tables->Tracks.size() && t < 4; ++t) {
        const auto& track = tables->Tracks[t];
        const auto& wave = tables->Waves[static_cast<std::size_t>(track.Parts[0].WaveIndex)];
        ondari::ChannelSource source;
        if (source.OpenSource(path, wave.Offset, wave.Size) != ondari::srOk) continue;
        source.SetTrack(tables, &track);
        if (source.Start(track.Parts[0].Loops) != ondari::srOk) continue;
        for (int i = 0; i < 32 && source.LoopsLeft() > 0; ++i)
            if (source.ReadRegion(region) < 0) break;
    }
    return sum == 1 ? 1 : 0;
}
