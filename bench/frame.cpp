// One frame of the running game, and the main road of the sample game in
// skip mode, both presented to a real window (SDL's dummy video driver unless
// SDL_VIDEODRIVER names another). Each starts as a player does: the title
// menu comes up and its start button is pressed.
//
// Frame: the shell's frame step on the sample game while a line is typed
// and the sparkle animation runs, presenting included; reported as a share
// of the 33 ms frame (goal: under 3 %).
//
// Skip: the main road from its start to its end with skip on, through the
// real idle handler on the system clock, the first choice taken at each
// choice; the wall time is set against the pacing of the frame loop
// (one 1 ms sleep per extra tick): a ratio near 1 means nothing else limits
// it. cpu_cores: the process's processor time over the wall time (goal:
// at most half a core). A road that does not end within kRoadLimitMs is an
// error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "bench/cpu_time.h"
#include "graphics/dibbox.h"
#include "graphics/screenrows.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/window.h"
#include "platform/random.h"
#include "shell/mainform.h"
#include "tools/samplegame.h"
#include "tools/samplegame_text.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace {

using benchtimes::processCpuSeconds;

constexpr double kRoadLimitMs = 120000;
// The title menu's start button of the sample game (its centre).
constexpr int kStartX = 400, kStartY = 352;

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

// A hidden window of the game's size; null when no video driver opens one.
std::unique_ptr<plat::Window> openWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto window = plat::Window::open("bench", 800, 600, true);
    // Rows converted as the program converts them.
    if (window) window->setRowExpander(ExpandRow24To32);
    return window;
}

// The sample game's files, written once for the whole run.
const tools::ScratchDir& sampleGame() {
    static const tools::ScratchDir dir;
    static const bool written = (tools::writeSampleGame(dir.path()), true);
    (void)written;
    return dir;
}

// The program on a fresh copy of the sample game in a scratch directory.
struct Game {
    Game(plat::Clock& clock, plat::GameWindow& window) : drives(scratch.file("no-mounts")) {
        std::filesystem::copy(sampleGame().path(), scratch.path(), std::filesystem::copy_options::recursive);
        form = std::make_unique<TMainForm>(TShellServices {&window, &sound, &clock, &random, &drives},
                                           TProgramStart {scratch.path(), {}});
        form->FormCreate();
        form->FormShow();
    }

    // Runs frames until the title menu is up, then presses its start button;
    // false when the menu did not come up within limit frames or the press
    // did not start the game.
    template <class Frame>
    bool startFromTheTitle(Frame frame, int limit = 300) {
        for (int i = 0; i < limit && !(form->ShellState == ssTitle && form->TitleMenu); ++i) frame();
        if (!form->TitleMenu) return false;
        form->FormMouseMove(TShiftState {}, kStartX, kStartY);
        form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, kStartX, kStartY);
        return form->ShellState == ssPlaying;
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
    tools::RecordingSound sound;
    plat::Random random {1};
    plat::MountTableDrives drives;
    std::unique_ptr<TMainForm> form;
};

void BM_FrameWhileTyping(benchmark::State& state) {
    const auto window = openWindow();
    if (!window) {
        state.SkipWithError("no window opened");
        return;
    }
    plat::ManualClock clock;
    Game game(clock, *window);
    TMainForm& form = *game.form;
    TScnPlay& player = *form.Player;
    const auto frame = [&] {
        form.FrameStep();
        clock.advance(33);
    };
    if (!game.startFromTheTitle(frame)) {
        state.SkipWithError("the title menu's start did not start the game");
        return;
    }
    // Click through the first two lines to the third, typed while the sparkle runs.
    for (int frames = 0; frames < 2000 && !(player.State == psTyping && !player.Animations.empty()); ++frames) {
        frame();
        if (player.State == psPageWait || player.State == psClickWait) {
            form.FormMouseDown(plat::MouseButton::Left, TShiftState {}, 400, 300);
        }
    }
    const int line = game.textRecordOffset(sample_text::kLine3);
    if (player.State != psTyping || player.Animations.empty() || line < 0) {
        state.SkipWithError("the sample game did not reach its third line");
        return;
    }
    double busySeconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        form.FrameStep();
        busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        clock.advance(33);
        if (player.State != psTyping) {
            // The line is typed: type it again.
            state.PauseTiming();
            player.ScriptPos = line;
            player.State = psRun;
            form.FrameStep();
            state.ResumeTiming();
        }
    }
    state.counters["percent_of_33ms_frame"] = 100.0 * busySeconds / (static_cast<double>(state.iterations()) * 0.033);
}
BENCHMARK(BM_FrameWhileTyping)->Unit(benchmark::kMicrosecond);

void BM_MainRoadInSkipMode(benchmark::State& state) {
    const auto window = openWindow();
    if (!window) {
        state.SkipWithError("no window opened");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        CountingClock clock;
        Game game(clock, *window);
        TMainForm& form = *game.form;
        TScnPlay& player = *form.Player;
        bool done = false;
        if (!game.startFromTheTitle([&] { form.AppIdle(done); })) {
            state.SkipWithError("the title menu's start did not start the game");
            return;
        }
        clock.sleptMs = 0;
        clock.sleeps = 0;
        state.ResumeTiming();
        const double cpuBegin = processCpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        const auto elapsedMs = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        };
        int frames = 0;
        int choices = 0;
        // It runs until the scenario's end returns to the title.
        for (; form.ShellState != ssTitle && elapsedMs() < kRoadLimitMs; ++frames) {
            // Ctrl held: its key repeats keep skipping on after a choice switched it off.
            player.CtrlSkipOn();
            form.AppIdle(done);
            if (player.State == psMenuWait && !player.Choices.empty()) {
                player.FocusNextChoice();
                player.SelectFocusedChoice();
                ++choices;
            }
        }
        const double wallMs = elapsedMs();
        state.counters["cpu_cores"] = (processCpuSeconds() - cpuBegin) * 1000.0 / wallMs;
        state.counters["wall_ms"] = wallMs;
        state.counters["frames"] = frames;
        state.counters["choices"] = choices;
        state.counters["history_lines"] = static_cast<double>(player.HistoryCount);
        state.counters["one_ms_sleeps"] = static_cast<double>(clock.sleeps);
        state.counters["wall_over_pacing"] = wallMs / static_cast<double>(clock.sleptMs == 0 ? 1 : clock.sleptMs);
        if (form.ShellState != ssTitle) {
            state.SkipWithError("the main road did not end in time");
            return;
        }
    }
}
// Each pass plays the whole road: one is enough (repetitions give more).
BENCHMARK(BM_MainRoadInSkipMode)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
