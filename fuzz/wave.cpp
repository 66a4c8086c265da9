// A channel source (RIFF WAVE, converted WAVE, Ogg Vorbis) over arbitrary
// file contents: opened, then read through two passes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound/results.h"
#include "sound/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("wave", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    ondari::ChannelSource source;
    if (source.OpenSource(path, 0, 0) != ondari::srOk) return 0;
    if (source.Start(2) != ondari::srOk) return 0;
    std::vector<std::uint8_t> region(16384);
    // A region per pass of a short sound; a bounded number for a long one.
    for (int i = 0; i < 64 && source.LoopsLeft() > 0; ++i)
        if (source.ReadRegion(region) < 0) break;
    return 0;
}
