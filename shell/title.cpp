// The title sequence (the opening movie once, the title picture, its menu and
// music), the two confirmation dialogs shown over a frozen snapshot of the
// screen, and the plain close of the game.
#include <memory>
#include <string>

#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "player/scnsound.h"
#include "shell/mainform.h"
#include "shell/strings.h"

using namespace shell_text;

namespace {
// Title steps (SubState in ssTitle).
constexpr int kTitleStartMovie = 0;
constexpr int kTitleMoviePlaying = 1;
constexpr int kTitleBuild = 2;
constexpr int kTitleMenuUp = 3;

// Items of the title pack and of the dialog packs.
constexpr int kTitleStart = 0;
constexpr int kTitleSettings = 1;
constexpr int kTitleQuit = 2;
constexpr int kDialogYes = 0;

// Music track of the title.
constexpr int kTitleTrack = 1;
}  // namespace

void TMainForm::TitleStep() {
    if (TitlePaused) return;
    switch (SubState) {
    case kTitleStartMovie: {
        if (SysMenu) SysMenu->SetVisible(false);
        if (WinMenu) WinMenu->SetVisible(false);
        const std::string movie = LocateFile("rindel_op.mpg");
        SubState = !movie.empty() && PlayMovie(movie.c_str()) ? kTitleMoviePlaying : kTitleBuild;
        break;
    }
    case kTitleMoviePlaying:
        // Nothing ends the opening movie early.
        if (!Box->MoviePlaying) {
            StopMovie();
            SubState = kTitleBuild;
        }
        break;
    case kTitleBuild:
        Player->ShowPicture(kTitlePicture);
        if (!TitleMenu) TitleMenu = Player->LoadMenu(kTitleMenuPack);
        SubState = kTitleMenuUp;
        Sound->PlayWSM(kTitleTrack);
        if (TitleMenu) {
            TitleMenu->SetLocked(false);
            TitleMenu->OnClick = [this](int index) { TitleMenuClick(index); };
            TitleMenu->OnSound = [this](int kind) { MenuSound(kind); };
            TitleMenu->Draw();
        }
        RequestRedraw();
        break;
    default: break;
    }
}

void TMainForm::TitleMenuClick(int index) {
    switch (index) {
    case kTitleStart:
        // The menu that called us is deleted here; nothing below touches it.
        DestroyTitleMenu(true);
        if (StartGame(kStartEntry)) ShellState = ssPlaying;
        break;
    case kTitleSettings:
        OpenSettings();
        if (TitleMenu) TitleMenu->HitTest(LastX, LastY);
        break;
    case kTitleQuit:
        DialogKind = dkQuit;
        OpenDialog(kQuitDialogPack);
        break;
    default: break;
    }
}

void TMainForm::DestroyTitleMenu(bool stopMusic) {
    if (stopMusic) Sound->StopWSM();
    TitleMenu.reset();
}

void TMainForm::OpenDialog(const char* packName) {
    // Without its pack a dialog would leave the shell in a state that no
    // panel can end: it then does not open at all.
    std::unique_ptr<TMenuMan> panel = Player->LoadMenu((std::string("data\\") + packName).c_str());
    if (!panel) return;
    DialogPaused = Player->Paused;
    Player->SetPaused(true);
    Player->CaptureScreen();
    SaveScreen(1);
    DialogReturnState = ShellState;
    ShellState = ssDialog;
    if (DialogReturnState == ssPlaying) {
        if (WinMenu) WinMenu->SetLocked(true);
        if (SysMenu) SysMenu->SetLocked(true);
    }
    if (TitleMenu) {
        TitleFocusUnderDialog = TitleMenu->FocusIndex;
        TitleMenu->SetLocked(true);
    }
    Dialog = std::move(panel);
    Dialog->OnClick = [this](int index) { DialogClick(index); };
    Dialog->OnSound = [this](int kind) { MenuSound(kind); };
    Dialog->Draw();
    // Later redraws composite the dialog's pictures over the snapshot.
    Dialog->BackSurface = Player->FadeSurface;
    RequestRedraw();
}

void TMainForm::DialogClick(int index) {
    // CloseDialog deletes the panel that is calling us: after it only the
    // form is touched.
    if (DialogKind == dkQuit && index == kDialogYes) {
        SkipQuitConfirm = true;
        Close();
        return;
    }
    if (DialogKind == dkToTitle && index == kDialogYes) {
        const bool fromSettings = DialogReturnState == ssSettings;
        CloseDialog();
        // The settings screen under the dialog is left for good: its panel
        // goes with it, so the next opening builds a fresh one.
        if (fromSettings) ConfigMenu.reset();
        GoToTitle(false);
        return;
    }
    CloseDialog();
}

void TMainForm::CloseDialog() {
    switch (DialogReturnState) {
    case ssPlaying:
        if (WinMenu) WinMenu->SetLocked(false);
        if (SysMenu) SysMenu->SetLocked(false);
        break;
    case ssTitle:
        if (TitleMenu) {
            TitleMenu->SetLocked(false);
            // The snapshot shows the item focused when the dialog opened; with
            // that focus back the next move away takes it off.
            TitleMenu->FocusIndex = TitleFocusUnderDialog;
        }
        SubState = kTitleMenuUp;
        break;
    case ssSettings:
        if (ConfigMenu) ConfigMenu->Draw();
        RequestRedraw();
        break;
    default: SubState = 0; break;
    }
    Dialog.reset();
    ShellState = DialogReturnState;
    RestoreScreen(1);
    RequestRedraw();
    Player->SetPaused(DialogPaused);
}

void TMainForm::QuitGame() {
    if (Player) Player->SetSkip(false);
    Close();
}
