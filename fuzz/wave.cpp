// A channel source (RIFF WAVE, converted WAVE, Ogg Vorbis) over arbitrary
// file contents, or over a well-formed WAVE file (PCM, mu-law or IMA ADPCM)
// damaged by the input: opened, then read through two passes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "sound/results.h"
#include "sound/source.h"
#include "tools/soundwriters.h"

namespace {

std::vector<std::uint8_t> wellFormedWave(FuzzedDataProvider& in) {
    const int rates[] = {8000, 11025, 22050, 44100};
    const int rate = rates[in.ConsumeIntegralInRange(0, 3)];
    const int channels = in.ConsumeIntegralInRange(1, 2);
    const double seconds = in.ConsumeIntegralInRange(0, 2000) / static_cast<double>(rate);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return tools::writeWavePcm(channels, rate, in.ConsumeBool() ? 8 : 16,
                                   tools::sineTone(channels, rate, seconds, 440, 660));
    case 1: return tools::writeWaveMuLaw(channels, rate, tools::sineTone(channels, rate, seconds, 440, 660));
    default: {
        const int blockAligns[] = {36, 256, 1024};
        return tools::writeWaveImaAdpcm(rate, blockAligns[in.ConsumeIntegralInRange(0, 2)],
                                        tools::sineTone(1, rate, seconds, 440));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<std::uint8_t> file = fuzz::rawOrDamaged(in, wellFormedWave);
    fuzz::inputFile().write(file.data(), file.size());

    ondari::ChannelSource source;
    if (source.OpenSource(fuzz::inputFile().path(), 0, 0) != ondari::srOk) return 0;
    if (source.Start(2) != ondari::srOk) return 0;
    std::vector<std::uint8_t> region(16384);
    // A region per pass of a short sound; a bounded number for a long one.
    for (int i = 0; i < 64 && source.LoopsLeft() > 0; ++i)
        if (source.ReadRegion(region) < 0) break;
    return 0;
}
