// One frame of the running game, and the main road of the sample game in
// skip mode.
//
// Frame: the shell's frame step on the sample game while a line is typed
// and the sparkle animation runs, presented to a recording screen; reported
// as a share of the 33 ms frame (goal: under 3 %).
//
// Skip: the main road from its start to its end with skip on, through the
// real idle handler on the system clock, the first choice taken at each
// choice; the wall time is set against the pacing of the frame loop
// (one 1 ms sleep per extra tick): a ratio near 1 means nothing else limits it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/gamewindow.h"
#include "platform/random.h"
#include "shell/mainform.h"
#include "tools/samplegame.h"
#include "tools/samplegame_text.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace {

// A clock that counts its sleeps and otherwise runs on the system clock.
class CountingClock : public plat::Clock {
public:
    std::uint32_t nowMs() override { return system_.nowMs(); }
    void sleepMs(std::uint32_t ms) override {
        sleptMs += ms;
        ++sleeps;
        system_.sleepMs(ms);
    }
    std::uint64_t sleptMs = 0;
    std::uint64_t sleeps = 0;

private:
    plat::SystemClock system_;
};

// The program on the sample game, written once into a scratch directory.
struct Game {
    explicit Game(plat::Clock& clock) : drives(scratch.file("no-mounts")) {
        tools::writeSampleGame(scratch.path());
        form = std::make_unique<TMainForm>(TShellServices {&window, &sound, &clock, &random, &drives},
                                           TProgramStart {scratch.path(), {}});
        form->FormCreate();
        form->FormShow();
    }

    // Offset of the text record holding text in the current script; -1 when none.
    int textRecordOffset(const char* text) const {
        const auto& script = form->Player->ScriptBuffer;
        for (int at = 0; at < form->Player->ScriptSize && script[at] != 0; at += script[at]) {
            if (script[at + 1] == 0x09 && std::strcmp(reinterpret_cast<const char*>(&script[at + 2]), text) == 0)
                return at;
        }
        return -1;
    }

    tools::ScratchDir scratch;
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scope {dialogs};
    plat::RecordingGameWindow window;
    tools::RecordingSound sound;
    plat::Random random {1};
    plat::MountTableDrives drives;
    std::unique_ptr<TMainForm> form;
};

void BM_FrameWhileTyping(benchmark::State& state) {
    plat::ManualClock clock;
    Game game(clock);
    TMainForm& form = *game.form;
    TScnPlay& player = *form.Player;
    // Click through the first two lines to the third, typed while the sparkle runs.
    for (int frames = 0; frames < 2000 && !(player.State == ssTyping && !player.Animations.empty()); ++frames) {
        form.FrameStep();
        clock.advance(33);
        if (player.State == ssPageWait || player.State == ssClickWait) {
            form.FormMouseDown(plat::MouseButton::Left, TShiftState {}, 400, 300);
        }
    }
    const int line = game.textRecordOffset(sample_text::kLine3);
    if (player.State != ssTyping || player.Animations.empty() || line < 0) {
        state.SkipWithError("the sample game did not reach its third line");
        return;
    }
    double busySeconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        form.FrameStep();
        busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        clock.advance(33);
        if (player.State != ssTyping) {
            // The line is typed: type it again.
            state.PauseTiming();
            player.ScriptPos = line;
            player.State = ssRun;
            form.FrameStep();
            state.ResumeTiming();
        }
    }
    state.counters["percent_of_33ms_frame"] = 100.0 * busySeconds / (static_cast<double>(state.iterations()) * 0.033);
}
BENCHMARK(BM_FrameWhileTyping)->Unit(benchmark::kMicrosecond);

void BM_MainRoadInSkipMode(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CountingClock clock;
        Game game(clock);
        TMainForm& form = *game.form;
        TScnPlay& player = *form.Player;
        bool started = false;
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        int frames = 0;
        // The first frame starts the game; it runs until the scenario's end returns to the title.
        for (; frames < 100000; ++frames) {
            bool done = false;
            form.AppIdle(done);
            if (form.ShellState == ssPlaying) started = true;
            if (started && form.ShellState == ssTitle) break;
            if (player.State == ssMenuWait && !player.Choices.empty()) {
                player.FocusNextChoice();
                player.SelectFocusedChoice();
            }
            // Ctrl held: its key repeats keep skipping on after a choice switched it off.
            player.CtrlSkipOn();
        }
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        state.counters["wall_ms"] = wallMs;
        state.counters["frames"] = frames;
        state.counters["one_ms_sleeps"] = static_cast<double>(clock.sleeps);
        state.counters["wall_over_pacing"] = wallMs / static_cast<double>(clock.sleptMs == 0 ? 1 : clock.sleptMs);
        if (!started || form.ShellState != ssTitle) state.SkipWithError("the main road did not end");
    }
}
BENCHMARK(BM_MainRoadInSkipMode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
