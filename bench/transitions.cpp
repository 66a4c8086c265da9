// The player's transitions at 800 x 600: for each family the costliest frame
// of a run (set-up excluded), beside memcpy of one frame's bytes
// (800 x 600 x 3) in the same run, both as their best times. Each figure's counter x_memcpy is its ratio
// to that memcpy; the goal is at most 10 for every transition frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/player_stage.h"
#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tools/arcwriter.h"
#include "tools/imagerecord.h"
#include "tools/scratch.h"
#include "tools/scriptwriter.h"
#include "tools/soundrecorder.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr std::size_t kFrameBytes = std::size_t {kWidth} * kHeight * 3;

using Clock = std::chrono::steady_clock;

tools::RecordPicture randomPicture(int bits, std::uint32_t seed, bool alpha) {
    tools::RecordPicture pic = tools::RecordPicture::blank(kWidth, kHeight, bits);
    std::mt19937 rng(seed);
    for (auto& b : pic.Pixels) b = static_cast<std::uint8_t>(rng());
    if (bits == 32 && alpha)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) pic.pixel(x, y)[3] = static_cast<std::uint8_t>(1 + rng() % 255);
    return pic;
}

// A player on an 800 x 600 screen whose image archive holds an old and a new
// background, a full-screen 32-bit sprite with varied alpha and a rule mask.
struct Stage : benchstage::PlayerStage {
    Stage() : PlayerStage(kWidth, kHeight) {
        tools::ArcWriter images;
        auto add = [&](const char* name, const tools::RecordPicture& pic) {
            plat::ByteWriter out;
            tools::writeBM(out, pic);
            images.add(name, out.data());
        };
        add("OLD", randomPicture(24, 1, false));
        add("NEW", randomPicture(24, 2, false));
        add("SPRITE", randomPicture(32, 3, true));
        add("RULE", randomPicture(8, 4, false));
        const std::string path = scratch.file("images.arc");
        images.save(path);
        player.ImageArchive = std::make_unique<TArcLoad>();
        player.ImageArchive->Open(path);
    }

    void record(char kind, const tools::RecordPayload& payload, void (TScnPlay::*command)(const std::uint8_t*)) {
        tools::ScriptWriter script;
        script.record(kind, payload);
        const auto bytes = script.build();
        std::copy(bytes.begin(), bytes.end(), player.ScriptBuffer.begin());
        player.ScriptSize = static_cast<int>(bytes.size()) - 1;
        (player.*command)(player.ScriptBuffer.data());
    }
    void picture(int plane, const char* name) {
        record('G', tools::RecordPayload().s16(static_cast<std::int16_t>(plane)).s16(0).s16(0).cstr(name),
               &TScnPlay::CmdPicture);
    }
    void transition(int effect) {
        record('~', tools::RecordPayload().s16(static_cast<std::int16_t>(effect)), &TScnPlay::CmdTransition);
    }

    // Shows the old picture, prepares the new one (and the sprite or the rule),
    // starts the effect and returns the time of each of its frames in seconds.
    static constexpr std::size_t kMaxFrames = 10000;
    std::vector<double> frameTimes(int effect, bool sprite) {
        picture(0, "OLD");
        transition(0);
        picture(0, "NEW");
        if (sprite) picture(3, "SPRITE");
        picture(8, "RULE");
        transition(effect);
        std::vector<double> times;
        // A transition that does not end stops at kMaxFrames, an error.
        while (player.State == psTransition && times.size() < kMaxFrames) {
            const auto start = Clock::now();
            player.TransitionStep();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        return times;
    }
};

// One frame's memcpy, the best of a few hundred, measured once per run.
double memcpySeconds() {
    static const double seconds = [] {
        std::vector<std::uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 2);
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            const auto start = Clock::now();
            std::memcpy(b.data(), a.data(), kFrameBytes);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        return *std::min_element(times.begin(), times.end());
    }();
    return seconds;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

// Effect number as the argument. The reported time is one whole run; the
// costliest frame is the slowest frame index, each index timed by its best
// run, so that a machine busy with other work does not decide it.
void costliest(benchmark::State& state, bool sprite) {
    Stage stage;
    const int effect = static_cast<int>(state.range(0));
    std::vector<double> best;
    for (auto _ : state) {
        const auto times = stage.frameTimes(effect, sprite);
        if (times.size() >= Stage::kMaxFrames) {
            state.SkipWithError("the transition did not end");
            return;
        }
        double total = 0;
        if (best.empty()) best.assign(times.size(), 1e9);
        for (std::size_t i = 0; i < times.size() && i < best.size(); ++i) {
            best[i] = std::min(best[i], times[i]);
            total += times[i];
        }
        state.SetIterationTime(total);
    }
    const double worst = best.empty() ? 0 : *std::max_element(best.begin(), best.end());
    state.counters["frames"] = static_cast<double>(best.size());
    state.counters["worst_us"] = worst * 1e6;
    state.counters["x_memcpy"] = worst / memcpySeconds();
}

void BM_TransitionCostliestFrame(benchmark::State& state) { costliest(state, false); }
// Strips, bands and columns; zoom-ins; the default and numbered fades; the
// slide; the wave and the noise; the mosaic blends; the rule wipes and fades.
BENCHMARK(BM_TransitionCostliestFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->ArgsProduct({{7, 11, 13, 16, 17, 19, 5, 22, 3, 25, 29, 38, 43, 40, 41, 42, 60, 61, 62, 63}});

// The sprite zooms with a full-screen 32-bit sprite, from about 4x down.
void BM_SpriteZoomCostliestFrame(benchmark::State& state) { costliest(state, true); }
BENCHMARK(BM_SpriteZoomCostliestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Arg(23)->Arg(24);

}  // namespace

BENCHMARK_MAIN();
