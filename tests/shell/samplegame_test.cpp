// The sample game through the real player: it starts from its title menu,
// types its first line, takes a choice by click and ends back at the title.
#include "graphics/dibbox.h"
#include "shell/strings.h"
#include "shell_fixture.h"
#include "tools/samplegame_text.h"

namespace shelltest {
namespace {

class SampleGame : public ShellFixture {
protected:
    SampleGame() {
        start.Args = {TOVAN_SAMPLE_DIR};
        form = std::make_unique<TMainForm>(services(), start);
        form->FormCreate();
        form->FormShow();
    }

    // Frames until done() holds, clicking through waits; false after limit frames.
    template <class F>
    bool playUntil(F done, bool click, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            bool idle = false;
            form->AppIdle(idle);
            const int s = form->Player->State;
            if (click && (s == psPageWait || s == psClickWait || s == psLineWait))
                form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, 400, 550);
        }
        return done();
    }

    // Waits for the title menu and presses its start button (at 400, 352 in
    // the sample's title pack); false when the menu never came up.
    bool startFromTheTitle() {
        if (!playUntil([&] { return form->ShellState == ssTitle && form->SubState == 3; }, false)) return false;
        form->FormMouseMove(TShiftState {}, 400, 352);
        form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, 400, 352);
        return form->ShellState == ssPlaying;
    }

    std::unique_ptr<TMainForm> form;
};

TEST_F(SampleGame, TheFirstLineIsTypedInTheMessageWindow) {
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(startFromTheTitle());
    ASSERT_TRUE(playUntil([&] { return p.State == psPageWait; }, false));
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_EQ(p.GetCurrentWindowName(), shell_text::kLayoutEvent);
    EXPECT_TRUE(p.WindowVisible);
    EXPECT_STREQ(p.GetHistoryLine(static_cast<int>(p.HistoryCount) - 1), "/") << "the page ended";
    EXPECT_TRUE(dialogs.messages.empty());
    // The music of the game plays and the first voice was asked for.
    bool music = false, voice = false;
    for (const std::string& c : sound.Calls) {
        music = music || c == "PlayWSM 2";
        voice = voice || c.rfind("PlayVoice", 0) == 0;
    }
    EXPECT_TRUE(music);
    EXPECT_TRUE(voice);
}

TEST_F(SampleGame, AChoiceByClickSetsTheFlagAndTheRoadEndsAtTheTitle) {
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(startFromTheTitle());
    ASSERT_TRUE(playUntil([&] { return p.State == psMenuWait && p.Choices.size() == 2; }, true));
    // Click the first choice (the garden).
    const tagSBUTTON& garden = *p.Choices.front();
    const int x = (garden.Left + garden.Right) / 2, y = (garden.Top + garden.Bottom) / 2;
    form->FormMouseMove(TShiftState {}, x, y);
    bool idle = false;
    form->AppIdle(idle);
    form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, x, y);
    form->AppIdle(idle);
    EXPECT_EQ(p.FlagAt(1), 1);
    // The rest of the road, clicked through, ends back at the title.
    ASSERT_TRUE(playUntil([&] { return form->ShellState == ssTitle && form->SubState == 2; }, true));
    EXPECT_TRUE(dialogs.messages.empty());
}

// Ctrl held through the whole road: the skip ticks present at most once per
// 16 ms of the clock, and what the screen shows at the end is the picture.
TEST_F(SampleGame, SkippingPresentsAtTheRefreshRateAndShowsTheLastPicture) {
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(startFromTheTitle());
    window.screen.areas.clear();
    const std::uint32_t begin = clock.Now;
    int frames = 0;
    for (; frames < 3000 && form->ShellState != ssTitle; ++frames) {
        p.CtrlSkipOn();
        bool idle = false;
        form->AppIdle(idle);
        if (p.State == psMenuWait && !p.Choices.empty()) {
            p.FocusNextChoice();
            p.SelectFocusedChoice();
        }
    }
    ASSERT_EQ(form->ShellState, ssTitle) << "the road ends at the title";
    const std::uint32_t elapsed = clock.Now - begin;
    EXPECT_GT(elapsed / 33, 3u) << "the road took frames of skip ticks";
    EXPECT_LE(window.screen.areas.size(), elapsed / TMainForm::kPresentIntervalMs + 1);
    // The title's frames show the title picture whole.
    for (int i = 0; i < 3; ++i) {
        bool idle = false;
        form->AppIdle(idle);
    }
    const TDIBUnit& back = *form->Box->BackBuffer;
    for (int y = 0; y < 600; y += 37) {
        for (int x = 0; x < 800; x += 41) {
            const std::uint8_t* shown = window.screen.pixel(x, y);
            const std::uint8_t* drawn = back.ScanLine(y) + x * 3;
            ASSERT_EQ((std::vector<int> {shown[0], shown[1], shown[2]}), (std::vector<int> {drawn[0], drawn[1], drawn[2]}))
                << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace shelltest
