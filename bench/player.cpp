// The player alone skipping through scripts of 1,000 to 200,000 records of
// messages, text lines, flags, registers, conditions and jumps, without
// drawing waits: ticks per second on one core, against the goal of 20,000
// ticks per second (the shell's pacing then bounds skipping, not the player).
// A jump and its label every ten records: the rate stays the same whatever
// the script's length when a jump costs the same at every size.
//
// A tick here runs the record loop as the frame tick does in state 1: again
// while a call asks for re-dispatch, and the wait a text line or page end
// starts is ended at once, as skipping does.
//
// The frame tick itself on a long script of text lines with line and page
// waits, timed and click waits, timer and animation waits: driven by a left
// click every few frames, by auto mode, and by Ctrl-skip with the shell's
// extra ticks. Ticks per second against the same goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/player_stage.h"
#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "platform/window.h"
#include "player/scnplay.h"
#include "tests/player/window_layouts.h"
#include "tools/scenariowriter.h"
#include "tools/scratch.h"
#include "tools/scriptasm.h"
#include "tools/soundrecorder.h"

namespace {

constexpr double kGoalTicksPerSecond = 20000;
constexpr int kRecords = 10000;

// Blocks of ten records, each with two text lines.
std::string benchScript(int records) {
    std::string s;
    for (int i = 0; i * 10 < records; ++i) {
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

// A player on an 800 x 600 screen started on one scenario entry written
// from its text form.
class BenchPlayer : public benchstage::PlayerStage {
public:
    BenchPlayer(const char* entry, const std::string& source, bool gameLayouts) {
        tools::ScenarioWriter scenario;
        std::string error;
        if (!scenario.addSource(entry, source, &error)) {
            std::fprintf(stderr, "%s script: %s\n", entry, error.c_str());
            std::abort();
        }
        const std::string path = scratch.file(std::string(entry) + ".scb");
        scenario.save(path);
        // The game's layouts, so lines are typed into the message window with real glyphs.
        if (gameLayouts) playertest::addGameLayouts(box, scratch);
        player.ScnArchive = std::make_unique<TArcLoad>();
        player.ScnArchive->Open(path);
        player.StartScenario(entry);
    }
};

void reportTicks(benchmark::State& state, double ticks) {
    state.counters["ticks_per_s"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
    state.counters["x_goal"] = benchmark::Counter(ticks / kGoalTicksPerSecond, benchmark::Counter::kIsRate);
}

class SkipRun : public BenchPlayer {
public:
    explicit SkipRun(int records = kRecords) : BenchPlayer("Bench", benchScript(records), false) {
        player.SkipOn = true;
        player.PlayState.WindowCount = 1;
        player.PlayState.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset;
    }

    // One tick; returns the records' end back to the start.
    void tick() {
        while (player.RunCommands() && player.State == psRun) {
        }
        if (player.State == psEnded) {
            player.ScriptPos = 0;
            player.Running = true;
        }
        if (player.State != psRun) player.State = psRun;
        // The text store of a page fills up; a new page empties it.
        player.PlayState.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset;
    }
};

// The argument is the script's number of records.
void BM_SkipTicks(benchmark::State& state) {
    SkipRun run(static_cast<int>(state.range(0)));
    for (auto _ : state) run.tick();
    reportTicks(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SkipTicks)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(200000);

// Blocks of waits, looping: a line wait, a page wait, timed, click, timer and
// animation waits.
std::string waitScript() {
    std::string s = "label top\n";
    for (int i = 0; i < 500; ++i) {
        const std::string n = std::to_string(i);
        s += "msg " + n + "\n";
        s += "text \"\\x82\\xA0\\x82\\xA2 " + n + "/c\"\n";
        s += "text \"\\x82\\xA4\\x82\\xA6\"\n";
        s += "page\n";
        s += "wait 3\n";
        s += "wait 0\n";
        s += "sys 16\n";
        s += "sys 17 d:40\n";
        s += "sys 43\n";
        s += "reg + " + std::to_string(i % 1024) + " 1\n";
    }
    s += "jump top\n";
    return s;
}

class TickRun : public BenchPlayer {
public:
    TickRun() : BenchPlayer("Waits", waitScript(), true) {}

    // One 33 ms frame: the frame tick, then extraTicks ticks without a frame step.
    void frame(int extraTicks = 0) {
        clock.advance(33);
        player.Tick(true);
        for (int i = 0; i < extraTicks; ++i) player.Tick(false);
    }
};

void BM_TickWithClicks(benchmark::State& state) {
    TickRun run;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 4 == 0) run.player.MouseDown(TMouseButton::Left, {}, 400, 300);
        run.frame();
    }
    reportTicks(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TickWithClicks);

void BM_TickAutoMode(benchmark::State& state) {
    TickRun run;
    run.player.SetAutoMode(true);
    run.player.AutoWait = 5;
    for (auto _ : state) run.frame();
    reportTicks(state, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TickAutoMode);

// Ctrl held: skip on, and three extra ticks per frame as the idle loop runs them.
void BM_TickCtrlSkip(benchmark::State& state) {
    TickRun run;
    run.player.KeyDown(plat::vk::Control, {});
    for (auto _ : state) {
        run.player.KeyDown(plat::vk::Control, {});  // the key repeats while held
        run.frame(3);
    }
    reportTicks(state, static_cast<double>(state.iterations()) * 4);
}
BENCHMARK(BM_TickCtrlSkip);

// The same script through the frame tick itself, as the shell's extra skip
// ticks call it (no frame step), with skip on.
void BM_SkipFrameTicks(benchmark::State& state) {
    SkipRun run;
    for (auto _ : state) {
        run.player.Tick(false);
        if (run.player.State == psEnded) {
            run.player.ScriptPos = 0;
            run.player.State = psRun;
            run.player.Running = true;
            run.player.Paused = false;
        }
        run.player.PlayState.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset;
    }
    reportTicks(state, static_cast<double>(state.iterations()));
    state.counters["records"] = static_cast<double>(run.player.ScriptPos);
}
BENCHMARK(BM_SkipFrameTicks);

}  // namespace

BENCHMARK_MAIN();
