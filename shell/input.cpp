// Routing of keys, presses, moves and the wheel. A press goes, in order, to
// an open dialog, the movie, the settings screen (each of these alone), then
// outside a frame to the system menu, the window buttons, the player (which
// latches it for its next tick) and the title menu. Keys go to the save/load
// screen, then to the player while nothing covers it.
#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "shell/mainform.h"
#include "shell/savepanel.h"

namespace {

// Buttons other than right and middle count as left.
TMouseButton playerButton(plat::MouseButton button) {
    switch (button) {
    case plat::MouseButton::Right: return TMouseButton::Right;
    case plat::MouseButton::Middle: return TMouseButton::Middle;
    default: return TMouseButton::Left;
    }
}

}  // namespace

void TMainForm::FormKeyDown(int& key, TShiftState shift) {
    // Alt+Enter switches the display mode and does nothing else.
    if (key == plat::vk::Return && shift.Alt) {
        if (!Box->MoviePlaying) ScreenChangeItemClick();
        return;
    }
    if (SavePanel && SavePanel->KeyDown(key, shift)) {
        key = 0;
        return;
    }
    // The scenario acts on a key at once, so it gets keys only while nothing
    // covers it.
    if (playerHasKeys()) Player->KeyDown(key, shift);
}

bool TMainForm::playerHasKeys() const {
    if (Dialog || (SavePanel && SavePanel->IsOpen())) return false;
    switch (ShellState) {
    case ssDialog:
    case ssSettings:
    case ssSavePanel:
    case ssExtras:
    case ssCgView: return false;
    default: break;
    }
    // The system menu, the history view and scripted movies pause it.
    return !Player->Paused;
}

// Releases always reach the player: Ctrl let go under a dialog ends the Ctrl skip.
void TMainForm::FormKeyUp(int& key, TShiftState shift) { Player->KeyUp(key, shift); }

void TMainForm::FormMouseDown(plat::MouseButton button, TShiftState shift, int x, int y) {
    // An open dialog keeps the press to itself, whether or not it has a use for it.
    if (Dialog) {
        if (Dialog->MouseDown(button, x, y)) RequestRedraw();
        return;
    }
    const bool right = button == plat::MouseButton::Right;
    if (right && ShellState == ssMovie) {
        // If the movie has already ended by itself, the press is swallowed and FrameStep makes the
        // move to ssPlaying.
        if (Box->MoviePlaying) stopMovieAndResume();
        return;
    }
    if (right && ShellState == ssStaffRoll && System.StaffRollSkippable != 0) {
        if (Box->MoviePlaying) {
            stopMovieAndResume();
        } else if (SubState == 2) {
            // StaffRollStep finds the 99 on its next call and jumps to the exit. Outside state 2
            // the press is swallowed without effect.
            SubState = 99;
        }
        return;
    }
    if (ShellState == ssCgView) {
        CgViewerNext();
        return;
    }
    if (ShellState == ssSettings) {
        if (ConfigMenu && ConfigMenu->MouseDown(button, x, y)) RequestRedraw();
        return;
    }
    if (SavePanel && SavePanel->IsOpen()) {
        if (SavePanel->MouseDown(button, shift, x, y)) RequestRedraw();
        return;
    }
    // A press that arrives while FrameStep is running is dropped, because the handlers below could
    // change ShellState or replace panels in the middle of the step. The branches above do not
    // have this guard.
    if (InFrame || NotReady) return;
    if (ShellState == ssExtras) {
        if (ExtrasMouseDown(button, shift, x, y)) RequestRedraw();
        return;
    }

    if (SysMenu && SysMenu->MouseDown(button, x, y)) return;
    if ((Player->WindowVisible || ShellState == ssPlaying) && WinMenu && WinMenu->MouseDown(button, x, y)) return;
    // There is no return between these two, so the player and the title menu both get the same
    // press.
    Player->MouseDown(playerButton(button), shift, x, y);
    if (TitleMenu) TitleMenu->MouseDown(button, x, y);
}

// Ends the movie, brings the window buttons back and lifts the pause that ScriptCommand set.
// ShellState is set before the tick because the script may run another command at once, and a
// state set by that command must not be overwritten.
void TMainForm::stopMovieAndResume() {
    Box->StopMovie();
    StopMovie();
    ShellState = ssPlaying;
    Player->SetPaused(false);
    Player->Tick(true);
}

void TMainForm::FormMouseMove(TShiftState shift, int x, int y) {
    // A repeated position is dropped. New ones are stored before any routing, so CgViewerNext can
    // test its panels against moves they were never sent.
    if (x == LastX && y == LastY) return;
    LastX = x;
    LastY = y;
    LastShift = shift;

    if (Dialog) {
        if (Dialog->MouseMove(x, y)) RequestRedraw();
        return;
    }
    if (Player->HistoryOpen) {
        Player->MouseMove(shift, x, y);
        return;
    }
    if (ShellState == ssSettings) {
        if (ConfigMenu && ConfigMenu->MouseMove(x, y)) RequestRedraw();
        return;
    }
    if (SavePanel && SavePanel->IsOpen()) {
        if (SavePanel->MouseMove(shift, x, y)) RequestRedraw();
        return;
    }

    // Unlike a press, a move goes to the player first. After that the first panel to take it ends
    // the chain, with the window buttons asked before the system menu.
    Player->MouseMove(shift, x, y);
    if (Player->WindowVisible && WinMenu && WinMenu->MouseMove(x, y)) {
        RequestRedraw();
        return;
    }
    if (SysMenu && SysMenu->IsVisible() && SysMenu->MouseMove(x, y)) {
        RequestRedraw();
        return;
    }
    if (ShellState == ssExtras) {
        if (ExtrasMouseMove(shift, x, y)) RequestRedraw();
        return;
    }
    if (TitleMenu && TitleMenu->MouseMove(x, y)) RequestRedraw();
}

void TMainForm::FormMouseUp(plat::MouseButton button, TShiftState shift, int x, int y) {
    // On the settings screen the press went to ConfigMenu alone, so the release is kept from the
    // player as well.
    if (ShellState != ssSettings) Player->MouseUp(playerButton(button), shift, x, y);
}

// Leaves the wheel unhandled, so the directional wheel events below follow.
void TMainForm::FormMouseWheel(TShiftState, int, int, int, bool&) {}

void TMainForm::FormMouseWheelDown(TShiftState, int, int, bool& handled) {
    Player->MouseWheelDown();
    handled = true;
}

void TMainForm::FormMouseWheelUp(TShiftState, int, int, bool& handled) {
    Player->MouseWheelUp();
    handled = true;
}

void TMainForm::FormDblClick() {
    if (SavePanel) SavePanel->DblClick();
}

// Without this, skipping would run on after the form loses the focus.
void TMainForm::FormDeactivate() { Player->SetSkip(false); }
