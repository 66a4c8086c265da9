// The idle handler's timing on a scripted clock, the frame step by shell
// state, and the moves between the first frame, the title and a game.
#include "graphics/dibbox.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// Runs the form's idle handler and frame step by hand on a scripted clock and checks the sleeps,
// the player's ticks and the changes of shell state. The fixture parks the form in ssNone, so a
// test that needs another state sets it before stepping. The idle tests measure what is left of a
// 33 ms frame once the step has taken its time; the others call FrameStep directly and so involve
// no waiting.
class FrameLoop : public ShellFixture {
protected:
    FrameLoop() {
        form = createdForm();
        form->FormShow();
        form->ShellState = ssNone;  // frames without a player tick
        clock.Sleeps.clear();
    }

    // One idle call in which the frame step takes stepMs.
    bool idle(std::uint32_t stepMs) {
        // The clock moves on by one entry per reading: nothing at the frame's start, then stepMs
        // at the reading after the frame step.
        clock.Steps = {0, stepMs};
        // Starts as true so that a false result can only come from AppIdle, which sets it to ask
        // for the next idle call at once. A call that returns early leaves it true.
        bool done = true;
        form->AppIdle(done);
        return done;
    }

    std::unique_ptr<TMainForm> form;
};

TEST_F(FrameLoop, NoFrameRunsBeforeTheFormIsShown) {
    form->NotReady = true;
    // A frame step draws one random number, so an untouched sequence proves that none ran.
    random.seed(3);
    const std::uint32_t before = clock.Now;
    EXPECT_TRUE(idle(5));
    EXPECT_EQ(clock.Now, before) << "the clock is not even read";
    plat::Random reference(3);
    EXPECT_EQ(random.next(), reference.next()) << "no frame step drew a number";
}

TEST_F(FrameLoop, AFrameSleepsToItsDeadlineExceptWhenLittleOrNothingIsLeft) {
    struct Case {
        std::uint32_t stepMs;
        std::vector<std::uint32_t> sleeps;
    };
    const Case cases[] = {
        {5, {28}},   // an ordinary frame: 33 ms from its start
        {0, {33}},
        {31, {2}},
        {32, {}},    // 1 ms left: no sleep
        {33, {}},
        {40, {}},    // an overrun: the next frame follows at once, no catch-up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepMs);
        clock.Sleeps.clear();
        EXPECT_FALSE(idle(c.stepMs));
        EXPECT_EQ(clock.Sleeps, c.sleeps);
    }
}

TEST_F(FrameLoop, SkippingFillsTheSlackWithTicksOneMillisecondApart) {
    for (bool instant : {true, false}) {
        SCOPED_TRACE(instant);
        // One flag is set at a time, so each has to bring on the skipping by itself.
        form->Player->Instant = instant;
        form->Player->HighSkip = !instant;
        clock.Sleeps.clear();
        EXPECT_FALSE(idle(5));
        // From 5 ms until 1 ms is left: 27 ticks, each followed by a 1 ms sleep.
        EXPECT_EQ(clock.Sleeps, std::vector<std::uint32_t>(27, 1));
        clock.Sleeps.clear();
        EXPECT_FALSE(idle(40));
        EXPECT_TRUE(clock.Sleeps.empty()) << "an overrun frame gets no extra ticks";
    }
}

// Paints closer together than the screen's refresh show the newest picture
// once the interval has passed; none is lost.
TEST_F(FrameLoop, PresentsComeAtMostOncePerRefreshIntervalAndTheNewestWins) {
    TDIBBox& box = *form->Box;
    const auto paint = [&](int red) {
        box.Fill(nullptr, red, 0, 0);
        box.BackBuffer->AddDirty(0, 0, 800, 600);
        form->PaintHook();
    };
    const auto shownRed = [&] { return window.screen.pixel(10, 10)[2]; };
    window.screen.areas.clear();
    paint(10);
    EXPECT_EQ(window.screen.areas.size(), 1u) << "the first paint shows at once";
    EXPECT_EQ(shownRed(), 10);
    clock.Now += 5;
    paint(20);
    clock.Now += 10;
    paint(30);
    form->PresentIfDue();
    EXPECT_EQ(window.screen.areas.size(), 1u) << "15 ms after the last present";
    EXPECT_EQ(shownRed(), 10);
    clock.Now += 1;
    form->PresentIfDue();
    EXPECT_EQ(window.screen.areas.size(), 2u);
    EXPECT_EQ(shownRed(), 30) << "the newest picture";
    clock.Now += 40;
    form->PresentIfDue();
    EXPECT_EQ(window.screen.areas.size(), 2u) << "nothing waits";
    paint(40);
    EXPECT_EQ(window.screen.areas.size(), 3u) << "a paint after the interval shows at once";
    EXPECT_EQ(shownRed(), 40);
}

TEST_F(FrameLoop, TheWrapOfTheMillisecondClockIsAnOrdinaryFrame) {
    // 16 ms before the wrap, so the deadline 33 ms on is 17. Compared by size, that would look
    // long past; only the unsigned difference gives the 28 ms left.
    clock.Now = 0xFFFFFFF0u;
    EXPECT_FALSE(idle(5));
    EXPECT_EQ(clock.Sleeps, std::vector<std::uint32_t> {28});
    clock.Now = 0xFFFFFFF0u;
    clock.Sleeps.clear();
    form->Player->Instant = true;
    EXPECT_FALSE(idle(5));
    EXPECT_EQ(clock.Sleeps, std::vector<std::uint32_t>(27, 1)) << "skip stops at the deadline across the wrap";
}

TEST_F(FrameLoop, EveryFrameStepDrawsOneNumberAndDiscardsIt) {
    random.seed(11);
    form->FrameStep();
    plat::Random reference(11);
    // The reference skips exactly one number, so a step that drew none or two would leave the
    // sequences apart.
    reference.next();
    EXPECT_EQ(random.next(), reference.next());
    EXPECT_FALSE(form->InFrame);
}

TEST_F(FrameLoop, TheFirstFrameGoesToTheTitleWithItsMovie) {
    form->ShellState = ssStartUp;
    form->NotReady = false;
    window.calls.clear();
    sound.Calls.clear();
    form->FrameStep();
    EXPECT_EQ(form->ShellState, ssTitle);
    // State 0 still has the opening movie ahead; after a game the title is entered at 2 instead.
    EXPECT_EQ(form->SubState, 0);
    EXPECT_FALSE(form->InFrame);
    EXPECT_FALSE(form->FullScreen);
    EXPECT_EQ(window.calls, (std::vector<std::string> {"cursor busy", "cursor default"}));
    EXPECT_EQ(sound.Calls.front(), "SetWSMEnabled 1");
}

TEST_F(FrameLoop, TheFirstFrameEntersFullScreenWhenTheSettingSaysSo) {
    form->ShellState = ssStartUp;
    form->System.FullScreenSetting = 1;
    window.calls.clear();
    form->FrameStep();
    ASSERT_FALSE(window.calls.empty());
    // The switch must be the first call, ahead of the busy cursor that otherwise opens the log.
    EXPECT_EQ(window.calls.front(), "fullscreen on");
    EXPECT_TRUE(form->FullScreen);
    EXPECT_EQ(form->ShellState, ssTitle);
}

TEST_F(FrameLoop, TheTitleStartsTheGameAndItsEndReturnsToTheTitlePicture) {
    form->GoToTitle(true);
    EXPECT_EQ(form->EndMeaning, TEndMeaning::Nothing);
    form->FrameStep();
    form->FrameStep();
    EXPECT_EQ(form->SubState, 3) << "no opening movie here: the title screen";
    form->TitleMenuClick(0);
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_EQ(form->EndMeaning, TEndMeaning::Game) << "an end leads back to the title";
    form->Player->OnEnd(nullptr);
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_EQ(form->SubState, 2) << "no opening movie after a game";
    EXPECT_EQ(form->EndMeaning, TEndMeaning::Nothing);
}

TEST_F(FrameLoop, AGameWhoseFirstScriptCannotBeReadGoesBackToTheTitle) {
    tools::ArcWriter scenario;  // the tables, no first script
    scenario.add("FlgTbl", std::vector<std::uint8_t>(16, 1));
    scenario.save(scratch.file("TovanTrial.SCB"));
    TMainForm game(services(), start);
    game.FormCreate();
    game.FormShow();
    game.GoToTitle(false);
    game.FrameStep();
    ASSERT_EQ(game.SubState, 3);
    dialogs.messages.clear();

    game.TitleMenuClick(0);
    // ファイルが見つかりません:スタート
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), std::string {"\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2"
                                                          "\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1:\x83X\x83^\x81[\x83g"});
    EXPECT_EQ(game.ShellState, ssTitle);
    EXPECT_EQ(game.SubState, 2);
    EXPECT_EQ(game.EndMeaning, TEndMeaning::Nothing);
    game.FrameStep();
    EXPECT_EQ(game.SubState, 3) << "the title screen is built again";
}

TEST_F(FrameLoop, GoingToTheTitleReappliesTheMusicSetting) {
    form->System.SoundOff = 1;
    sound.Calls.clear();
    form->GoToTitle(false);
    // The setting is the reverse of the call's argument: SoundOff 1 gives SetWSMEnabled 0.
    EXPECT_EQ(sound.Calls.front(), "SetWSMEnabled 0");
    form->System.SystemCursor = 1;
    window.calls.clear();
    form->GoToTitle(false);
    EXPECT_EQ(window.calls.back(), "cursor arrow");
}

TEST_F(FrameLoop, AScriptedMovieHoldsThePlayerUntilItEnds) {
    form->ShellState = ssMovie;
    form->Player->SetPaused(true);
    form->Box->MoviePlaying = true;
    form->FrameStep();
    EXPECT_EQ(form->ShellState, ssMovie);
    EXPECT_TRUE(form->Player->Paused);
    form->Box->MoviePlaying = false;
    form->FrameStep();
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->Player->Paused);
}

// A running player in a long timed wait counts its ticks down in Countdown.
class TickCount : public FrameLoop {
protected:
    TickCount() {
        form->Player->Running = true;
        form->Player->State = psTimedWait;
        form->Player->Countdown = 1000;
    }
    int ticks() const { return 1000 - form->Player->Countdown; }
};

TEST_F(TickCount, EachStateTicksThePlayerOnceExceptTheFirstFrameNothingAndAMovie) {
    struct Case {
        TShellState state;
        int ticks;
    };
    const Case cases[] = {{ssNone, 0}, {ssPlaying, 1}, {ssDialog, 1}, {ssExtras, 1}, {static_cast<TShellState>(77), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        form->Player->Countdown = 1000;
        form->ShellState = c.state;
        form->FrameStep();
        EXPECT_EQ(ticks(), c.ticks);
    }
    form->Player->Countdown = 1000;
    // Checked apart from the table, because this step leaves ssStartUp and goes on to the title.
    form->ShellState = ssStartUp;
    form->FrameStep();
    EXPECT_EQ(ticks(), 0) << "the first frame has no tick";
}

TEST_F(TickCount, TheFrameInWhichAScriptedMovieEndsTicksTwice) {
    form->ShellState = ssMovie;
    form->Player->SetPaused(true);
    form->Box->MoviePlaying = true;
    form->FrameStep();
    EXPECT_EQ(ticks(), 0);
    form->Box->MoviePlaying = false;
    form->FrameStep();
    // Both ticks belong to the second step, as the count was still 0 after the first. A single
    // tick here would change the timing of scripts after a movie.
    EXPECT_EQ(ticks(), 2);
    EXPECT_EQ(form->ShellState, ssPlaying);
}

TEST_F(TickCount, SkipTicksFillTheFrame) {
    form->ShellState = ssPlaying;
    form->Player->SkipOn = true;
    idle(5);
    // The frame's own tick comes first, then 27 in the 28 ms left over. SkipOn fills the slack
    // just as Instant and HighSkip do.
    EXPECT_EQ(ticks(), 1 + 27);
}

TEST_F(FrameLoop, RequestRedrawAsksThePlayerToPresent) {
    form->Player->NeedRedraw = false;
    form->RequestRedraw();
    EXPECT_TRUE(form->Player->NeedRedraw);
    // The player's redraw hook presents the dirty rectangle.
    form->Box->Fill(nullptr, 1, 2, 3);
    // Clears the area left by the fill, so the rectangle added next is the only one that the hook
    // can present.
    form->Box->BackBuffer->ResetDirty();
    form->Box->BackBuffer->AddDirty(10, 20, 30, 40);
    window.screen.areas.clear();
    form->Player->OnRedraw(form->Player.get());
    EXPECT_EQ(window.screen.areas, (std::vector<plat::RecordingScreen::Area> {{10, 20, 30, 40}}));
}

}  // namespace
}  // namespace shelltest
