// Full screen and the bordered window, and what activation changes. A
// desktop of 800 x 600 or smaller is always used full screen.
#include "player/scnplay.h"
#include "shell/mainform.h"

void TMainForm::EnterFullScreen() {
    if (!Window->canFullScreen()) return;
    ModeSwitching = true;
    // A switch the system refused leaves the game in its window.
    if (!Window->setFullScreen(true)) {
        ModeSwitching = false;
        return;
    }
    readDesktopSize();
    FullScreen = true;
    System.FullScreenSetting = 1;
    // ModeSwitching stays set: the next deactivation only clears it.
}

void TMainForm::LeaveFullScreen() {
    ModeSwitching = true;
    Window->setFullScreen(false);
    readDesktopSize();
    // Such a desktop is always used full screen, where the display can.
    if (smallDesktop()) {
        EnterFullScreen();
        if (Window->showsFullScreen()) return;
    }
    FullScreen = false;
    Window->centre();
    ModeSwitching = false;
    System.FullScreenSetting = 0;
}

void TMainForm::AppActivate() {
    readDesktopSize();
    // Full screen keeps the desktop's mode here, so the desktop never reads
    // 800 x 600 while the game covers it: a full screen that is still shown
    // stays, and one the system took away is left for the window.
    if (smallDesktop()) {
        EnterFullScreen();
    } else if (FullScreen && !Window->showsFullScreen()) {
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
