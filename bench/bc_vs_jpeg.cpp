// Loading an 800 x 600 24-bit picture stored as a BC record against the same
// picture stored as a JPEG (libjpeg-turbo), each through TDIBUnit from a file:
// once with light grain on one pixel in sixteen, once with fine grain on every
// pixel (as painted and dithered backgrounds have it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "bench/run_times.h"
#include "graphics/dibunit.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "tools/imagerecord.h"
#include "tools/scratch.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

enum class Grain { Sparse, Fine };

// A picture like an event CG: sky and floor gradients, flat-shaded shapes
// with dark outlines and soft shading, a striped panel, and grain.
tools::RecordPicture makeScene(Grain kind) {
    tools::RecordPicture p = tools::RecordPicture::blank(kWidth, kHeight, 24);
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> grain(-2, 2);
    struct Disc {
        int x, y, r, b, g, red;
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 40; ++i)
        discs.push_back({static_cast<int>(rng() % kWidth), static_cast<int>(rng() % kHeight),
                         10 + static_cast<int>(rng() % 90), static_cast<int>(rng() % 256),
                         static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int b, g, r;
            if (y < 380) {
                b = 230 - y / 4;
                g = 150 + y / 5;
                r = 90 + y / 3 + x / 40;
            } else {
                b = 60 + (x + y) / 30;
                g = 90 + (y - 380) / 3;
                r = 110 + x / 20;
            }
            for (const Disc& d : discs) {
                const int dx = x - d.x, dy = y - d.y;
                const int d2 = dx * dx + dy * dy;
                if (d2 >= d.r * d.r) continue;
                const int shade = d2 * 60 / (d.r * d.r);
                b = d.b - shade;
                g = d.g - shade;
                r = d.red - shade;
                if (d2 > (d.r - 2) * (d.r - 2)) b = g = r = 30;  // outline
            }
            if (x > 120 && x < 330 && y > 200 && y < 520) {
                b = 180 - (y - 200) / 8;
                g = 200 - (y - 200) / 8;
                r = 210;
                if ((x - 120) % 40 < 3) b = g = r = 40;
            }
            if (kind == Grain::Fine || ((x * 7 + y * 13) & 15) == 0) {
                b += grain(rng);
                g += grain(rng);
                r += grain(rng);
            }
            std::uint8_t* px = p.pixel(x, y);
            px[0] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
            px[1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            px[2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
        }
    return p;
}

struct Fixture {
    tools::ScratchDir dir;
    std::string bcPath;
    std::string jpegPath;
    std::size_t bcBytes = 0;
    std::size_t jpegBytes = 0;

    explicit Fixture(Grain kind) {
        const tools::RecordPicture scene = makeScene(kind);
        plat::ByteWriter bc;
        tools::writeBC(bc, scene);
        bcBytes = bc.size();
        bcPath = dir.write("scene.bc", bc.data());
        // The JPEG encoder takes rows from the top.
        std::vector<std::uint8_t> topDown;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = scene.Pixels.data() + static_cast<std::size_t>(kHeight - 1 - y) * scene.stride();
            topDown.insert(topDown.end(), row, row + kWidth * 3);
        }
        const auto jpeg = plat::encodeJpeg(topDown.data(), kWidth, kHeight, kWidth * 3, 90);
        jpegBytes = jpeg.size();
        jpegPath = dir.write("scene.jpg", jpeg);
    }
};

// The scene of the benchmark's argument: 0 sparse grain, 1 fine grain.
Fixture& fixture(const benchmark::State& state) {
    static Fixture sparse(Grain::Sparse);
    static Fixture fine(Grain::Fine);
    return state.range(0) == 0 ? sparse : fine;
}

void LoadBC(benchmark::State& state) {
    plat::File file = plat::File::openReadReal(fixture(state).bcPath);
    for (auto _ : state) {
        file.seek(0);
        TDIBUnit unit;
        unit.Load(file);
        if (unit.Width != kWidth) state.SkipWithError("BC record did not load");
        benchmark::DoNotOptimize(unit.Bits);
    }
    state.counters["file_bytes"] = static_cast<double>(fixture(state).bcBytes);
}

void LoadJpeg(benchmark::State& state) {
    plat::File file = plat::File::openReadReal(fixture(state).jpegPath);
    const int size = static_cast<int>(fixture(state).jpegBytes);
    for (auto _ : state) {
        file.seek(0);
        TDIBUnit unit;
        unit.LoadSized(file, size);
        if (unit.Width != kWidth) state.SkipWithError("JPEG did not load");
        benchmark::DoNotOptimize(unit.Bits);
    }
    state.counters["file_bytes"] = static_cast<double>(fixture(state).jpegBytes);
}

BENCHMARK(LoadBC)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const kNames[] = {"sparse grain", "fine grain"};
    for (int kind = 0; kind < 2; ++kind) {
        // Built by appending: GCC 12 warns falsely on "literal" + temporary.
        std::string arg = "/";
        arg += std::to_string(kind);
        const double bc = reporter.time("LoadBC" + arg);
        const double jpeg = reporter.time("LoadJpeg" + arg);
        if (bc > 0 && jpeg > 0)
            std::printf("%s: BC load %.1f us, JPEG load %.1f us: BC takes %.2fx the JPEG time\n", kNames[kind], bc,
                        jpeg, bc / jpeg);
    }
    benchmark::Shutdown();
    return 0;
}
