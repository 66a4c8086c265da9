// The title sequence and the confirmation dialogs, through the form's frames
// and mouse handlers over the sample game.
#include <algorithm>

#include "player/scnplay.h"
#include "screens_fixture.h"
#include "tools/moviewriter.h"

namespace shelltest {
namespace {

using Title = ScreensFixture;

// Follows the title state frame by frame: the first frame starts up and leaves SubState 0, the
// second finds no movie and jumps to 2, the third builds the menu, starts track 1 and settles in
// 3. State 1, the movie, is passed over.
TEST_F(Title, WithoutTheMovieTheFirstTitleShowsPictureMenuAndTrackOne) {
    frame();  // start-up
    ASSERT_EQ(form->ShellState, ssTitle);
    EXPECT_EQ(form->SubState, 0);
    frame();
    EXPECT_EQ(form->SubState, 2) << "no movie: straight to the title screen";
    // Cleared just before the frame that builds the menu, so the single PlayWSM counted below
    // belongs to that frame.
    sound.Calls.clear();
    frame();
    EXPECT_EQ(form->SubState, 3);
    ASSERT_TRUE(form->TitleMenu);
    EXPECT_FALSE(form->TitleMenu->Locked);
    EXPECT_EQ(soundCount("PlayWSM 1"), 1);
    EXPECT_FALSE(form->WinMenu->IsVisible());
    EXPECT_FALSE(form->SysMenu->IsVisible());
    // The title picture is on the screen: the back buffer is not the blank start.
    const auto bytes = screenBytes();
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
    // Further frames must neither leave state 3 nor start the track again.
    frame(3);
    EXPECT_EQ(form->SubState, 3) << "the menu waits";
    EXPECT_EQ(soundCount("PlayWSM 1"), 1);
}

TEST_F(Title, TheOpeningMovieIsPlayedOnceAndAClickDoesNotSkipIt) {
    tools::NumberedMovie movie;
    movie.frames = 10;
    movie.toneHz = 0;
    // The file has to exist before the first frames run, since its presence decides between state
    // 1 and state 2.
    ASSERT_TRUE(tools::writeNumberedMovie(scratch.file("rindel_op.mpg"), movie));
    frame(2);
    ASSERT_EQ(form->SubState, 1);
    EXPECT_TRUE(form->Box->MoviePlaying);
    press(400, 300);
    rightClick();
    frame();
    EXPECT_EQ(form->SubState, 1) << "nothing ends the opening movie early";
    EXPECT_TRUE(form->Box->MoviePlaying);
    // The movie runs on its own clock, moved by 100 ms a turn. The limit of 100 turns, 10 s of
    // movie time, keeps a movie that never ends from hanging the test.
    for (int i = 0; i < 100 && form->SubState == 1; ++i) {
        movieClock.advance(100);
        frame();
    }
    EXPECT_FALSE(form->Box->MoviePlaying);
    frame(2);
    EXPECT_EQ(form->SubState, 3);
    EXPECT_TRUE(form->TitleMenu);
}

TEST_F(Title, ReturningToTheTitleKeepsTheMenuAndPlaysNoMovie) {
    tools::NumberedMovie movie;
    movie.frames = 5;
    movie.toneHz = 0;
    // The movie is there on purpose: state 2 right after GoToTitle(false) then shows that the
    // argument skips it, not a missing file.
    ASSERT_TRUE(tools::writeNumberedMovie(scratch.file("rindel_op.mpg"), movie));
    form->StartUp();
    form->GoToTitle(false);
    EXPECT_EQ(form->SubState, 2);
    frame();
    EXPECT_EQ(form->SubState, 3);
    EXPECT_FALSE(form->Box->MoviePlaying);
    // Kept only to compare addresses; the form still owns the menu. A rebuilt menu would show up
    // as another pointer.
    TMenuMan* menu = form->TitleMenu.get();
    ASSERT_NE(menu, nullptr);
    // Locked by hand, as it is under a dialog or the settings, so that the last check proves that
    // the return unlocks it.
    form->TitleMenu->SetLocked(true);
    form->GoToTitle(false);
    frame();
    EXPECT_EQ(form->TitleMenu.get(), menu) << "an existing title menu is kept";
    EXPECT_FALSE(form->TitleMenu->Locked);
}

TEST_F(Title, StartDestroysTheMenuStopsTheMusicAndPlays) {
    toTitleMenu();
    // Leaves only the sounds of the START click to be counted: one stop of the music and one
    // click.
    sound.Calls.clear();
    clickItem(*form->TitleMenu, "START");
    EXPECT_FALSE(form->TitleMenu);
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_EQ(soundCount("StopWSM"), 1);
    EXPECT_EQ(soundCount("PlayStaticWav click 50"), 1);
    EXPECT_TRUE(form->Player->Running);
}

TEST_F(Title, SettingsOpensOverTheTitleAndPausesIt) {
    toTitleMenu();
    clickItem(*form->TitleMenu, "CONFIG");
    EXPECT_EQ(form->ShellState, ssSettings);
    EXPECT_TRUE(form->TitlePaused);
    EXPECT_TRUE(form->TitleMenu->Locked);
    // A frame under the settings screen must not move the title on, so that it can continue from
    // state 3.
    frame();
    EXPECT_EQ(form->SubState, 3);
}

TEST_F(Title, TheQuitDialogsNoReturnsToTheMenuWithTheScreenAsItWas) {
    toTitleMenu();
    const auto [x, y] = centreOf(*form->TitleMenu, "QUIT");
    // Puts QUIT in focus before the snapshot, because pressing it would otherwise change the
    // picture by itself.
    moveTo(x, y);
    const auto before = screenBytes();
    press(x, y);
    ASSERT_TRUE(form->Dialog);
    EXPECT_EQ(form->ShellState, ssDialog);
    EXPECT_EQ(form->DialogKind, dkQuit);
    EXPECT_TRUE(form->TitleMenu->Locked);
    EXPECT_FALSE(screenBytes() == before) << "the dialog is drawn";
    rightClick();
    EXPECT_TRUE(form->Dialog) << "a right click on a dialog does nothing";
    frame(2);
    clickItem(*form->Dialog, "NO");
    EXPECT_FALSE(form->Dialog);
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_EQ(form->SubState, 3);
    EXPECT_FALSE(form->TitleMenu->Locked);
    // Closing the dialog has to put back the exact bytes from before the press, with QUIT still
    // drawn in focus.
    EXPECT_TRUE(screenBytes() == before);
    EXPECT_FALSE(form->Closed);
}

TEST_F(Title, AfterTheQuitDialogsNoTheNextMoveTakesTheFocusOffQuit) {
    toTitleMenu();
    moveTo(5, 5);
    const auto unfocused = screenBytes();
    clickItem(*form->TitleMenu, "QUIT");
    ASSERT_TRUE(form->Dialog);
    clickItem(*form->Dialog, "NO");
    ASSERT_FALSE(form->Dialog);
    EXPECT_FALSE(screenBytes() == unfocused) << "the screen shows QUIT focused, as before the dialog";
    moveTo(5, 5);
    EXPECT_EQ(form->TitleMenu->FocusIndex, -1);
    EXPECT_TRUE(screenBytes() == unfocused) << "QUIT still drawn focused after the pointer left it";
}

// YES in the game's own dialog is already the answer. SkipQuitConfirm carries that to the closing
// of the window, so the system question is not asked.
TEST_F(Title, TheQuitDialogsYesEndsWithoutTheSecondQuestion) {
    toTitleMenu();
    clickItem(*form->TitleMenu, "QUIT");
    clickItem(*form->Dialog, "YES");
    EXPECT_TRUE(form->Closed);
    EXPECT_TRUE(form->SkipQuitConfirm);
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(Title, ClosingTheWindowAsksTheQuestion) {
    toTitleMenu();
    // The answer is queued before QuitGame() asks. Cancel must leave the form open after exactly
    // one question.
    dialogs.answers.push_back(plat::Answer::Cancel);
    form->QuitGame();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_FALSE(form->Closed);
}

TEST_F(Title, WhileADialogIsUpTheGameWaitsAndTheButtonsDoNotReact) {
    toGame();
    const int pos = form->Player->ScriptPos;
    const bool paused = form->Player->Paused;
    ASSERT_NO_FATAL_FAILURE(openToTitleDialog(*form));
    EXPECT_TRUE(form->Player->Paused);
    EXPECT_TRUE(form->WinMenu->Locked);
    EXPECT_TRUE(form->SysMenu->Locked);
    const auto [x, y] = centreOf(*form->WinMenu, "MENU");
    moveTo(x, y);
    press(x, y);
    frame(30);
    EXPECT_EQ(form->Player->ScriptPos, pos);
    EXPECT_FALSE(form->SysMenu->IsVisible() && !form->SysMenu->Locked);
    clickItem(*form->Dialog, "NO");
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_EQ(form->Player->Paused, paused);
    EXPECT_FALSE(form->WinMenu->Locked);
}

TEST_F(Title, BackToTitlesYesEndsTheScenarioAndShowsTheTitleWithoutTheMovie) {
    toGame();
    ASSERT_NO_FATAL_FAILURE(openToTitleDialog(*form));
    clickItem(*form->Dialog, "YES");
    EXPECT_FALSE(form->Dialog);
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_EQ(form->SubState, 2);
    EXPECT_FALSE(form->Player->Running);
    frame();
    EXPECT_EQ(form->SubState, 3);
    EXPECT_TRUE(form->TitleMenu);
}

// A pack that cannot be found must leave everything as it was. Had the title menu been locked
// first, no dialog would be there to unlock it.
TEST_F(Title, ADialogWithoutItsPackDoesNotOpen) {
    toTitleMenu();
    form->DialogKind = dkQuit;
    form->OpenDialog("none.mbf");
    EXPECT_FALSE(form->Dialog);
    EXPECT_EQ(form->ShellState, ssTitle);
    EXPECT_FALSE(form->TitleMenu->Locked);
}

}  // namespace
}  // namespace shelltest
