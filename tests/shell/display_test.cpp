// Full screen and window: the switches, activation and deactivation, the
// small desktop, and Alt+Enter.
#include "graphics/dibbox.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class Display : public ShellFixture {
protected:
    Display() {
        form = createdForm();
        form->FormShow();
        window.calls.clear();
    }
    std::unique_ptr<TMainForm> form;
};

TEST_F(Display, EnteringAndLeavingFollowTheSetting) {
    form->EnterFullScreen();
    EXPECT_TRUE(form->FullScreen);
    EXPECT_EQ(form->System.FullScreenSetting, 1);
    EXPECT_TRUE(form->ModeSwitching) << "the next deactivation only ends the switch";
    form->LeaveFullScreen();
    EXPECT_FALSE(form->FullScreen);
    EXPECT_EQ(form->System.FullScreenSetting, 0);
    EXPECT_FALSE(form->ModeSwitching);
    EXPECT_EQ(window.calls, (std::vector<std::string> {"fullscreen on", "fullscreen off", "centre"}));
}

TEST_F(Display, ADisplayWithoutFullScreenLeavesTheGameInItsWindow) {
    window.fullScreenPossible = false;
    form->EnterFullScreen();
    EXPECT_FALSE(form->FullScreen);
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(Display, ARefusedSwitchLeavesTheGameInItsWindow) {
    window.switchRefused = true;
    form->EnterFullScreen();
    EXPECT_FALSE(form->FullScreen);
    EXPECT_FALSE(form->ModeSwitching);
    EXPECT_EQ(form->System.FullScreenSetting, 0);
}

TEST_F(Display, ASmallDesktopThatCannotSwitchStaysInTheWindow) {
    form->EnterFullScreen();
    window.desktop = {800, 600};
    window.fullScreenPossible = false;
    form->LeaveFullScreen();
    EXPECT_FALSE(form->FullScreen);
    EXPECT_FALSE(window.fullScreen);
    EXPECT_EQ(form->System.FullScreenSetting, 0);
}

TEST_F(Display, OnASmallDesktopTheGameCannotBeWindowed) {
    form->EnterFullScreen();
    // The desktop shrinks only after full screen is on, and the log is emptied so that it holds
    // the refused leave alone: the switch goes off, 800 by 600 proves too small, and it goes on
    // again.
    window.desktop = {800, 600};
    window.calls.clear();
    form->LeaveFullScreen();
    EXPECT_TRUE(form->FullScreen);
    EXPECT_EQ(window.calls, (std::vector<std::string> {"fullscreen off", "fullscreen on"}));
}

TEST_F(Display, ActivationAndDeactivation) {
    struct Case {
        const char* name;
        plat::DisplaySize desktop;
        bool fullScreen;
        bool stillShown;  // the window still covers the screen
        bool activate;    // else deactivate
        bool fullScreenAfter;
    };
    // The desktop keeps its own size in full screen; the switch itself is over
    // (ModeSwitching clear).
    const Case cases[] = {
        {"deactivated in full screen: back to a window", {1024, 768}, true, true, false, false},
        {"deactivated in a window: nothing", {1024, 768}, false, false, false, false},
        {"activated in full screen on a large desktop: stays", {1024, 768}, true, true, true, true},
        {"activated after the system took full screen away: window", {1024, 768}, true, false, true, false},
        {"activated in a window on a large desktop: nothing", {1024, 768}, false, false, true, false},
        {"activated on a small desktop: full screen", {800, 600}, false, false, true, true},
        {"activated in full screen on a small desktop: applied again", {800, 600}, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.desktop = {1024, 768};
        if (c.fullScreen) {
            form->EnterFullScreen();
        } else {
            form->LeaveFullScreen();
        }
        form->ModeSwitching = false;
        window.fullScreen = c.stillShown;
        window.desktop = c.desktop;
        window.calls.clear();
        if (c.activate) {
            form->AppActivate();
        } else {
            form->AppDeactivate();
        }
        EXPECT_EQ(form->FullScreen, c.fullScreenAfter);
        EXPECT_EQ(window.fullScreen, c.fullScreenAfter);
        EXPECT_EQ(form->System.FullScreenSetting, c.fullScreenAfter ? 1 : 0);
        EXPECT_EQ(form->DesktopWidth, c.desktop.width);
    }
}

TEST_F(Display, TheFirstDeactivationAfterEnteringOnlyEndsTheSwitch) {
    form->EnterFullScreen();
    ASSERT_TRUE(form->ModeSwitching);
    // Away to another program and back: still full screen.
    form->AppDeactivate();
    EXPECT_FALSE(form->ModeSwitching);
    EXPECT_TRUE(form->FullScreen);
    form->AppActivate();
    EXPECT_TRUE(form->FullScreen);
    EXPECT_EQ(form->DesktopWidth, 1024) << "the desktop's own size";
    // The next time away leaves full screen; coming back keeps the window.
    form->AppDeactivate();
    EXPECT_FALSE(form->FullScreen);
    EXPECT_FALSE(window.fullScreen);
    form->AppActivate();
    EXPECT_FALSE(form->FullScreen);
}

TEST_F(Display, AltEnterSwitchesAndPausesForASecond) {
    clock.Sleeps.clear();
    altEnter(*form);
    EXPECT_TRUE(form->FullScreen);
    altEnter(*form);
    EXPECT_FALSE(form->FullScreen);
    EXPECT_EQ(clock.Sleeps, (std::vector<std::uint32_t> {1000, 1000}));
    // Enter alone, or Alt with another key, switches nothing.
    key(*form, plat::vk::Return);
    TShiftState alt;
    alt.Alt = true;
    key(*form, 'A', alt);
    EXPECT_FALSE(form->FullScreen);
}

TEST_F(Display, AltEnterDuringAMovieChangesNothing) {
    form->Box->MoviePlaying = true;
    clock.Sleeps.clear();
    altEnter(*form);
    EXPECT_FALSE(form->FullScreen);
    EXPECT_TRUE(clock.Sleeps.empty());
    form->Box->MoviePlaying = false;
}

}  // namespace
}  // namespace shelltest
