// The settings screen over the sample game: the marks of an opening, every
// item's effect on the settings block, the player and the sound library, the
// font change, closing, and an opening without the screen's pack.
#include "graphics/txtlayout.h"
#include "player/scnplay.h"
#include "screens_fixture.h"
#include "shell/strings.h"

namespace shelltest {
namespace {

// Tests here bring the form to the title menu or into the game, open the settings screen, click
// its items by name and then read the form, the player and the recorded calls. ConfigMenu doubles
// as the sign that the screen is open: it tests true after an opening and false after a closing,
// so click and checked may only be used between the two.
class Settings : public ScreensFixture {
protected:
    // Opens the screen with a click on the title's own item, so the way in through the title menu
    // is tested too; reopen calls OpenSettings directly instead.
    void openFromTitle() {
        toTitleMenu();
        clickItem(*form->TitleMenu, "CONFIG");
        ASSERT_TRUE(form->ConfigMenu);
    }
    // The item may close the screen, as select_01 does. That is allowed because clickItem works
    // out the position first and leaves the menu alone after the press.
    void click(std::string_view item) { clickItem(*form->ConfigMenu, item); }
    bool checked(std::string_view item) const { return form->ConfigMenu->IsChecked(form->ConfigMenu->IndexOfItem(item)); }
    // The menu is gone between closing and opening, so marks seen afterwards were set by the new
    // opening from the stored settings, not left over from the click.
    void reopen() {
        click("select_01");
        ASSERT_FALSE(form->ConfigMenu);
        form->OpenSettings();
        ASSERT_TRUE(form->ConfigMenu);
    }
};

TEST_F(Settings, TheOpeningMarksTheDefaults) {
    openFromTitle();
    EXPECT_EQ(form->ShellState, ssSettings);
    // The state that closing goes back to: ssTitle here, ssPlaying when the screen is opened
    // during the game.
    EXPECT_EQ(form->PanelReturnState, ssTitle);
    // The marks follow from the starting values: a text speed of 1 marks speed_03 and a wait of 30
    // marks wait_04. A click on sound_07 stores 66, yet the starting volume of 70 marks it as
    // well, so an opening cannot look for an exact match.
    for (const char* item : {"skip_02", "speed_03", "wait_04", "sound_on", "effect1_on", "effect2_on", "sound_07",
                             "effect1_07", "effect2_07", "effect3_02", "screen_01", "CUR_N"})
        EXPECT_TRUE(checked(item)) << item;
    // Unmarked neighbours from the same groups; without them, a screen that marked everything
    // would pass the loop above.
    for (const char* item : {"skip_01", "speed_01", "wait_03", "sound_off", "sound_06", "effect3_01", "CUR_S"})
        EXPECT_FALSE(checked(item)) << item;
    EXPECT_FALSE(form->ConfigMenu->IsEnabled(form->ConfigMenu->IndexOfItem("select_02")));
    EXPECT_FALSE(form->ConfigMenu->IsEnabled(form->ConfigMenu->IndexOfItem("select_03")));
    EXPECT_TRUE(form->ConfigMenu->CancelByRightButton);
}

// One click and what it leaves, then what the next opening marks.
struct ItemCase {
    const char* item;
    const char* soundCall;  // expected among the sound calls, or null
    // A plain function pointer, so the lambdas in the table capture nothing and must read all they
    // need from the form passed in.
    void (*check)(const TMainForm&);
    // Equal to item in every row below: what was clicked is what the next opening must mark.
    const char* markedAfterReopen;
};

// One form serves all rows in turn, so a row starts from what the rows before it left. Rows that
// switch something off are followed by the one that switches it on again.
TEST_F(Settings, EveryItemChangesTheBlockThePlayerOrTheSoundAndIsMarkedAgain) {
    // The stored numbers come from the item's number n: speed items store 4 - n (speed_01 gives
    // 3), wait items (n - 1) * 10 (wait_09 gives 80), volume items (n - 1) * 11 (sound_07 gives
    // 66). SoundOff is a set of bits, 1 for music, 2 for voice and 4 for effects. The rows compare
    // the whole value, so effect1_off expects 4 only because sound_on has cleared bit 1 before it.
    const ItemCase cases[] = {
        {"skip_01", nullptr, [](const TMainForm& f) { EXPECT_TRUE(f.Player->SkipRead); EXPECT_EQ(f.System.SkipAll, 0); }, "skip_01"},
        {"skip_02", nullptr, [](const TMainForm& f) { EXPECT_FALSE(f.Player->SkipRead); }, "skip_02"},
        {"speed_04", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.TextSpeed, 0); EXPECT_EQ(f.Player->TextSpeed, 0); EXPECT_EQ(f.Player->AutoTextSpeed, 0); }, "speed_04"},
        {"speed_02", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.TextSpeed, 2); }, "speed_02"},
        {"speed_01", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.TextSpeed, 3); }, "speed_01"},
        {"wait_01", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.AutoWait, 0); EXPECT_EQ(f.Player->AutoWait, 0); }, "wait_01"},
        {"wait_09", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.AutoWait, 80); }, "wait_09"},
        {"wait_10", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.AutoWait, 90); }, "wait_10"},
        {"sound_off", "SetWSMEnabled 0", [](const TMainForm& f) { EXPECT_EQ(f.System.SoundOff, 1); }, "sound_off"},
        {"sound_on", "SetWSMEnabled 1", [](const TMainForm& f) { EXPECT_EQ(f.System.SoundOff, 0); }, "sound_on"},
        {"effect1_off", "SetWavEnabled 0", [](const TMainForm& f) { EXPECT_EQ(f.System.SoundOff, 4); }, "effect1_off"},
        {"effect1_on", "SetWavEnabled 1", [](const TMainForm& f) { EXPECT_EQ(f.System.SoundOff, 0); }, "effect1_on"},
        {"effect2_off", "SetVoiceEnabled 0", [](const TMainForm& f) { EXPECT_EQ(f.System.SoundOff, 2); }, "effect2_off"},
        {"effect2_on", "SetVoiceEnabled 1", [](const TMainForm& f) { EXPECT_EQ(f.System.SoundOff, 0); }, "effect2_on"},
        {"sound_07", "SetWSMVolume 66", [](const TMainForm& f) { EXPECT_EQ(f.System.MusicVolume, 66); }, "sound_07"},
        {"sound_10", "SetWSMVolume 99", [](const TMainForm& f) { EXPECT_EQ(f.System.MusicVolume, 99); }, "sound_10"},
        {"effect1_01", "SetWavVolume 0", [](const TMainForm& f) { EXPECT_EQ(f.System.SeVolume, 0); }, "effect1_01"},
        {"effect2_05", "SetVoiceVolume 44", [](const TMainForm& f) { EXPECT_EQ(f.System.VoiceVolume, 44); }, "effect2_05"},
        {"effect3_01", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.EffectsOff, 1); EXPECT_EQ(f.Player->EffectLevel, 1); }, "effect3_01"},
        {"effect3_02", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.EffectsOff, 0); EXPECT_EQ(f.Player->EffectLevel, 0); }, "effect3_02"},
        {"CUR_S", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.SystemCursor, 1); }, "CUR_S"},
        {"CUR_N", nullptr, [](const TMainForm& f) { EXPECT_EQ(f.System.SystemCursor, 0); }, "CUR_N"},
        {"screen_02", nullptr, [](const TMainForm& f) { EXPECT_TRUE(f.FullScreen); }, "screen_02"},
        {"screen_01", nullptr, [](const TMainForm& f) { EXPECT_FALSE(f.FullScreen); }, "screen_01"},
    };
    openFromTitle();
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.item);
        // Dropped for each row, so that calls from the start or from the last reopening are not
        // counted for this click.
        sound.Calls.clear();
        click(c.item);
        // A settings item must leave the screen open; checked below reads its menu.
        ASSERT_TRUE(form->ConfigMenu);
        EXPECT_TRUE(checked(c.item));
        c.check(*form);
        if (c.soundCall != nullptr) {
            // Exactly one call: a second one with the same value would fail as well.
            EXPECT_EQ(soundCount(c.soundCall), 1);
        }
        reopen();
        EXPECT_TRUE(checked(c.markedAfterReopen));
    }
}

TEST_F(Settings, AGroupHasExactlyOneMark) {
    openFromTitle();
    click("wait_06");
    // "%02d" builds the item names with their leading zero, wait_01 to wait_10, and only the
    // clicked wait_06 may be marked.
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "wait_%02d", n);
        EXPECT_EQ(checked(name), n == 6) << name;
    }
}

TEST_F(Settings, TheCursorItemsSetTheScreenCursor) {
    openFromTitle();
    window.calls.clear();
    click("CUR_S");
    // The cursor call has to be the last one the click makes to the window. The list is not
    // cleared before CUR_N, but its text differs, so the second check cannot be met by the first
    // click's call.
    EXPECT_EQ(window.calls.back(), "cursor arrow");
    click("CUR_N");
    EXPECT_EQ(window.calls.back(), "cursor default");
}

TEST_F(Settings, ScreenOneInAWindowOnlyMovesTheMark) {
    openFromTitle();
    window.calls.clear();
    click("screen_01");
    EXPECT_FALSE(form->FullScreen);
    // rfind with position 0 looks only at the start of the text, so this asks that no recorded
    // call begins with "fullscreen".
    for (const std::string& call : window.calls) EXPECT_EQ(call.rfind("fullscreen", 0), std::string::npos);
}

// The list holds two faces, index 0 and 1. Until the screen is closed, a new face is only pending
// and shown in the settings layout; select_01 then carries it to the settings block, the main font
// and all layouts.
TEST_F(Settings, AFontChangeReachesEveryLayoutAndTheMainFontOnClosing) {
    openFromTitle();
    click("font_up");
    EXPECT_FALSE(form->FontChanged) << "the first face has nothing above it";
    click("font_dw");
    EXPECT_EQ(form->PendingFontName, shell_text::kMincho);
    EXPECT_EQ(form->Box->FindLayout(shell_text::kLayoutSettings)->Font.Name, shell_text::kMincho) << "previewed";
    EXPECT_EQ(form->Box->FindLayout(shell_text::kLayoutEvent)->Font.Name, shell_text::kGothic) << "not yet applied";
    click("font_dw");
    EXPECT_EQ(form->FontIndex, 1) << "the last face has nothing below it";
    click("select_01");
    EXPECT_EQ(form->CurrentFontName, shell_text::kMincho);
    EXPECT_EQ(form->System.FontNameText(), shell_text::kMincho);
    EXPECT_EQ(form->Box->MainFont->Name, shell_text::kMincho);
    for (int i = 0; i < form->Box->LayoutCount(); ++i)
        EXPECT_EQ(form->Box->LayoutAt(i)->Font.Name, shell_text::kMincho) << form->Box->LayoutAt(i)->Name;
}

TEST_F(Settings, ClosingByItemOrRightClickRestoresTheScreenAndTheTitle) {
    toTitleMenu();
    // Taken once and used for both rounds; the title menu must be up for it.
    const auto [x, y] = centreOf(*form->TitleMenu, "CONFIG");
    for (bool byRightClick : {false, true}) {
        SCOPED_TRACE(byRightClick);
        moveTo(x - 1, y);
        moveTo(x, y);
        // Captured with the pointer already on CONFIG, so the highlighted item is part of the
        // picture compared at the end.
        const auto before = screenBytes();
        press(x, y);
        ASSERT_TRUE(form->ConfigMenu);
        EXPECT_FALSE(screenBytes() == before);
        if (byRightClick) {
            rightClick();
        } else {
            click("select_01");
        }
        EXPECT_FALSE(form->ConfigMenu);
        EXPECT_EQ(form->ShellState, ssTitle);
        // Opening suspends the title behind the screen; a closing that left the pause or the
        // menu's lock in place would leave the title dead to input.
        EXPECT_FALSE(form->TitlePaused);
        EXPECT_FALSE(form->TitleMenu->Locked);
        // The title menu's hover follows the pointer: back on CONFIG it shows
        // what it showed before.
        moveTo(x, y);
        EXPECT_TRUE(screenBytes() == before);
    }
}

TEST_F(Settings, DuringTheGameThePlayersPauseComesBack) {
    toGame();
    form->OpenSysMenu();
    clickItem(*form->SysMenu, "CONFIG");
    ASSERT_TRUE(form->ConfigMenu);
    EXPECT_TRUE(form->Player->Paused);
    EXPECT_EQ(form->PanelReturnState, ssPlaying);
    // The new speed reaches the player while it is paused, without waiting for the screen to
    // close.
    click("speed_04");
    EXPECT_EQ(form->Player->TextSpeed, 0);
    rightClick();
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->Player->Paused);
    // Both in-game menus must be free again, the window buttons as well as the system menu the
    // screen was opened from.
    EXPECT_FALSE(form->WinMenu->Locked);
    EXPECT_FALSE(form->SysMenu->Locked);
}

TEST_F(Settings, BackToTitleAsksAndItsNoReturnsToTheScreen) {
    toGame();
    form->OpenSettings();
    const auto before = screenBytes();
    click("select_04");
    ASSERT_TRUE(form->Dialog);
    EXPECT_EQ(form->DialogKind, dkToTitle);
    // NO closes only the question: the state returns to ssSettings and the menu is still there,
    // which the second click on select_04 needs.
    clickItem(*form->Dialog, "NO");
    EXPECT_EQ(form->ShellState, ssSettings);
    EXPECT_TRUE(form->ConfigMenu);
    click("select_04");
    clickItem(*form->Dialog, "YES");
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_FALSE(form->ConfigMenu) << "the screen left for the title goes with it";
    // One frame is enough to bring the title menu back at step 3.
    frame();
    EXPECT_EQ(form->SubState, 3);
    EXPECT_FALSE(form->TitlePaused);
}

// Built on the plain ShellFixture, whose small installed game holds only what start-up reads and
// nothing for the settings screen.
class SettingsWithoutPack : public ShellFixture {};

TEST_F(SettingsWithoutPack, TheScreenDoesNotOpen) {
    auto form = createdForm();
    form->FormShow();
    bool done = false;
    form->AppIdle(done);
    // Set by hand, so the check below shows that a failed opening leaves the state as it was.
    form->ShellState = ssTitle;
    form->OpenSettings();
    EXPECT_FALSE(form->ConfigMenu);
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_FALSE(form->TitlePaused);
}

}  // namespace
}  // namespace shelltest
