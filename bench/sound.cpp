// The sound library's costs: mixing a full scene (8 effects, a voice and a
// music stream) for 10 s of output, and decoding Ogg Vorbis through a channel
// source against vorbisfile's own decode loop.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/cpu_time.h"
#include "platform/audio.h"
#include "sound/soundsystem.h"
#include "sound/source.h"
#include "tools/scratch.h"
#include "tools/soundwriters.h"

namespace {

using benchtimes::processCpuSeconds;

// Fixture files in a scratch directory, made once.
struct Fixtures {
    Fixtures() {
        const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            return dir.write(name, bytes);
        };
        effect = write("fx.wav", tools::writeWavePcm(2, 22050, 16, tools::sineTone(2, 22050, 3.0, 440, 660, 0.1)));
        voice = write("voice.ogg", tools::writeOggVorbis(1, 44100, tools::sineTone(1, 44100, 12.0, 300, 0, 0.3)));
        const auto track = tools::writeOggVorbis(2, 44100, tools::sineTone(2, 44100, 4.0, 220, 330, 0.3));
        music = write("music.wsm", tools::writeWsm({{"m", "Music", {{99, 0}}}}, {track}));
        longOgg = write("long.ogg", tools::writeOggVorbis(2, 44100, tools::sineTone(2, 44100, 10.0, 440, 550, 0.4)));
    }
    tools::ScratchDir dir;
    std::string effect, voice, music, longOgg;
};

// Built on the first call and shared by both benchmarks after that. Each calls it ahead of its
// timing loop, so synthesising and encoding the files stays out of the measurements.
Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void BM_MixSceneTenSeconds(benchmark::State& state) {
    auto& fx = fixtures();
    double cpu = 0;
    for (auto _ : state) {
        // Borrowed pointer: the factory hands ownership over in the returned unique_ptr and leaves
        // the raw address here. The factory must have run before render is called below, and the
        // pointer must not be used once the engine is gone.
        plat::ManualAudioDevice* device = nullptr;
        ondari::TSoundSystem engine([&] {
            auto d = std::make_unique<plat::ManualAudioDevice>();
            device = d.get();
            return d;
        });
        engine.Init(nullptr);
        engine.LoadWSM(fx.music);
        engine.PlayWSM(1);
        for (int i = 0; i < 8; ++i) engine.PlayWav(fx.effect.c_str(), nullptr, 0, 0, 50, 99);
        engine.PlayVoice(fx.voice.c_str(), 0, static_cast<int>(std::filesystem::file_size(fx.voice)), 100);
        // Only the render call counts towards cpu. Building the engine, loading and starting the
        // sounds fall outside it, though they are part of the time the benchmark itself reports.
        const double start = processCpuSeconds();
        auto mix = device->render(10 * plat::AudioMixer::kRate);
        cpu += processCpuSeconds() - start;
        benchmark::DoNotOptimize(mix.data());
    }
    // CPU time of all threads per second of audio, as a share of one core.
    state.counters["cpu_pct_of_core"] = benchmark::Counter(cpu / 10.0 * 100.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MixSceneTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

double decodeThroughSource(const std::string& path) {
    // The clock starts before the source is opened, as it does in the vorbisfile loop, so both
    // figures include opening the file.
    const auto start = std::chrono::steady_clock::now();
    ondari::ChannelSource source;
    source.OpenSource(path, 0, 0);
    source.Start(1);
    std::vector<std::uint8_t> half(176400);
    while (source.LoopsLeft() > 0) benchmark::DoNotOptimize(source.ReadRegion(half));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double decodeThroughVorbisfile(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return 0;
    std::vector<char> buffer(32000);
    int bitstream = 0;
    // Asks for little-endian, 16-bit, signed samples. A call may fill only part of the buffer;
    // zero at the end of the stream and a negative error code both stop the loop.
    while (ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &bitstream) > 0)
        benchmark::DoNotOptimize(buffer.data());
    // Also closes the file that ov_fopen opened.
    ov_clear(&vf);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OggDecodeAgainstVorbisfile(benchmark::State& state) {
    auto& fx = fixtures();
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += decodeThroughSource(fx.longOgg);
        reference += decodeThroughVorbisfile(fx.longOgg);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["source_ms"] = benchmark::Counter(ours * 1000 / n);
    state.counters["vorbisfile_ms"] = benchmark::Counter(reference * 1000 / n);
    // A ratio of totals, not a mean of ratios: 0.5 s against 0.4 s over 10 iterations shows 50 ms,
    // 40 ms and 1.25. Above 1 means the channel source is slower.
    state.counters["ratio"] = benchmark::Counter(ours / reference);
}
BENCHMARK(BM_OggDecodeAgainstVorbisfile)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
