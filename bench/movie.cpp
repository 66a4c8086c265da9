// CPU cost of playing a movie at 800 x 600: decoding, scaling into the
// picture, decoding the sound and presenting each frame. The figure is the
// process's CPU time per second of movie, as a share of one core.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <string>
#include <vector>

#include "bench/cpu_time.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/movie.h"
#include "platform/window.h"
#include "tools/moviewriter.h"
#include "tools/scratch.h"

namespace {

using benchtimes::processCpuSeconds;

constexpr int kSeconds = 4;
constexpr int kFps = 25;
// Clock steps after which a movie that has not ended is an error.
constexpr int kMaxSteps = 100 * kSeconds * kFps;

// Fixture movies, written once per source size.
const std::string& fixture(int width, int height) {
    static const tools::ScratchDir dir;
    static std::vector<std::pair<int, std::string>> written;
    // The key for 800 x 600 is 8000600. The returned reference points into the vector, so it holds
    // only until a new size is added; each benchmark asks once, at its start.
    for (const auto& [key, path] : written)
        if (key == width * 10000 + height) return path;
    tools::NumberedMovie fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.framesPerSecond = kFps;
    fixture.frames = kSeconds * kFps;
    fixture.videoBitRate = 4'000'000;
    // The file name carries the width alone, so the sizes in use must differ in width, as 800, 640
    // and 320 do.
    std::string path = dir.file(std::string("m").append(std::to_string(width)).append(".mpg"));
    // A failed write is remembered as an empty path, which the benchmarks test for and report.
    if (!tools::writeNumberedMovie(path, fixture)) path.clear();
    written.emplace_back(width * 10000 + height, path);
    return written.back().second;
}

// Decoding and scaling only: the picture is not shown.
void decodeMovie(benchmark::State& state) {
    const std::string& path = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (path.empty()) {
        state.SkipWithError("fixture");
        return;
    }
    double cpu = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        plat::ManualClock clock;
        plat::MovieOptions options;
        options.sound = plat::MovieSound::Pulled;
        options.clock = &clock;
        const double start = processCpuSeconds();
        auto movie = plat::Movie::open(path, options);
        if (!movie || !movie->play()) {
            state.SkipWithError("open");
            return;
        }
        std::vector<std::int16_t> sound(2 * 44100 / kFps);
        plat::MovieUpdate u;
        int steps = 0;
        while ((u = movie->update()) != plat::MovieUpdate::Ended) {
            if (++steps > kMaxSteps) {
                state.SkipWithError("the movie did not end");
                return;
            }
            if (u == plat::MovieUpdate::NewFrame) {
                ++frames;
                benchmark::DoNotOptimize(movie->picture().pixels.data());
            }
            movie->pullSound(sound);
            clock.advance(1000 / kFps);
        }
        cpu += processCpuSeconds() - start;
    }
    state.counters["core_share"] = cpu / (static_cast<double>(state.iterations()) * kSeconds);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

// The engine's path: every frame presented into the window (the dummy
// video driver unless SDL_VIDEODRIVER names another).
void playIntoWindow(benchmark::State& state) {
    const std::string& path = fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto window = plat::Window::open("bench", 800, 600);
    if (path.empty() || !window) {
        state.SkipWithError("fixture or window");
        return;
    }
    TDIBBox box;
    box.CreateScreen(800, 600);
    plat::ManualClock clock;
    box.MovieClock = &clock;
    box.MovieSoundOutput = plat::MovieSound::Pulled;
    double cpu = 0;
    for (auto _ : state) {
        const double start = processCpuSeconds();
        box.InitDirectDraw(window.get(), 800, 600);
        if (!box.OpenMovie(path)) {
            state.SkipWithError("open");
            return;
        }
        box.PlayMovie();
        std::vector<std::int16_t> sound(2 * 44100 / kFps);
        for (int steps = 0; box.MoviePlaying; ++steps) {
            if (steps > kMaxSteps) {
                state.SkipWithError("the movie did not end");
                return;
            }
            box.UpdateMovie();
            if (box.MovieStream) box.MovieStream->pullSound(sound);
            clock.advance(1000 / kFps);
        }
        cpu += processCpuSeconds() - start;
    }
    state.counters["core_share"] = cpu / (static_cast<double>(state.iterations()) * kSeconds);
}

}  // namespace

// The arguments are the source width and height. Against the 800 x 600 screen the first needs no
// enlarging, the others a factor of 1.25 and 2.5.
BENCHMARK(decodeMovie)->Args({800, 600})->Args({640, 480})->Args({320, 240})->Unit(benchmark::kMillisecond);
BENCHMARK(playIntoWindow)->Args({800, 600})->Args({640, 480})->Args({320, 240})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
