// One frame of typing as a share of the 33 ms frame: a 26 x 3 page on the
// message window at speed 1 with the outline on and a running wait icon,
// drawn into the back buffer with the real fonts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/player_stage.h"
#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "player/strings.h"
#include "tests/player/window_layouts.h"
#include "tools/balwriter.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace {

struct Stage : benchstage::PlayerStage {
    std::string line;
    int row = 0;

    Stage() {
        box.AntiAliasText = true;
        box.TextOutline = true;
        for (int i = 0; i < 16; ++i)
            box.Palette16[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 16), 200, 100, 0};
        playertest::addGameLayouts(box, scratch);
        // The icon: a 16 x 16 cell shown in turn, as the page-wait icon runs.
        std::vector<std::uint8_t> pal(1024, 0);
        pal[4] = 255;
        tools::DbCell cell;
        cell.Image = tools::cellImage8(16, 16, pal, std::vector<std::uint8_t>(256, 1));
        const auto file = tools::writeLoopingCell(scn_text::kClickSequence, cell, 1, 0);
        plat::File handle = plat::File::openReadReal(scratch.write("cursor.bal", file));
        box.LoadBal(handle, "CURSOR");
        player.LoadUiResources();
        player.OpenWindow(nullptr);
        player.CurrentWindow = &player.PlayState.Windows[0];
        player.TextSpeed = 1;
        player.BeginPage(player.CurrentWindow);
        SOANM& icon = *player.PageIcon;
        icon.X = 700;
        icon.Y = 560;
        icon.FrameIndex = 0;
        icon.Delay = 0;
        const char* kanji[] = {"\x8A\xBF", "\x8E\x9A", "\x89\xBC", "\x96\xBC", "\x95\xB6", "\x8F\x91"};
        for (int i = 0; i < 26; ++i) line += kanji[i % 6];
        startLine();
    }

    void startLine() {
        if (row == 3) {
            row = 0;
            player.BeginPage(player.CurrentWindow);
        }
        TScnPlay& p = player;
        p.TextRecord.fill(0);
        p.TextRecord[0] = static_cast<std::uint8_t>(2 + line.size() + 1);
        p.TextRecord[1] = 0x09;
        std::copy(line.begin(), line.end(), p.TextRecord.begin() + 2);
        tagTXTLAYOUT* l = box.LayoutAt(0);
        box.BeginText(l, row, reinterpret_cast<const char*>(p.TextRecord.data() + 2));
        p.State = psTyping;
        p.TypingCounter = 0;
        ++row;
    }

    // One frame: the typing step (a character every other frame at speed 1),
    // the name plate, the icon step.
    void frame() {
        TScnPlay& p = player;
        if (p.State != psTyping) startLine();
        p.TypeText();
        p.DrawNamePlate();
        box.StepAnim(*p.PageIcon, random);
        box.BackBuffer->ResetDirty();
    }
};

void BM_TypingFrame(benchmark::State& state) {
    Stage stage;
    double seconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        stage.frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    state.counters["share_of_33ms_%"] = frames > 0 ? 100.0 * (seconds / static_cast<double>(frames)) / 0.033 : 0;
}
BENCHMARK(BM_TypingFrame);

}  // namespace

BENCHMARK_MAIN();
