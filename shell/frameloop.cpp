// The idle handler that runs one 33 ms frame per call, the frame step by
// shell state, and the moves between states: the first frame, the title,
// a game and its end.
#include <utility>

#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "player/scnsound.h"
#include "shell/mainform.h"
#include "shell/savepanel.h"
#include "shell/strings.h"

namespace {
constexpr std::uint32_t kFrameMs = 33;

// Milliseconds from now to deadline on the wrapping millisecond clock;
// negative once the deadline has passed.
std::int32_t msUntil(std::uint32_t deadline, std::uint32_t now) { return static_cast<std::int32_t>(deadline - now); }
}  // namespace

void TMainForm::AppIdle(bool& done) {
    if (NotReady) {
        done = true;
        return;
    }
    FrameTime = Clock->nowMs();
    FrameStep();
    PresentIfDue();
    if (Box) Box->UpdateMovie();
    FrameDeadline = FrameTime + kFrameMs;
    FrameTime = Clock->nowMs();
    done = false;
    // An overrun frame is not made up for: the next one starts at once.
    if (msUntil(FrameDeadline, FrameTime) < 0) return;
    if (Player && (Player->Instant || Player->HighSkip)) {
        // Skipping fills the slack with ticks 1 ms apart; they run the script
        // and present (at most once per refresh interval), but animations and
        // the page-wait icon stand still.
        while (msUntil(FrameDeadline, FrameTime) > 1) {
            Player->Tick(false);
            PresentIfDue();
            Clock->sleepMs(1);
            FrameTime = Clock->nowMs();
        }
    } else if (msUntil(FrameDeadline, FrameTime) > 1) {
        Clock->sleepMs(FrameDeadline - FrameTime);
    }
}

void TMainForm::FrameStep() {
    InFrame = true;
    // The sprite animations' random waits share this generator.
    Random->next();
    switch (ShellState) {
    case ssNone: InFrame = false; return;
    case ssMovie:
        // As when a right click stops it: the movie is let go and the window
        // buttons come back.
        if (!Box->MoviePlaying) stopMovieAndResume();
        break;
    case ssTitle: TitleStep(); break;
    case ssStartUp:
        StartUp();
        InFrame = false;
        return;
    case ssStaffRoll: StaffRollStep(); break;
    case ssSavePanel:
        if (SavePanel) SavePanel->Tick();
        break;
    default: break;
    }
    // On the frame in which a scripted movie ends the player ticks twice.
    if (!Box->MoviePlaying) Player->Tick(true);
    InFrame = false;
}

void TMainForm::StartUp() {
    FullScreen = false;
    if (System.FullScreenSetting == 1) EnterFullScreen();
    GoToTitle(true);
}

void TMainForm::GoToTitle(bool withMovie) {
    SetBusyCursor();
    Box->ScreenClipOn = false;
    if (SysMenu) SysMenu->SetLocked(true);
    if (WinMenu) WinMenu->SetLocked(true);
    Sound->SetWSMEnabled(System.MusicOn() ? 1 : 0);
    if (SavePanel) SavePanel->Close();
    // The meaning goes first, so ending the scenario here is not acted on again.
    EndMeaning = TEndMeaning::Nothing;
    Player->EndScenario();
    ShellState = ssTitle;
    SubState = withMovie ? 0 : 2;
    NotReady = false;
    TitlePaused = false;
    RestoreCursor();
}

bool TMainForm::StartGame(const char* entry) {
    EndMeaning = TEndMeaning::Game;
    Player->StartScenario(entry);
    if (Player->Running) return true;
    // The first script could not be read (the archive has said so): there
    // is no game to play, so the title comes back.
    GoToTitle(false);
    return false;
}

// The player reports an end more than once (see its slot); only the first
// report finds a meaning.
void TMainForm::ScenarioEnded() {
    const TEndMeaning meaning = std::exchange(EndMeaning, TEndMeaning::Nothing);
    if (meaning == TEndMeaning::Game) GoToTitle(false);
    if (meaning == TEndMeaning::Recollection) RecollectionEnded();
}

void TMainForm::PaintHook() {
    PresentPending = true;
    PresentIfDue();
}

void TMainForm::PresentIfDue() {
    if (!PresentPending || !Box) return;
    const std::uint32_t now = Clock->nowMs();
    if (Presented && now - LastPresentTime < kPresentIntervalMs) return;
    // The back buffer's dirty rectangle has grown over every paint since the last present.
    Box->PresentTo(*Window);
    PresentPending = false;
    Presented = true;
    LastPresentTime = now;
}

void TMainForm::RequestRedraw() { Player->NeedRedraw = true; }

void TMainForm::SetBusyCursor() { Window->setCursor(plat::CursorShape::Busy); }

void TMainForm::RestoreCursor() {
    Window->setCursor(System.SystemCursor == 0 ? plat::CursorShape::Default : plat::CursorShape::Arrow);
}
