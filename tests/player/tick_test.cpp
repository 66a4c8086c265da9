// The frame tick and the input routing, driven state by state: clicks, keys
// and Ctrl in each wait, the hidden window, the menu wait, skip, skip-read,
// instant and auto mode, and what the tick returns.
#include <memory>
#include <string>
#include <vector>

#include "graphics/tanmr.h"
#include "tests/player/tick_driver.h"

namespace {

using playertest::TickFixture;

class TickInput : public TickFixture {
protected:
    // A running scenario whose records each end the run without a state of
    // their own (a 'W' record stopping all effects), so that a wait that ends
    // lands in state 1 and stays there; the tests set the states themselves.
    TickInput() {
        tools::ScriptWriter w;
        for (int i = 0; i < 400; ++i) w.record(TRecordKind::Sound, tools::RecordPayload().s16(0).s8(1).u8(0).cstr(""));
        startScript(w);
        player->CurrentLayout = box.LayoutAt(0) != nullptr ? box.LayoutAt(0) : &box.DefaultLayout;
        player->NeedRedraw = false;
        host.Events.clear();
        sound.Calls.clear();
    }
    // A window record in use, current, with layout id 0 (the right-click hide works on it).
    void withWindow() {
        player->PlayState.WindowCount = 1;
        player->CurrentWindow = &player->PlayState.Windows[0];
        player->WindowShownMark = true;
    }
    void latch(TMouseButton b) { player->MouseDown(b, {}, 10, 10); }
    static std::vector<std::string> withoutRepaints(const std::vector<std::string>& events) {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e != "OnRedraw" && e != "OnBeforeRedraw") out.push_back(e);
        return out;
    }
};

// ----- the advance rule ------------------------------------------------------

TEST_F(TickInput, AClickInATimedWaitCutsTheCountdownToTwo) {
    struct Case {
        int before, after;
    };
    for (const Case c : {Case {10, 2}, Case {3, 2}, Case {2, 2}, Case {1, 1}, Case {0, 0}}) {
        SCOPED_TRACE(c.before);
        player->State = psTimedWait;
        player->Countdown = c.before;
        player->Advance();
        EXPECT_EQ(player->Countdown, c.after);
        EXPECT_EQ(player->State, psTimedWait);
    }
}

TEST_F(TickInput, AClickWithTenFramesLeftLeavesTwo) {
    player->State = psTimedWait;
    player->Countdown = 10;
    EXPECT_EQ(driver.run("L . ."), "6 1 1");
}

TEST_F(TickInput, TheAdvanceRuleByState) {
    struct Case {
        TScnState state;
        TScnState after;
    };
    const Case cases[] = {
        {psClickWait, psRun}, {psLineWait, psRun}, {psPageWait, psRun}, {psCornerWait, psRun},
        {psTyping, psTyping},  // the rest of the line is typed by the next tick
        {psRun, psRun},        {psMenuWait, psMenuWait}, {psTransition, psTransition}, {psAnimWait, psAnimWait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        player->State = c.state;
        player->Instant = false;
        player->CharDelay = 3;
        player->VoiceRec.fill(7);
        sound.Calls.clear();
        player->Advance();
        EXPECT_EQ(player->State, c.after);
        // The voice reference is emptied first, in every state.
        EXPECT_EQ(player->VoiceRec[0], 0);
        EXPECT_EQ(player->VoiceRec[16], 0);
        EXPECT_EQ(player->VoiceRec[8], 7);
        if (c.state == psTyping) {
            EXPECT_TRUE(player->Instant);
            EXPECT_EQ(player->CharDelay, 0);
        } else if (c.after == psRun && c.state != psRun) {
            EXPECT_EQ(player->CharDelay, player->TextSpeed);
            EXPECT_FALSE(player->Instant);
            EXPECT_EQ(sound.Calls, std::vector<std::string> {"StopVoice"});
        }
    }
}

TEST_F(TickInput, AdvancingAPageWaitClearsThePage) {
    withWindow();
    TScnWindowRec& w = player->PlayState.Windows[0];
    w.LineCount = 3;
    w.Speaker[0] = 'A';
    player->CurrentLayout->Line = 2;
    player->CurrentLayout->Column = 9;
    player->CurrentLayout->PlateText = "A";
    player->State = psPageWait;
    player->AutoMode = true;
    player->AutoTextSpeed = 5;
    player->Advance();
    EXPECT_EQ(w.LineCount, 0);
    EXPECT_EQ(w.Speaker[0], 0);
    EXPECT_EQ(player->CurrentLayout->Line, 0);
    EXPECT_EQ(player->CurrentLayout->Column, 0);
    EXPECT_TRUE(player->CurrentLayout->PlateText.empty());
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(player->CharDelay, 5);  // auto mode types at its own speed
}

// ----- the click routing -------------------------------------------------------

TEST_F(TickInput, ClicksByState) {
    struct Case {
        TScnState state;
        TMouseButton button;
        TScnState after;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {psMovieWait, TMouseButton::Left, psMovieWait, {}},
        {psMovieWait, TMouseButton::Middle, psMovieWait, {}},
        {psMovieWait, TMouseButton::Right, psRun, {"OnMovie 0"}},
        {psTx0, TMouseButton::Left, psTx0, {}},
        {psTx0, TMouseButton::Right, psRun, {}},
        {psTransition, TMouseButton::Left, psTransition, {}},
        {psScreenEffect, TMouseButton::Left, psScreenEffect, {}},
        {psTransition, TMouseButton::Right, psTransition, {}},
        {psClickWait, TMouseButton::Left, psRun, {}},
        {psClickWait, TMouseButton::Middle, psClickWait, {}},
        {psLineWait, TMouseButton::Left, psRun, {}},
        {psPageWait, TMouseButton::Left, psRun, {}},
        {psCornerWait, TMouseButton::Left, psRun, {}},
        {psMenuWait, TMouseButton::Left, psMenuWait, {}},
        // A right press hides the window, except in the menu wait.
        {psLineWait, TMouseButton::Right, psLineWait, {"OnWindowHide false", "OnWindowVisible false"}},
        {psMenuWait, TMouseButton::Right, psMenuWait, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " button " << static_cast<int>(c.button));
        withWindow();
        player->WindowHidden = false;
        player->State = c.state;
        host.Events.clear();
        latch(c.button);
        player->ProcessClick();
        EXPECT_FALSE(player->ClickPending);
        EXPECT_EQ(player->State, c.after);
        EXPECT_EQ(withoutRepaints(host.Events), c.events);
    }
}

TEST_F(TickInput, NothingIsRoutedWhileNotRunningOrPaused) {
    player->State = psClickWait;
    player->Running = false;
    latch(TMouseButton::Left);
    EXPECT_FALSE(player->Tick(true));
    EXPECT_FALSE(player->ClickPending);
    EXPECT_EQ(player->State, psClickWait);
    player->Running = true;
    player->Paused = true;
    latch(TMouseButton::Left);
    EXPECT_FALSE(player->Tick(true));
    EXPECT_EQ(player->State, psClickWait);
}

TEST_F(TickInput, RightClickInGalleryModeOrWithMenuADoesNotHide) {
    withWindow();
    player->State = psLineWait;
    player->GalleryMode = true;
    latch(TMouseButton::Right);
    player->ProcessClick();
    EXPECT_FALSE(player->WindowHidden);
    // Only the window of layout 0 is hidden.
    player->GalleryMode = false;
    player->PlayState.Windows[0].LayoutId = 1;
    latch(TMouseButton::Right);
    player->ProcessClick();
    EXPECT_FALSE(player->WindowHidden);
}

TEST_F(TickInput, HiddenWindowIgnoresKeysAndTheTickAndALeftClickOnlyShowsIt) {
    withWindow();
    player->State = psLineWait;
    latch(TMouseButton::Right);
    EXPECT_TRUE(player->Tick(true));
    ASSERT_TRUE(player->WindowHidden);
    for (const char* input : {"E", "S", "^", "v", "W", "."}) {
        SCOPED_TRACE(input);
        driver.frame(input);
        EXPECT_TRUE(driver.Trace.back().Result);  // the tick answers true while hidden
        EXPECT_EQ(player->State, psLineWait);
        EXPECT_FALSE(player->SkipOn);
    }
    host.Events.clear();
    EXPECT_EQ(driver.frame("L"), psLineWait);  // shown again, not advanced
    EXPECT_FALSE(player->WindowHidden);
    EXPECT_EQ(driver.Trace.back().Events, (std::vector<std::string> {"OnWindowHide true", "OnWindowVisible true"}));
    EXPECT_EQ(driver.frame("L"), psRun);
}

TEST_F(TickInput, APressAfterALoadIsDropped) {
    player->State = psClickWait;
    player->SwallowClick = true;
    EXPECT_EQ(driver.frame("L"), psClickWait);
    EXPECT_FALSE(player->SwallowClick);
    EXPECT_EQ(driver.frame("L"), psRun);
}

TEST_F(TickInput, ARightPressClearsTheFastSkipEvenWhenDropped) {
    player->HighSkip = true;
    player->SwallowClick = true;
    latch(TMouseButton::Right);
    // Clearing HighSkip happens in MouseDown itself and does not depend on the press being
    // accepted; here the press is dropped and the fast skip still ends.
    EXPECT_FALSE(player->HighSkip);
    EXPECT_FALSE(player->ClickPending);
    player->HighSkip = true;
    latch(TMouseButton::Left);
    EXPECT_TRUE(player->HighSkip);
}

TEST_F(TickInput, ARightPressWhileSkippingOnlyTurnsSkipOff) {
    withWindow();
    for (const TScnState state : {psTransition, psLineWait, psClickWait}) {
        SCOPED_TRACE(state);
        player->State = state;
        player->SetSkip(true);
        ASSERT_TRUE(player->SkipOn);
        latch(TMouseButton::Right);
        player->ProcessClick();
        EXPECT_FALSE(player->SkipOn);
        EXPECT_FALSE(player->WindowHidden);
        EXPECT_EQ(player->State, state);
    }
}

TEST_F(TickInput, ARightPressCancelsSkipReadOnlyWithoutReadOnlySkip) {
    withWindow();
    player->State = psLineWait;
    player->OnSkipReadCancel = [this](int v) {
        host.Events.push_back("OnSkipReadCancel " + std::to_string(v));
        return true;
    };
    player->ReadOnlySkip = true;
    player->SkipRead = true;
    latch(TMouseButton::Right);
    player->ProcessClick();
    EXPECT_TRUE(player->SkipRead);
    EXPECT_TRUE(player->WindowHidden);  // the press went on to hide the window
    EXPECT_TRUE(host.only("OnSkipReadCancel").empty());

    player->WindowHidden = false;
    player->ReadOnlySkip = false;
    latch(TMouseButton::Right);
    player->ProcessClick();
    EXPECT_FALSE(player->SkipRead);
    EXPECT_FALSE(player->WindowHidden);
    EXPECT_EQ(host.only("OnSkipReadCancel"), std::vector<std::string> {"OnSkipReadCancel 0"});
}

TEST_F(TickInput, MoviePressesAndTheMovieWaitsTick) {
    player->State = psMovieWait;
    box.MoviePlaying = true;
    EXPECT_EQ(driver.run("L ."), "15 15");
    EXPECT_TRUE(driver.Trace.back().Result);
    // The press is routed before the movie test: the records run in this very tick.
    EXPECT_EQ(driver.frame("R"), psRun);
    EXPECT_FALSE(driver.Trace.back().Result);
    EXPECT_EQ(driver.Trace.back().Events, std::vector<std::string> {"OnMovie 0"});
    // Without a movie the wait ends by itself; the records go on at the next tick.
    player->State = psMovieWait;
    box.MoviePlaying = false;
    EXPECT_EQ(driver.frame(), psRun);
    EXPECT_TRUE(driver.Trace.back().Result);
}

// ----- keys ------------------------------------------------------------------

TEST_F(TickInput, CtrlInEachWait) {
    struct Case {
        TScnState state;
        TScnState after;  // right after the key, before any tick
    };
    const Case cases[] = {
        {psLineWait, psRun}, {psPageWait, psRun}, {psCornerWait, psRun},
        {psClickWait, psClickWait},  // skip only; the tick's instant rule ends it
        {psTimedWait, psTimedWait}, {psMenuWait, psMenuWait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        player->State = c.state;
        player->Countdown = 5;
        driver.apply('^');
        EXPECT_TRUE(player->SkipOn);
        EXPECT_EQ(player->State, c.after);
        EXPECT_EQ(player->Countdown, 5);
        driver.apply('v');
        EXPECT_FALSE(player->SkipOn);
    }
}

TEST_F(TickInput, CtrlHeldInAPageWaitEndsItAndSkipsUntilReleased) {
    withWindow();
    player->State = psPageWait;
    driver.frame("^");
    EXPECT_TRUE(player->SkipOn);
    EXPECT_NE(player->State, psPageWait);
    driver.frame("v");
    EXPECT_FALSE(player->SkipOn);
}

TEST_F(TickInput, EnterAndSpaceAdvanceOutsideTheMenuWait) {
    for (const int key : {plat::vk::Return, plat::vk::Space}) {
        player->State = psClickWait;
        player->KeyDown(key, {});
        EXPECT_EQ(player->State, psRun);
    }
    // Keys while the history view is open go nowhere.
    player->State = psClickWait;
    player->HistoryOpen = true;
    player->KeyDown(plat::vk::Return, {});
    player->KeyDown(plat::vk::Control, {});
    EXPECT_EQ(player->State, psClickWait);
    EXPECT_FALSE(player->SkipOn);
}

TEST_F(TickInput, MenuWaitKeysMoveTheFocusAndEnterSelects) {
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<tagSBUTTON>();
        b->Kind = 3;  // register buttons: focusing writes the part number into the register
        b->Register = 20;
        b->Right = 5 + i;
        b->Target = ".stay";  // selects nothing: the buttons and the script stay
        player->Choices.push_back(std::move(b));
    }
    player->State = psMenuWait;
    driver.apply('D');
    EXPECT_EQ(player->FocusedChoice, player->Choices[0].get());
    driver.apply('2');
    EXPECT_EQ(player->FocusedChoice, player->Choices[1].get());
    driver.apply('8');
    EXPECT_EQ(player->FocusedChoice, player->Choices[0].get());
    driver.apply('U');
    EXPECT_EQ(player->FocusedChoice, player->Choices[1].get());
    EXPECT_EQ(player->Registers[20], 6);
    sound.Calls.clear();
    driver.apply('E');  // selects instead of advancing
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_EQ(player->State, psMenuWait);
    EXPECT_EQ(sound.Calls, std::vector<std::string> {"PlayStaticWav click 50"});
    driver.apply('D');
    driver.apply('0');
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_EQ(player->Choices.size(), 2u);
    EXPECT_EQ(driver.frame("S"), psMenuWait);  // Space does nothing in the menu wait
}

// ----- skip, skip-read, instant, auto ----------------------------------------

TEST_F(TickInput, SkipIsRefusedOnAnUnreadMessageUnderReadOnlySkip) {
    struct Case {
        bool readOnly, skipRead, read, allowed;
    };
    // Only one combination refuses skip: both settings on and the current message unread. Turning
    // either setting off, or having read the message, allows it.
    const Case cases[] = {
        {true, true, false, false}, {true, true, true, true},   {true, false, false, true},
        {false, true, false, true}, {false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readOnly << c.skipRead << c.read);
        player->ReadOnlySkip = c.readOnly;
        player->SkipRead = c.skipRead;
        player->CurrentMessageRead = c.read;
        player->SetSkip(true);
        EXPECT_EQ(player->SkipOn, c.allowed);
        // Turned off between the two calls, so that the Ctrl result cannot be left over from
        // SetSkip.
        player->SetSkip(false);
        player->CtrlSkipOn();
        EXPECT_EQ(player->SkipOn, c.allowed);
        player->CtrlSkipOff();
        EXPECT_FALSE(player->SkipOn);
    }
}

TEST_F(TickInput, SkipNeedsARunningScenarioAndStopsTheVoiceOnce) {
    player->Running = false;
    player->SetSkip(true);
    EXPECT_FALSE(player->SkipOn);
    player->Running = true;
    player->SetSkip(true);
    player->SetSkip(true);
    // Three calls give one stop: the first is refused because nothing runs, and the third finds
    // skip already on.
    EXPECT_EQ(sound.Calls, std::vector<std::string> {"StopVoice"});
}

TEST_F(TickInput, SkipMakesTheClickWaitEndAtOnce) {
    player->State = psClickWait;
    player->SetSkip(true);
    EXPECT_EQ(driver.frame(), psRun);
}

TEST_F(TickInput, ReadMessagesAreInstantUnderSkipReadWithoutReadOnlySkip) {
    struct Case {
        bool readOnly, skipRead, read, instant;
    };
    for (const Case c : {Case {false, true, true, true}, Case {false, true, false, false},
                         Case {true, true, true, false}, Case {false, false, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.readOnly << c.skipRead << c.read);
        player->State = psMenuWait;
        player->Choices.push_back(std::make_unique<tagSBUTTON>());
        player->ReadOnlySkip = c.readOnly;
        player->SkipRead = c.skipRead;
        player->CurrentMessageRead = c.read;
        driver.frame();
        EXPECT_EQ(player->Instant, c.instant);
    }
}

TEST_F(TickInput, SettingSkipReadWithoutReadOnlySkipEndsAPageWait) {
    withWindow();
    player->State = psPageWait;
    player->ReadOnlySkip = true;
    player->SetSkipRead(true);
    EXPECT_TRUE(player->SkipRead);
    EXPECT_EQ(player->State, psPageWait);
    player->ReadOnlySkip = false;
    player->SetSkipRead(true);
    EXPECT_EQ(player->State, psRun);
    player->SetSkipRead(false);
    EXPECT_FALSE(player->SkipRead);
}

TEST_F(TickInput, AutoModeEndsAClickWaitAfterFourFrames) {
    player->SetAutoMode(true);
    player->State = psClickWait;
    EXPECT_EQ(driver.run(". . . . ."), "6 6 6 6 1");
    // Never while the voice plays.
    player->State = psClickWait;
    sound.VoicePlaying = 1;
    EXPECT_EQ(driver.run(". . . . . ."), "0 0 0 0 0 0");
    sound.VoicePlaying = 0;
    EXPECT_EQ(driver.frame(), psTimedWait);
    player->SetAutoMode(false);
    player->State = psClickWait;
    EXPECT_EQ(driver.run(". . . . . ."), "0 0 0 0 0 0");
}

TEST_F(TickInput, CountdownMovesOneStepTowardsZeroPerTick) {
    player->State = psMenuWait;
    player->Choices.push_back(std::make_unique<tagSBUTTON>());
    player->Countdown = -2;
    driver.frame();
    EXPECT_EQ(player->Countdown, -1);
    driver.frame();
    driver.frame();
    EXPECT_EQ(player->Countdown, 0);
    player->Countdown = 2;
    driver.frame("+");  // the extra tick counts as well
    EXPECT_EQ(player->Countdown, 0);
}

// ----- the tick ---------------------------------------------------------------

TEST_F(TickInput, TheEndedStatePausesAndTellsTheHostEachTick) {
    player->State = psEnded;
    EXPECT_FALSE(player->Tick(true));
    EXPECT_TRUE(player->Paused);
    EXPECT_EQ(host.only("OnEnd"), std::vector<std::string> {"OnEnd null"});
    EXPECT_FALSE(player->Tick(true));  // paused now: only repaints
    EXPECT_EQ(host.only("OnEnd").size(), 1u);
}

TEST_F(TickInput, TheTickRepaintsOnlyWhenAsked) {
    player->State = psMenuWait;
    player->Choices.push_back(std::make_unique<tagSBUTTON>());
    driver.frame();
    EXPECT_TRUE(host.only("OnRedraw").empty());
    player->NeedRedraw = true;
    driver.frame();
    EXPECT_EQ(host.only("OnRedraw").size(), 1u);
    EXPECT_FALSE(player->NeedRedraw);
}

TEST_F(TickInput, WaitsWithoutTheirFeatureEndCleanly) {
    struct Case {
        TScnState state;
        bool layout;
    };
    // (A menu wait with nothing to pick keeps waiting: tick_script_test.)
    for (const Case c : {Case {psLineWait, false}, Case {psPageWait, false}, Case {psTx0, true}, Case {psWipe, true}}) {
        SCOPED_TRACE(c.state);
        player->State = c.state;
        player->CurrentLayout = c.layout ? &box.DefaultLayout : nullptr;
        EXPECT_EQ(driver.frame(), psRun);
    }
}

TEST_F(TickInput, TimerWaitEndsAtItsDeadline) {
    clock.advance(0xFFFFFFF0u);
    player->State = psTimerWait;
    player->TimerDeadline = clock.nowMs() + 66;  // past the wrap
    EXPECT_EQ(driver.run(". . ."), "13 1 1");
}

// Extra ticks of skip mode move no sprite animation and no animated button;
// frame steps do. (An animation without a file stops at its first step.)
TEST_F(TickInput, ExtraTicksDoNotStepAnimations) {
    player->Animations.push_back(std::make_unique<SOANM>());
    auto button = std::make_unique<tagSBUTTON>();
    button->Kind = 2;
    button->Anim = std::make_unique<SOANM>();
    player->Choices.push_back(std::move(button));
    player->State = psMenuWait;
    for (int i = 0; i < 3; ++i) player->Tick(false);
    EXPECT_EQ(player->Animations[0]->FrameIndex, 0);
    EXPECT_TRUE(host.only("OnRedraw").empty());
    player->Tick(true);
    EXPECT_EQ(player->Animations[0]->FrameIndex, -1);
    EXPECT_EQ(host.only("OnRedraw").size(), 1u);
}

}  // namespace
