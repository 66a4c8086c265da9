// The choice hover test and the overlay animation step against the 33 ms
// frame: one pointer move over 64 choice buttons (text, bitmap, object and
// animated ones) with 21 overlay animations running, and one frame of
// stepping and drawing 21 overlay animations. Each figure is also printed as
// a share of the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/player_stage.h"
#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tests/player/choices_data.h"
#include "tools/arcwriter.h"
#include "tools/scratch.h"
#include "tools/scriptwriter.h"
#include "tools/soundrecorder.h"

namespace {

constexpr double kFrameSeconds = 0.033;
constexpr int kOverlayCellSize = 96;
constexpr char kPanel[] = "\x91\x49\x91\xF0\x83\x70\x83\x6C\x83\x8B";  // 選択パネル

std::map<std::string, double>& shares() {
    static std::map<std::string, double> s;
    return s;
}

// A player on an 800 x 600 screen with 21 running overlay animations and,
// optionally, 64 choice buttons.
struct Stage : benchstage::PlayerStage {
    explicit Stage(bool withChoices) {
        const auto small = choicedata::animationFile();
        const auto large = choicedata::animationFile(kOverlayCellSize);
        {
            plat::File h = plat::File::openReadReal(scratch.write("btn.bal", small));
            box.LoadBal(h, "btn.bal");
        }
        {
            plat::File h = plat::File::openReadReal(scratch.write("big.bal", large));
            box.LoadBal(h, "big");
        }
        tools::ArcWriter data;
        data.add("btn.mbf", choicedata::buttonPack());
        data.save(scratch.file("data.arc"));
        player.DataArchive = std::make_unique<TArcLoad>();
        player.DataArchive->Open(scratch.file("data.arc"));
        choicedata::addChoiceLayout(box, kPanel, 0, 0, {0x60, 0x60, 0x60});
        player.Running = true;
        player.State = psMenuWait;

        for (int i = 0; i < TScnPlayState::kOverlays; ++i)
            run(record('P', tools::RecordPayload().ch('A').u8(0).cstr("big.loop")), &TScnPlay::CmdOverlay);
        if (!withChoices) return;
        // 40 text buttons in two columns, then 8 each of bitmap, object and animated buttons.
        run(record('$', tools::RecordPayload().ch('[').s16(0).s16(0).s16(0).s16(14)), &TScnPlay::CmdButton);
        for (int i = 0; i < 40; ++i) {
            if (i == 20) run(record('$', tools::RecordPayload().ch('[').s16(220).s16(0).s16(0).s16(14)), &TScnPlay::CmdButton);
            addButton(0, 0, "text" + std::to_string(i), kPanel);
        }
        for (int i = 0; i < 8; ++i) addButton(450 + 40 * (i % 4), 300 + 40 * (i / 4), "bmp", "Mbtn.mbf");
        for (int i = 0; i < 8; ++i) addButton(450 + 40 * (i % 4), 400 + 40 * (i / 4), "obj", "Obtn.bal");
        for (int i = 0; i < 8; ++i) addButton(450 + 40 * (i % 4), 500 + 40 * (i / 4), "anim", "Abtn.bal");
        player.StepAnimations();
        auto word = std::make_unique<LINKWORDS>();
        word->Left = 600;
        word->Top = 100;
        word->Right = 700;
        word->Bottom = 120;
        player.Links.push_back(std::move(word));
    }

    const std::uint8_t* record(char kind, const tools::RecordPayload& payload) {
        tools::ScriptWriter w;
        w.record(kind, payload);
        const auto bytes = w.build();
        std::copy(bytes.begin(), bytes.end(), player.ScriptBuffer.begin());
        player.ScriptSize = static_cast<int>(bytes.size()) - 1;
        return player.ScriptBuffer.data();
    }
    void run(const std::uint8_t* rec, void (TScnPlay::*cmd)(const std::uint8_t*)) { (player.*cmd)(rec); }
    void addButton(int x, int y, const std::string& caption, const std::string& look) {
        run(record('$', tools::RecordPayload()
                            .s16(static_cast<std::int16_t>(x))
                            .s16(static_cast<std::int16_t>(y))
                            .cstr(caption)
                            .cstr("L")
                            .cstr(look)),
            &TScnPlay::CmdButton);
    }
};

void report(benchmark::State& state, const char* name, double seconds) {
    const double perIteration = seconds / static_cast<double>(state.iterations());
    shares()[name] = perIteration / kFrameSeconds * 100.0;
    state.counters["frame_share_%"] = shares()[name];
}

// One pointer move: it alternates between a point that misses every button
// (all 64 tested, then the link word) and the last animated button (64
// tested, focus moved: the old look redrawn, the new one set).
void BM_HoverOverChoices(benchmark::State& state) {
    Stage stage(true);
    TScnPlay& p = stage.player;
    const tagSBUTTON& last = *p.Choices.back();
    const int hitX = last.X + 5, hitY = last.Y + 5;
    bool onButton = false;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (onButton)
            p.HoverTest(hitX, hitY);
        else
            p.HoverTest(790, 590);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        onButton = !onButton;
        state.PauseTiming();
        stage.sound.Calls.clear();
        state.ResumeTiming();
    }
    report(state, "hover over 64 choices, 21 overlays running", seconds);
}
BENCHMARK(BM_HoverOverChoices);

// One frame of stepping and drawing 21 overlay animations of 96 x 96 cells.
void BM_StepOverlays(benchmark::State& state) {
    Stage stage(false);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        stage.player.StepAnimations();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(stage.box.BackBuffer->Bits);
    }
    report(state, "step and draw 21 overlays", seconds);
}
BENCHMARK(BM_StepOverlays);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nShare of the 33 ms frame:\n");
    for (const auto& [name, share] : shares()) std::printf("  %-45s %8.4f %%\n", name.c_str(), share);
    return 0;
}
