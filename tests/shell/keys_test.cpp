// Keys through the form over the sample game: the player acts on them only
// while nothing covers it, releases always reach it, and Alt+Enter switches
// the display mode and nothing else.
#include <functional>

#include "player/scnplay.h"
#include "screens_fixture.h"
#include "shell/savepanel.h"

namespace shelltest {
namespace {

class Keys : public ScreensFixture {
protected:
    bool waiting() const {
        const int state = form->Player->State;
        return state == psLineWait || state == psPageWait;
    }
    // Frames until the text waits for the player.
    void toWait() {
        for (int i = 0; i < 300 && !waiting(); ++i) frame();
        ASSERT_TRUE(waiting()) << "state " << form->Player->State;
    }
    // Enter through the pages until the choices stand.
    void toChoice() {
        for (int i = 0; i < 600 && form->Player->State != psMenuWait; ++i) {
            if (waiting()) key(*form, plat::vk::Return);
            frame();
        }
        ASSERT_EQ(form->Player->State, psMenuWait);
        ASSERT_EQ(form->Player->Choices.size(), 2u);
    }
};

// What covers the player, and how it is put away again.
struct Cover {
    const char* name;
    std::function<void(TMainForm&)> open;
    std::function<void(TMainForm&)> close;
};

TEST_F(Keys, ThePlayerActsOnKeysOnlyWhileNothingCoversIt) {
    const Cover covers[] = {
        {"system menu", [](TMainForm& f) { f.OpenSysMenu(); }, [](TMainForm& f) { f.CloseSysMenu(true); }},
        {"back-to-title dialog", openToTitleDialog, [](TMainForm& f) { f.CloseDialog(); }},
        {"settings screen", [](TMainForm& f) { f.OpenSettings(); }, [](TMainForm& f) { f.CloseSettings(); }},
        {"load screen", [](TMainForm& f) { f.OpenSavePanel(false); },
         [](TMainForm& f) { key(f, plat::vk::Escape); }},
        {"history view", [](TMainForm& f) { f.ToggleHistory(); }, [](TMainForm& f) { f.ToggleHistory(); }},
    };
    for (const Cover& c : covers) {
        SCOPED_TRACE(c.name);
        // Each from the first page: the sample game soon comes to its choices.
        form.reset();
        ASSERT_NO_FATAL_FAILURE(makeForm());
        ASSERT_NO_FATAL_FAILURE(toGame());
        ASSERT_NO_FATAL_FAILURE(toWait());
        const int state = form->Player->State;
        const int pos = form->Player->ScriptPos;
        c.open(*form);
        ASSERT_FALSE(form->ShellState == ssPlaying && !form->Player->Paused) << "nothing was opened";
        const auto covered = screenBytes();
        for (const int code : {plat::vk::Return, plat::vk::Space, plat::vk::Control}) key(*form, code);
        EXPECT_EQ(form->Player->State, state);
        EXPECT_EQ(form->Player->ScriptPos, pos);
        EXPECT_FALSE(form->Player->SkipOn) << "Ctrl reached the player";
        EXPECT_TRUE(screenBytes() == covered) << "a key drew behind the cover";
        keyUp(*form, plat::vk::Control);
        c.close(*form);
        ASSERT_EQ(form->ShellState, ssPlaying);
        ASSERT_FALSE(form->Player->Paused);
        // Uncovered, the same key ends the wait.
        key(*form, plat::vk::Return);
        EXPECT_NE(form->Player->State, state);
    }
}

TEST_F(Keys, ADialogOverTheChoicesKeepsTheirKeys) {
    ASSERT_NO_FATAL_FAILURE(toGame());
    ASSERT_NO_FATAL_FAILURE(toChoice());
    ASSERT_NO_FATAL_FAILURE(openToTitleDialog(*form));
    const auto covered = screenBytes();
    for (const int code : {plat::vk::Down, plat::vk::Down, plat::vk::Return, plat::vk::Numpad0}) key(*form, code);
    frame(3);
    EXPECT_EQ(form->Player->FocusedChoice, nullptr) << "a choice behind the dialog took the focus";
    EXPECT_EQ(form->Player->State, psMenuWait);
    EXPECT_TRUE(screenBytes() == covered);
    clickItem(*form->Dialog, "NO");
    ASSERT_FALSE(form->Dialog);
    EXPECT_EQ(form->Player->State, psMenuWait) << "no branch was taken under the dialog";
    key(*form, plat::vk::Down);
    EXPECT_NE(form->Player->FocusedChoice, nullptr);
    key(*form, plat::vk::Return);
    EXPECT_NE(form->Player->State, psMenuWait);
}

TEST_F(Keys, ReleasingCtrlUnderADialogEndsTheCtrlSkip) {
    ASSERT_NO_FATAL_FAILURE(toGame());
    ASSERT_NO_FATAL_FAILURE(toWait());
    form->Player->SkipRead = false;  // skip everything, read or not
    key(*form, plat::vk::Control);
    ASSERT_TRUE(form->Player->SkipOn);
    ASSERT_NO_FATAL_FAILURE(openToTitleDialog(*form));
    keyUp(*form, plat::vk::Control);
    EXPECT_FALSE(form->Player->SkipOn);
}

TEST_F(Keys, AltEnterSwitchesTheModeAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(toGame());
    ASSERT_NO_FATAL_FAILURE(toWait());
    const int state = form->Player->State;
    const int pos = form->Player->ScriptPos;
    altEnter(*form);
    EXPECT_TRUE(form->FullScreen);
    altEnter(*form);
    EXPECT_FALSE(form->FullScreen);
    EXPECT_EQ(form->Player->State, state) << "Alt+Enter advanced the text";
    EXPECT_EQ(form->Player->ScriptPos, pos);

    // At the choices a focused one is not taken.
    ASSERT_NO_FATAL_FAILURE(toChoice());
    key(*form, plat::vk::Down);
    ASSERT_NE(form->Player->FocusedChoice, nullptr);
    altEnter(*form);
    EXPECT_TRUE(form->FullScreen);
    EXPECT_EQ(form->Player->State, psMenuWait);
    EXPECT_NE(form->Player->FocusedChoice, nullptr);
}

}  // namespace
}  // namespace shelltest
