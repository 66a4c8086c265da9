// Loading a 40-picture image pack from an archive, whole and lazily: the time
// of one load and the peak of heap memory it takes (counter PeakKiB).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "graphics/arcload.h"
#include "graphics/tmbf.h"
#include "tools/arcwriter.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/scratch.h"

// Heap accounting for this program: live bytes and their high-water mark.
namespace {

std::atomic<std::size_t> liveBytes {0};
std::atomic<std::size_t> peakBytes {0};

void* allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void release(void* p) {
    if (p == nullptr) return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

constexpr int kPictures = 40;
constexpr int kWidth = 256;
constexpr int kHeight = 192;  // 40 x 147 KiB of 24-bit pixels: above the lazy threshold

// One archive with the pack, written once for the whole run.
struct Fixture {
    Fixture() {
        tools::MbfWriter pack;
        for (int i = 0; i < kPictures; ++i) {
            tools::RecordPicture p = tools::RecordPicture::blank(kWidth, kHeight, 24);
            for (std::size_t b = 0; b < p.Pixels.size(); ++b) p.Pixels[b] = static_cast<std::uint8_t>(b * 7 + i);
            plat::ByteWriter out;
            // Half raw, half compressed, as the game's packs mix them.
            if (i % 2) {
                tools::writeBC(out, p);
            } else {
                tools::writeBM(out, p);
            }
            pack.add("pic" + std::to_string(i), out.data());
        }
        pack.setPictureDataSize(TMBF::kLazyThreshold + 1);
        tools::ArcWriter arc;
        const auto bytes = pack.build();
        packBytes = bytes.size();
        arc.add("DATA\\big.mbf", bytes);
        path = scratch.file("main.arc");
        arc.save(path);
        archive.Open(path);
    }

    tools::ScratchDir scratch;
    std::string path;
    std::size_t packBytes = 0;
    TArcLoad archive;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void loadPack(TMBF& pack, TMBF::Loading loading) {
    TArcLoad& archive = fixture().archive;
    archive.OpenFile("DATA\\big.mbf");
    pack.Load(archive.FileName, archive.Handle, loading);
    archive.Detach();
}

// touched: how many pictures are asked for after the load (each a miss in a lazy pack).
void run(benchmark::State& state, TMBF::Loading loading, int touched) {
    fixture();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = liveBytes.load();
        peakBytes = before;
        {
            TMBF pack;
            loadPack(pack, loading);
            for (int i = 0; i < touched; ++i) benchmark::DoNotOptimize(pack.Unit(i));
            benchmark::DoNotOptimize(pack.Count());
            peak = std::max(peak, peakBytes.load() - before);
        }
    }
    state.counters["PeakKiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["PackKiB"] = static_cast<double>(fixture().packBytes) / 1024.0;
}

void BM_PackWhole(benchmark::State& state) { run(state, TMBF::Loading::NeverLazy, 0); }
void BM_PackLazy(benchmark::State& state) { run(state, TMBF::Loading::ByThreshold, 0); }
void BM_PackLazyThenEveryPicture(benchmark::State& state) { run(state, TMBF::Loading::ByThreshold, kPictures); }

}  // namespace

BENCHMARK(BM_PackWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackLazy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackLazyThenEveryPicture)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
