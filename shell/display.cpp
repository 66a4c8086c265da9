// Full screen and the bordered window, and what activation changes. A
// desktop of 800 x 600 or smaller is always used full screen.
#include "player/scnplay.h"
#include "shell/mainform.h"

void TMainForm::EnterFullScreen() {
    if (!Window->canFullScreen()) return;
    ModeSwitching = true;
    Window->setFullScreen(true);
    readDesktopSize();
    FullScreen = true;
    System.FullScreenSetting = 1;
    // The switch is complete when the window returns; the focus changes it
    // caused were dropped by the window, so no deactivation is left to eat.
    ModeSwitching = false;
}

void TMainForm::LeaveFullScreen() {
    ModeSwitching = true;
    Window->setFullScreen(false);
    readDesktopSize();
    if (smallDesktop()) {
        EnterFullScreen();
        return;
    }
    FullScreen = false;
    Window->centre();
    ModeSwitching = false;
    System.FullScreenSetting = 0;
}

void TMainForm::AppActivate() {
    readDesktopSize();
    if (smallDesktop()) {
        EnterFullScreen();
    } else if (FullScreen) {
        LeaveFullScreen();
    }
}

void TMainForm::AppDeactivate() {
    if (Player) Player->SetSkip(false);
    if (ModeSwitching) {
        ModeSwitching = false;
        return;
    }
    if (FullScreen) LeaveFullScreen();
}
