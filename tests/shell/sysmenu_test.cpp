// The window buttons, the system menu, the player's hooks, scripted movies
// and quick save and load, through the form over the sample game.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "graphics/arcload.h"
#include "graphics/txtlayout.h"

#include "platform/paths.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "screens_fixture.h"
#include "shell/strings.h"
#include "tools/arcwriter.h"
#include "tools/moviewriter.h"
#include "tools/scriptwriter.h"

namespace shelltest {
namespace {

// Drives the form over the sample game and reads back what the window buttons, the system menu,
// the player and the shell state have become. Most tests enter the game with toGame(), then click
// items by name or call the form's handlers directly. Visibility, locking and the player's pause
// are the state these parts share, so the tests check them together. In the button row, item 1 is
// SKIP, 2 is AUTO, 4 is QLOAD and 5 is QSAVE. The quick save tests also look at the file on disk,
// which contents() reads whole.
std::string contents(const std::string& realPath) {
    std::ifstream in(realPath, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error, so callers that need a
    // real file must check for emptiness themselves.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using WindowButtons = ScreensFixture;
using SystemMenu = ScreensFixture;
using QuickSave = ScreensFixture;

// The buttons come back when the message window shows, but not in novel mode. Both handlers,
// WindowHiddenChanged and MessageWindowShown, have to hide and show them.
TEST_F(WindowButtons, ShownWithTheMainMessageWindowAndHiddenWithIt) {
    toGame();
    EXPECT_TRUE(form->WinMenu->IsVisible());
    EXPECT_FALSE(form->WinMenu->Locked);
    // The user hides the message window, then shows it again.
    form->WindowHiddenChanged(false);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    // The argument says whether the window is showing, the reverse of what the name suggests:
    // false hides the buttons and true brings them back.
    form->WindowHiddenChanged(true);
    EXPECT_TRUE(form->WinMenu->IsVisible());
    // Novel mode keeps them hidden.
    form->WindowHiddenChanged(false);
    form->Player->NovelMode = true;
    form->WindowHiddenChanged(true);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    // Novel mode must be off again here, or the last MessageWindowShown(true) could not bring the
    // buttons back.
    form->Player->NovelMode = false;
    // The message window goes away.
    form->MessageWindowShown(false);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    form->MessageWindowShown(true);
    EXPECT_TRUE(form->WinMenu->IsVisible());
}

TEST_F(WindowButtons, AnotherWindowThanTheMainOneKeepsThemAway) {
    toGame();
    // Hidden by hand first, so that the check after the three calls below proves that none of them
    // showed the buttons.
    form->WinMenu->SetVisible(false);
    tagTXTLAYOUT* other = form->Box->FindLayout(shell_text::kLayoutChoice);
    // The layout becomes the player's current one below, so a failed lookup has to end the test
    // here.
    ASSERT_NE(other, nullptr);
    tagTXTLAYOUT* main = form->Player->CurrentLayout;
    form->Player->CurrentLayout = other;
    form->MessageWindowShown(true);
    form->UpdateWinButtons();
    form->WindowHiddenChanged(true);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    form->Player->CurrentLayout = main;
    // With the main layout back in place, this call alone shows the buttons; no event from the
    // window is needed.
    form->UpdateWinButtons();
    EXPECT_TRUE(form->WinMenu->IsVisible());
}

TEST_F(WindowButtons, OutsideTheGameTheWindowsShowingLeavesThemAlone) {
    toTitleMenu();
    form->MessageWindowShown(true);
    EXPECT_FALSE(form->WinMenu->IsVisible());
}

TEST_F(WindowButtons, HistoryHidesThemUntilItCloses) {
    toGame();
    clickItem(*form->WinMenu, "LOG");
    EXPECT_TRUE(form->Player->HistoryOpen);
    // Hidden by hand so that the final check can succeed only if HistoryClosed() shows them again.
    form->WinMenu->SetVisible(false);
    form->HistoryClosed();
    EXPECT_TRUE(form->WinMenu->IsVisible());
}

TEST_F(WindowButtons, SkipAndAutoFollowTheirToggles) {
    toGame();
    clickItem(*form->WinMenu, "AUTO");
    EXPECT_TRUE(form->Player->AutoMode);
    EXPECT_TRUE(form->WinMenu->IsChecked(buttonIndex(TWinButton::Auto)));
    moveTo(0, 0);
    clickItem(*form->WinMenu, "AUTO");
    EXPECT_FALSE(form->Player->AutoMode);
    moveTo(0, 0);
    clickItem(*form->WinMenu, "SKIP");
    EXPECT_EQ(form->Player->SkipOn, form->WinMenu->IsChecked(buttonIndex(TWinButton::Skip)));
}

TEST_F(WindowButtons, EveryClickPlaysClickAndEveryFocusPlaysFocus) {
    toGame();
    // Drops what entering the game has logged, so that the counts below start from zero.
    sound.Calls.clear();
    const auto [x, y] = centreOf(*form->WinMenu, "AUTO");
    moveTo(x, y);
    EXPECT_EQ(soundCount("PlayStaticWav focus 50"), 1);
    // One pixel further is still the same item, so the focus count has to stay at 1.
    moveTo(x + 1, y);
    EXPECT_EQ(soundCount("PlayStaticWav focus 50"), 1) << "the same item again is silent";
    press(x, y);
    EXPECT_EQ(soundCount("PlayStaticWav click 50"), 1);
    const std::size_t calls = sound.Calls.size();
    moveTo(5, 5);
    // Looks only at calls logged after the pointer left. Searching backwards from position 0 finds
    // the text only at the very start, which makes it a prefix test.
    for (std::size_t i = calls; i < sound.Calls.size(); ++i)
        EXPECT_EQ(sound.Calls[i].rfind("PlayStaticWav", 0), std::string::npos) << "leaving all items is silent";
}

TEST_F(SystemMenu, OpensFromItsButtonAndARightClickRestoresTheScreenExactly) {
    toGame();
    const auto [x, y] = centreOf(*form->WinMenu, "MENU");
    // The pointer goes onto the button before the snapshot, so the focused look of MENU is part of
    // the picture to be restored.
    moveTo(x, y);
    const auto before = screenBytes();
    const bool paused = form->Player->Paused;
    press(x, y);
    EXPECT_TRUE(form->SysMenu->IsVisible());
    EXPECT_FALSE(form->WinMenu->IsVisible());
    EXPECT_TRUE(form->Player->Paused);
    EXPECT_FALSE(screenBytes() == before);
    // Load and save are drawn disabled and never react.
    EXPECT_FALSE(form->SysMenu->IsEnabled(0));
    EXPECT_FALSE(form->SysMenu->IsEnabled(3));
    // A click on the disabled item must change nothing: the shell stays in the game and the menu
    // stays open.
    clickItem(*form->SysMenu, "LOAD");
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_TRUE(form->SysMenu->IsVisible());
    // The click on LOAD has moved the pointer away. Without this step MENU would not be in focus
    // after closing, and the bytes could differ from the snapshot.
    moveTo(x, y);
    rightClick(x, y);
    EXPECT_EQ(form->Player->Paused, paused);
    EXPECT_TRUE(form->WinMenu->IsVisible());
    // The window buttons are drawn again where they were: the pointer is back on MENU.
    EXPECT_TRUE(screenBytes() == before);
    EXPECT_EQ(form->ShellState, ssPlaying);
}

// Opening the menu pauses the player, and closing it brings back the pause state from before. The
// test runs both cases, since simply resuming on close would pass the second and fail the first.
TEST_F(SystemMenu, APausedPlayerStaysPaused) {
    toGame();
    form->Player->SetPaused(true);
    form->OpenSysMenu();
    clickItem(*form->SysMenu, "CLOSE");
    EXPECT_TRUE(form->Player->Paused);
    form->Player->SetPaused(false);
    form->OpenSysMenu();
    clickItem(*form->SysMenu, "CLOSE");
    EXPECT_FALSE(form->Player->Paused);
}

TEST_F(SystemMenu, QuitAndBackToTitleOpenTheirDialogsSettingsItsScreen) {
    toGame();
    form->OpenSysMenu();
    clickItem(*form->SysMenu, "QUIT");
    // An ASSERT, because the next lines click into the dialog and would otherwise go through an
    // empty pointer.
    ASSERT_TRUE(form->Dialog);
    EXPECT_EQ(form->DialogKind, dkQuit);
    // NO leads back to the running game, which the next part needs in order to open the system
    // menu again.
    clickItem(*form->Dialog, "NO");
    EXPECT_EQ(form->ShellState, ssPlaying);

    form->OpenSysMenu();
    clickItem(*form->SysMenu, "TITLE");
    ASSERT_TRUE(form->Dialog);
    EXPECT_EQ(form->DialogKind, dkToTitle);
    clickItem(*form->Dialog, "NO");

    form->OpenSysMenu();
    clickItem(*form->SysMenu, "CONFIG");
    EXPECT_EQ(form->ShellState, ssSettings);
    EXPECT_TRUE(form->ConfigMenu);
    // Both menus stay locked under the settings screen so that they cannot react to its clicks.
    EXPECT_TRUE(form->WinMenu->Locked);
    EXPECT_TRUE(form->SysMenu->Locked);
}

// A script that shows one page and then parks in a menu wait with nothing
// to pick: only the window buttons and the system menu get the player out.
TEST_F(SystemMenu, FromAParkedMenuWaitBackToTheTitle) {
    toGame();
    tools::ScriptWriter w;
    w.record(TRecordKind::Window, tools::RecordPayload().cstr(shell_text::kLayoutEvent));
    w.message(1);
    w.text("\x82\xA0");  // あ
    w.pageEnd();
    w.system(TSystemOp::MenuWait);
    tools::ArcWriter scenario;
    scenario.add("park", w.build());
    scenario.save(scratch.file("park.scb"));
    auto reader = std::make_unique<TArcLoad>();
    reader->Open(scratch.file("park.scb"));
    form->Player->ScnArchive = std::move(reader);
    form->StartGame("park");
    frame(10);
    ASSERT_EQ(form->Player->State, psPageWait);
    press(400, 300);
    frame(30);
    ASSERT_EQ(form->Player->State, psMenuWait);
    ASSERT_TRUE(form->WinMenu->IsVisible());

    clickItem(*form->WinMenu, "MENU");
    ASSERT_TRUE(form->SysMenu->IsVisible());
    clickItem(*form->SysMenu, "TITLE");
    ASSERT_TRUE(form->Dialog);
    clickItem(*form->Dialog, "YES");
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_FALSE(form->Player->Running);
    toTitleMenu();
}

TEST_F(SystemMenu, TheScriptsOpenMenuOpensItAndEveryTextAnswersZero) {
    toGame();
    EXPECT_EQ(form->ScriptCommand("OpenMenu"), 0);
    EXPECT_TRUE(form->SysMenu->IsVisible());
    // Only the return value is checked here: a text the form does not know answers 0 just like the
    // known ones.
    for (const char* text : {"SetDate", "MenuFocus", "MenuUnFocus", "MenuClose", "anything"})
        EXPECT_EQ(form->ScriptCommand(text), 0);
}

TEST_F(SystemMenu, MovieWithoutTheFileDoesNothingWithItPausesUntilItEnds) {
    toGame();
    // The file does not exist yet, so the command has to leave the shell state alone and still
    // answer 0.
    EXPECT_EQ(form->ScriptCommand("Movie"), 0);
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->Box->MoviePlaying);

    tools::NumberedMovie movie;
    movie.frames = 5;
    movie.toneHz = 0;
    ASSERT_TRUE(tools::writeNumberedMovie(scratch.file("tovan_op.mpg"), movie));
    EXPECT_EQ(form->ScriptCommand("Movie"), 0);
    EXPECT_EQ(form->ShellState, ssMovie);
    EXPECT_TRUE(form->Player->Paused);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    // Unlike the opening movie before the title, a scripted one ends at a right click, and the
    // player runs on.
    rightClick();
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->Player->Paused);
}

TEST_F(SystemMenu, AMovieThatPlaysToItsEndBringsTheWindowButtonsBack) {
    toGame();
    ASSERT_TRUE(form->WinMenu->IsVisible());
    tools::NumberedMovie movie;
    movie.frames = 5;
    movie.toneHz = 0;
    ASSERT_TRUE(tools::writeNumberedMovie(scratch.file("tovan_op.mpg"), movie));
    form->ScriptCommand("Movie");
    ASSERT_EQ(form->ShellState, ssMovie);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    for (int i = 0; i < 100 && form->ShellState == ssMovie; ++i) {
        movieClock.advance(100);
        frame();
    }
    ASSERT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->Player->Paused);
    EXPECT_TRUE(form->WinMenu->IsVisible()) << "as when a right click stops the movie";
}

// Adds the Saves folder that a quick save needs, because the program does not create it. Tests of
// a failing first save use the plain fixture instead.
class QuickSaveGame : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // folder.
        ASSERT_EQ(::mkdir(scratch.file("Saves").c_str(), 0755), 0);
    }
    std::string savePath() { return scratch.file("Saves/TovanTrial20.Sav"); }
};

TEST_F(QuickSaveGame, SaveThenLoadComesBackToTheSamePlace) {
    toGame();
    EXPECT_FALSE(form->WinMenu->IsEnabled(4)) << "no quick save yet";
    form->WinMenu->SetEnabled(5, true);
    clickItem(*form->WinMenu, "QSAVE");
    EXPECT_TRUE(plat::fileExists("Saves\\TovanTrial20.Sav"));
    EXPECT_TRUE(form->WinMenu->IsEnabled(4));
    clickItem(*form->WinMenu, "QLOAD");
    const int loaded = form->Player->ScriptPos;
    const std::string entry = form->Player->EntryName;
    // Play on, then load again.
    for (int i = 0; i < 5; ++i) {
        press(400, 300);
        frame(20);
    }
    clickItem(*form->WinMenu, "QLOAD");
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_EQ(form->Player->EntryName, entry);
    EXPECT_EQ(form->Player->ScriptPos, loaded);
    EXPECT_FALSE(form->Player->Paused);
    EXPECT_EQ(form->EndMeaning, TEndMeaning::Game) << "the game's end is acted on again";
}

// Runs without a Saves folder. The failed save must neither make the folder nor turn on QLOAD,
// which would then have nothing to load.
TEST_F(QuickSave, ASaveThatCannotBeWrittenLeavesQuickLoadOff) {
    toGame();
    form->WinMenu->SetEnabled(5, true);
    clickItem(*form->WinMenu, "QSAVE");
    EXPECT_FALSE(plat::fileExists("Saves\\TovanTrial20.Sav")) << "the folder is not created";
    EXPECT_FALSE(form->WinMenu->IsEnabled(4));
}

TEST_F(QuickSaveGame, AFailedSaveKeepsTheOldOne) {
    toGame();
    form->WinMenu->SetEnabled(5, true);
    clickItem(*form->WinMenu, "QSAVE");
    const std::string old = contents(savePath());
    // contents() gives an empty string for a missing file too, so without this check two missing
    // files would compare as equal.
    ASSERT_FALSE(old.empty());
    // The temporary file cannot be made: a directory is in its place.
    ASSERT_EQ(::mkdir((savePath() + ".tmp").c_str(), 0755), 0);
    // Plays on a little, so that a save which did get through would have a different place to
    // record.
    press(400, 300);
    frame(20);
    moveTo(0, 0);
    clickItem(*form->WinMenu, "QSAVE");
    // Compared inside EXPECT_TRUE so that a failure does not print the binary save data.
    EXPECT_TRUE(contents(savePath()) == old);
}

TEST_F(QuickSaveGame, AFileThatCannotBeLoadedIsReportedAndTheGameGoesOn) {
    toGame();
    form->WinMenu->SetEnabled(5, true);
    clickItem(*form->WinMenu, "QSAVE");
    const std::string good = contents(savePath());
    ASSERT_GT(good.size(), 392u + 57600u);
    std::string noise(5000, '\0');
    unsigned seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() - 1)},
        {"random bytes", noise},
        {"empty", std::string()},
        {"header alone", good.substr(0, 392)},
        {"magic and noise", "TVN0" + noise},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        {
            std::ofstream out(savePath(), std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        const auto [x, y] = centreOf(*form->WinMenu, "QLOAD");
        moveTo(x, y);  // the button shows its focus before the press
        const std::vector<std::uint8_t> screen = screenBytes();
        const int pos = form->Player->ScriptPos;
        const int state = form->Player->State;
        const std::size_t messages = dialogs.messages.size();
        clickItem(*form->WinMenu, "QLOAD");
        ASSERT_EQ(dialogs.messages.size(), messages + 1);
        EXPECT_EQ(dialogs.messages.back(), shell_text::kLoadFailed);
        EXPECT_EQ(form->ShellState, ssPlaying);
        EXPECT_TRUE(form->Player->Running);
        EXPECT_FALSE(form->Player->Paused);
        EXPECT_EQ(form->EndMeaning, TEndMeaning::Game);
        EXPECT_EQ(form->Player->ScriptPos, pos);
        EXPECT_EQ(form->Player->State, state);
        EXPECT_TRUE(screenBytes() == screen) << "the screen stays as it was";
    }
    // The game goes on: presses and frames move the script on.
    const int pos = form->Player->ScriptPos;
    for (int i = 0; i < 5; ++i) {
        press(400, 300);
        frame(20);
    }
    EXPECT_NE(form->Player->ScriptPos, pos);
}

TEST_F(QuickSaveGame, AtStartUpAQuickSaveEnablesQuickLoad) {
    // The file has to be there before the form is made, because the check for an existing quick
    // save belongs to start-up.
    touch(savePath());
    makeForm();
    EXPECT_TRUE(form->WinMenu->IsEnabled(4));
}

}  // namespace
}  // namespace shelltest
