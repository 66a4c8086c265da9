// The screen-sized blits and effects at 800 x 600, side by side with memcpy
// of one frame's bytes (800 x 600 x 3) and, where available, with pixman's
// nearest operations. At the end each figure is printed as a ratio to memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "graphics/dibbox.h"

#if ENGINE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Fills the whole pixel buffer from a seed, so a surface has the same content in each run. For
// 32-bit units the fourth byte of each pixel is then rewritten, because the first pass can leave
// an alpha of 0 there.
void fillRandom(TDIBUnit& u, std::uint32_t seed, bool opaqueAlpha = false) {
    std::mt19937 rng(seed);
    for (auto& b : u.PixelBytes()) b = static_cast<std::uint8_t>(rng());
    if (u.BytesPerPixel == 4) {
        // Alpha spread over 1..255 so no pixel takes the skip.
        for (int y = 0; y < u.Height; ++y)
            for (int x = 0; x < u.Width; ++x) {
                std::uint8_t& a = u.ScanLine(y)[x * 4 + 3];
                a = opaqueAlpha ? 255 : static_cast<std::uint8_t>(1 + rng() % 255);
            }
    }
}

// One engine with its screen and the pictures the transitions read.
struct Scene {
    TDIBBox box;
    TDIBUnit* picture;
    TDIBUnit* other;
    TDIBUnit* work;
    std::unique_ptr<TDIBUnit> work32 = std::make_unique<TDIBUnit>();
    std::unique_ptr<TDIBUnit> sprite = std::make_unique<TDIBUnit>();
    std::unique_ptr<TDIBUnit> rule = std::make_unique<TDIBUnit>();

    Scene() {
        box.CreateScreen(kWidth, kHeight);
        picture = box.CreateSurface(kWidth, kHeight, "Picture");
        other = box.CreateSurface(kWidth, kHeight, "Other");
        work = box.CreateSurface(kWidth, kHeight, "Work");
        work32->Create(kWidth, kHeight, 32);
        sprite->Create(kWidth, kHeight, 32);
        rule->Create(kWidth, kHeight, 8);
        fillRandom(*box.BackBuffer, 1);
        fillRandom(*picture, 2);
        fillRandom(*other, 3);
        fillRandom(*work32, 6, true);
        fillRandom(*sprite, 4);
        fillRandom(*rule, 5);
    }
};

// One scene serves all the benchmarks, so a setting changed on box carries over to the next one
// unless it is put back.
Scene& scene() {
    static Scene s;
    return s;
}

// Every figure with a "min" statistic as well: on a shared machine the fastest
// of several repetitions is the least disturbed (run with --benchmark_repetitions).
double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
// The name "min" must match the aggregate name that RatioReporter looks for, or repeated runs
// would give no ratios.
#define FRAME_BENCHMARK(fn) BENCHMARK(fn)->ComputeStatistics("min", fastest)

constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * 3 * kHeight;

// Counts 1,440,000 bytes per iteration for every benchmark, even those that read a 32-bit sprite
// or an 8-bit rule, so the throughput column compares frames and not bytes read.
void setBytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes)); }

void BM_Memcpy(benchmark::State& state) {
    // Both buffers are written before the loop, so first-touch page faults stay out of the
    // baseline.
    std::vector<std::uint8_t> src(kFrameBytes, 7), dst(kFrameBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler assume that memory is read here, so the copy can't be dropped as a
        // dead store.
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_Memcpy);

void BM_Copy(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.box.Blt(nullptr, s.picture, 0, 0);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_Copy);

void crossFade(benchmark::State& state, bool mmx, int type) {
    Scene& s = scene();
    s.box.UseMMX = mmx;
    int level = 0;
    for (auto _ : state) {
        s.box.CrossFade(nullptr, s.picture, s.other, 0, 0, level, type);
        // The level changes on each frame so that no single one decides the figure. It goes 0, 7,
        // ... 252, then 259 & 0xFF = 3, and as 7 is odd all 256 levels come up before any repeats.
        level = (level + 7) & 0xFF;
        benchmark::ClobberMemory();
    }
    // Put back because the scene is shared; otherwise later benchmarks would run with the flag as
    // this one left it.
    s.box.UseMMX = false;
    setBytes(state);
}
void BM_CrossFadeTable(benchmark::State& state) { crossFade(state, false, 0); }
void BM_CrossFadeMMX(benchmark::State& state) { crossFade(state, true, 0); }
void BM_CrossFadeCheckerTable(benchmark::State& state) { crossFade(state, false, 1); }
FRAME_BENCHMARK(BM_CrossFadeTable);
FRAME_BENCHMARK(BM_CrossFadeMMX);
FRAME_BENCHMARK(BM_CrossFadeCheckerTable);

void BM_AlphaBlt(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // The same call as in BM_Copy; what differs is the source, a 32-bit picture with alpha in
        // place of a 24-bit one.
        s.box.Blt(nullptr, s.sprite.get(), 0, 0);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_AlphaBlt);

// The same sprite onto a 32-bit unit (its fourth bytes left alone).
void BM_AlphaBltTo32(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.box.Blt(s.work32.get(), s.sprite.get(), 0, 0);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_AlphaBltTo32);

void BM_RuleFade(benchmark::State& state) {
    Scene& s = scene();
    int level = -255;
    for (auto _ : state) {
        s.box.RuleFade(nullptr, s.picture, s.other, s.rule.get(), level, 0);
        // Sweeps from -255 to 255 in steps of 5, which is 103 levels, and then starts over.
        level = level >= 255 ? -255 : level + 5;
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_RuleFade);

void BM_RuleWipe(benchmark::State& state) {
    Scene& s = scene();
    int threshold = 0;
    for (auto _ : state) {
        s.box.RuleWipeBelow(nullptr, s.picture, s.other, s.rule.get(), threshold);
        // The range is 0 to 256, one past the largest 8-bit rule value. After 255 comes 258 % 257
        // = 1, so the steps of 3 reach every threshold in turn.
        threshold = (threshold + 3) % 257;
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_RuleWipe);

// The block size sets how much work repeats: 16 gives 50 blocks across and 37 full rows with 8
// lines left over, while 2 gives 400 by 300 blocks.
void mosaicFrames(benchmark::State& state, int block) {
    Scene& s = scene();
    for (auto _ : state) {
        s.box.Mosaic(s.box.BackBuffer.get(), s.picture, block);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

void BM_Mosaic(benchmark::State& state) { mosaicFrames(state, 16); }
FRAME_BENCHMARK(BM_Mosaic);

// The smallest blocks: every other pixel of every other row is a block's own.
void BM_MosaicTwo(benchmark::State& state) { mosaicFrames(state, 2); }
FRAME_BENCHMARK(BM_MosaicTwo);

void BM_Darken(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.box.HalfBlt(nullptr, s.picture, 0, 0);
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
FRAME_BENCHMARK(BM_Darken);

#if ENGINE_HAVE_PIXMAN
// pixman's r8g8b8 is the same byte order as our 24-bit rows (blue first);
// the images wrap our pixel memory, bottom-up rows taken as top-down (the
// order does not matter to a full-frame composite).
pixman_image_t* wrap(TDIBUnit& u, pixman_format_code_t format) {
    // No pixels are copied, so the unit must outlive the image, and unref frees only pixman's own
    // object. The stride is passed in bytes and pixman needs it to be a multiple of four.
    return pixman_image_create_bits(format, u.Width, u.Height, reinterpret_cast<std::uint32_t*>(u.Bits), u.Stride);
}

// One full-frame OVER composite per iteration; with a half-transparent solid
// mask when halfMask is set (the cross-fade's counterpart).
void pixmanOver(benchmark::State& state, TDIBUnit& from, pixman_format_code_t fromFormat, TDIBUnit& onto,
                pixman_format_code_t ontoFormat, bool halfMask) {
    pixman_image_t* src = wrap(from, fromFormat);
    pixman_image_t* dst = wrap(onto, ontoFormat);
    const pixman_color_t half {0, 0, 0, 0x8080};
    pixman_image_t* mask = halfMask ? pixman_image_create_solid_fill(&half) : nullptr;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    if (mask != nullptr) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    setBytes(state);
}

void BM_PixmanOverA8R8G8B8(benchmark::State& state) {
    Scene& s = scene();
    pixmanOver(state, *s.sprite, PIXMAN_a8r8g8b8, *s.work, PIXMAN_r8g8b8, false);
}
FRAME_BENCHMARK(BM_PixmanOverA8R8G8B8);

// Onto a 32-bit destination, which pixman has its fast paths for.
void BM_PixmanOverA8R8G8B8To32(benchmark::State& state) {
    Scene& s = scene();
    pixmanOver(state, *s.sprite, PIXMAN_a8r8g8b8, *s.work32, PIXMAN_x8r8g8b8, false);
}
FRAME_BENCHMARK(BM_PixmanOverA8R8G8B8To32);

void BM_PixmanOverSolidMask(benchmark::State& state) {
    Scene& s = scene();
    pixmanOver(state, *s.picture, PIXMAN_r8g8b8, *s.work, PIXMAN_r8g8b8, true);
}
FRAME_BENCHMARK(BM_PixmanOverSolidMask);

void BM_PixmanOverSolidMaskTo32(benchmark::State& state) {
    Scene& s = scene();
    pixmanOver(state, *s.sprite, PIXMAN_x8r8g8b8, *s.work32, PIXMAN_x8r8g8b8, true);
}
FRAME_BENCHMARK(BM_PixmanOverSolidMaskTo32);
#endif

// Prints, after the table, every figure as a ratio to memcpy and our
// composites against pixman's, from the medians when repeated.
class RatioReporter : public benchtimes::TimesReporter {
public:
    void Finalize() override {
        TimesReporter::Finalize();
        const double base = time("BM_Memcpy");
        if (base <= 0) return;
        std::printf("\nRatio to memcpy of one 800x600x3 frame:\n");
        for (const auto& [name, t] : times()) std::printf("  %-28s %6.2fx\n", name.c_str(), t / base);
        auto vs = [&](const char* ours, const char* theirs) {
            if (const double r = ratio(theirs, ours); r > 0)
                std::printf("  %s is %.1fx faster than %s\n", ours, r, theirs);
        };
        std::printf("\nAgainst pixman:\n");
        vs("BM_AlphaBlt", "BM_PixmanOverA8R8G8B8");
        vs("BM_AlphaBltTo32", "BM_PixmanOverA8R8G8B8To32");
        vs("BM_CrossFadeTable", "BM_PixmanOverSolidMask");
        vs("BM_CrossFadeMMX", "BM_PixmanOverSolidMask");
        vs("BM_CrossFadeMMX", "BM_PixmanOverSolidMaskTo32");
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
