// The handlers the form binds to the player's event slots and to its panels'
// sounds, and scripted movies.
#include <cstring>

#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "player/scnsound.h"
#include "shell/mainform.h"

void TMainForm::BindPlayerHooks() {
    Player->OnRedraw = [this](TScnPlay*) { PaintHook(); };
    Player->OnWindowShown = [this](TScnPlay*) { UpdateWinButtons(); };
    Player->OnWindowVisible = [this](bool visible) { MessageWindowShown(visible); };
    Player->OnWait = [this](TScnPlay*) { PageEndHook(); };
    Player->OnHistoryClose = [this](TScnPlay*) { HistoryClosed(); };
    Player->OnWindowHide = [this](bool shown) { WindowHiddenChanged(shown); };
    Player->OnCommand = [this](const char* text) { return ScriptCommand(text); };
    Player->OnWindowDraw = [this](TScnPlay*) { WindowDrawn(); };
    Player->OnSkipReadCancel = [this](int) { return SkipReadCancelledHook(); };
    Player->OnScriptName = [this](const char* name) { return ScriptNameHook(name); };
    Player->OnEnd = [this](TScnPlay*) { ScenarioEnded(); };
}

int TMainForm::ScriptCommand(const char* text) {
    if (std::strcmp(text, "Movie") == 0) {
        const std::string path = LocateFile("tovan_op.mpg");
        if (!path.empty() && PlayMovie(path.c_str())) {
            ShellState = ssMovie;
            // Paused first: turning skip off reports the window, which must
            // not bring the window buttons back over the movie.
            Player->SetPaused(true);
            Player->SetSkip(false);
        }
    } else if (std::strcmp(text, "OpenMenu") == 0) {
        OpenSysMenu();
    }
    // Every answer is 0: a host command always ends the current run of records.
    return 0;
}

// A page end needs nothing of the shell; the slot is bound so the player reports it.
void TMainForm::PageEndHook() {}

bool TMainForm::SkipReadCancelledHook() { return true; }

int TMainForm::ScriptNameHook(const char*) { return 0; }

void TMainForm::MenuSound(int kind) {
    if (kind == TMenuMan::SoundClick) Sound->PlayStaticWav("click", 50);
    if (kind == TMenuMan::SoundFocus) Sound->PlayStaticWav("focus", 50);
}

void TMainForm::WinMenuDrawHook(TMenuMan& menu) { menu.BackSurface = Player->BgSurface; }

bool TMainForm::PlayMovie(const char* path) {
    Box->InitDirectDraw(Window, 800, 600);
    if (!Box->OpenMovie(path)) {
        Box->ReleaseDirectDraw();
        return false;
    }
    if (WinMenu) WinMenu->SetVisible(false);
    Box->PlayMovie();
    return true;
}

void TMainForm::StopMovie() {
    if (Box) {
        if (Box->MoviePlaying) Box->CloseMovie();
        Box->ReleaseDirectDraw();
    }
    if (WinMenu) WinMenu->SetVisible(true);
}
