// Presenting the 800 x 600 screen. Conversion: the 24-bit rows turned into
// the texture's 32-bit words, against memcpy of the same frame in the same
// run (goal: at most 2x memcpy of the converted bytes). Present: one full
// present into a window of SDL's dummy video driver (unless SDL_VIDEODRIVER
// names another), with the byte-wise conversion the window starts with (0)
// and with the vector one the program sets (1), against memcpy of the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/screenrows.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::size_t kFrame24 = static_cast<std::size_t>(kWidth) * kHeight * 3;
constexpr std::size_t kFrame32 = static_cast<std::size_t>(kWidth) * kHeight * 4;

std::vector<std::uint8_t> screenPixels() {
    std::vector<std::uint8_t> pixels(kFrame24);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 2400);
    return pixels;
}

double secondsOf(auto&& work) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Times of work and of a memcpy of bytes, each iteration one of each; the
// counters are the ratios.
void againstMemcpy(benchmark::State& state, std::size_t bytes, auto&& work) {
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    double workSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        workSeconds += secondsOf(work);
        copySeconds += secondsOf([&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
        });
    }
    state.counters["x_memcpy"] = workSeconds / copySeconds;
    state.counters["ms_each"] = 1000.0 * workSeconds / static_cast<double>(state.iterations());
}

void BM_ScreenTo32(benchmark::State& state) {
    const std::vector<std::uint8_t> src = screenPixels();
    std::vector<std::uint8_t> dst(kFrame32);
    againstMemcpy(state, kFrame32, [&] {
        for (int y = 0; y < kHeight; ++y)
            ExpandRow24To32(&dst[static_cast<std::size_t>(y) * kWidth * 4], &src[static_cast<std::size_t>(y) * kWidth * 3],
                            kWidth);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_ScreenTo32);

void BM_FullPresent(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const auto window = plat::Window::open("bench", kWidth, kHeight, true);
    if (!window) {
        state.SkipWithError("no window opened");
        return;
    }
    if (state.range(0) == 1) window->setRowExpander(ExpandRow24To32);
    const std::vector<std::uint8_t> pixels = screenPixels();
    const plat::DibView view {pixels.data(), kWidth, kHeight, kWidth * 3};
    againstMemcpy(state, kFrame32, [&] { window->present(view, 0, 0, kWidth, kHeight); });
}
BENCHMARK(BM_FullPresent)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
