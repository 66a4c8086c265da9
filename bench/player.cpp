// The player alone skipping through a 10,000-record script of messages, text
// lines, flags, registers, conditions and jumps, without drawing waits: ticks
// per second on one core, against the goal of 20,000 ticks per second (the
// shell's pacing then bounds skipping, not the player).
//
// A tick here runs the record loop as the frame tick does in state 1: again
// while a call asks for re-dispatch, and the wait a text line or page end
// starts is ended at once, as skipping does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tools/scenariowriter.h"
#include "tools/scratch.h"
#include "tools/scriptasm.h"
#include "tools/soundrecorder.h"

namespace {

constexpr double kGoalTicksPerSecond = 20000;
constexpr int kRecords = 10000;

// Blocks of ten records, each with two text lines.
std::string benchScript() {
    std::string s;
    for (int i = 0; i * 10 < kRecords; ++i) {
        const std::string n = std::to_string(i);
        s += "msg " + n + "\n";
        s += "text \"\\x82\\xA0\\x82\\xA2\\x82\\xA4 line " + n + "\"\n";
        s += "flag + " + std::to_string(i % 1024) + "\n";
        s += "reg + " + std::to_string(i % 1024) + " 1\n";
        s += "sys 1 w:" + std::to_string(i % 1024) + "\n";  // IF flag
        s += "text \"\\x82\\xA6\\x82\\xA8 /p\"\n";
        s += "sys 4\n";  // ENDIF
        s += "jump l" + n + "\n";
        s += "label l" + n + "\n";
        s += "page\n";
    }
    return s;
}

class SkipRun {
public:
    SkipRun() {
        box.CreateScreen(800, 600);
        tools::ScenarioWriter scenario;
        scenario.addSource("Bench", benchScript());
        const std::string path = scratch.file("bench.scb");
        scenario.save(path);
        player.SetServices(&sound, &clock, &random);
        player.AttachScreen(&box);
        player.ScnArchive = std::make_unique<TArcLoad>();
        player.ScnArchive->Open(path);
        player.StartScenario("Bench");
        player.SkipOn = true;
        player.PlayState.WindowCount = 1;
        player.PlayState.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset;
    }

    // One tick; returns the records' end back to the start.
    void tick() {
        while (player.RunCommands() && player.State == ssRun) {
        }
        if (player.State == ssEnded) {
            player.ScriptPos = 0;
            player.Running = true;
        }
        if (player.State != ssRun) player.State = ssRun;
        // The text store of a page fills up; a new page empties it.
        player.PlayState.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset;
    }

    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scoped {dialogs};
    TDIBBox box;
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random {1};
    tools::ScratchDir scratch;
    TScnPlay player;
};

void BM_SkipTicks(benchmark::State& state) {
    SkipRun run;
    for (auto _ : state) run.tick();
    const auto ticks = static_cast<double>(state.iterations());
    state.counters["ticks_per_s"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
    state.counters["x_goal"] = benchmark::Counter(ticks / kGoalTicksPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipTicks);

// The same script through the frame tick itself, as the shell's extra skip
// ticks call it (no frame step), with skip on.
void BM_SkipFrameTicks(benchmark::State& state) {
    SkipRun run;
    for (auto _ : state) {
        run.player.Tick(false);
        if (run.player.State == ssEnded) {
            run.player.ScriptPos = 0;
            run.player.State = ssRun;
            run.player.Running = true;
            run.player.Paused = false;
        }
        run.player.PlayState.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset;
    }
    const auto ticks = static_cast<double>(state.iterations());
    state.counters["ticks_per_s"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
    state.counters["x_goal"] = benchmark::Counter(ticks / kGoalTicksPerSecond, benchmark::Counter::kIsRate);
    state.counters["records"] = static_cast<double>(run.player.ScriptPos);
}
BENCHMARK(BM_SkipFrameTicks);

}  // namespace

BENCHMARK_MAIN();
