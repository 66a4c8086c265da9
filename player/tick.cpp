// Frame tick, input latches, keys, skip and auto mode.
//
// Pointer input is only latched when it arrives and consumed by the next
// tick; keys act at once. One tick dispatches on State in a loop for as long
// as a state's work finished without needing a frame boundary.
#include "player/scnplay.h"

#include <algorithm>

#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/tmenuman.h"
#include "graphics/txtlayout.h"
#include "platform/clock.h"

namespace {

// Virtual-key codes the player reacts to.
constexpr int kKeyReturn = plat::vk::Return;
constexpr int kKeyControl = plat::vk::Control;
constexpr int kKeySpace = plat::vk::Space;
constexpr int kKeyUp = plat::vk::Up;
constexpr int kKeyDown = plat::vk::Down;
constexpr int kKeyPad0 = plat::vk::Numpad0;
// Numpad digits have consecutive key codes, so 2 and 8 are reached by adding to 0. In a menu wait
// they double Down and Up, and 0 doubles Return.
constexpr int kKeyPad2 = plat::vk::Numpad0 + 2;
constexpr int kKeyPad8 = plat::vk::Numpad0 + 8;

// A record chain that never reaches a stopping record would keep one tick
// dispatching for ever; past this many passes the tick ends and the chain
// goes on in the next one, so the frame loop keeps running.
constexpr int kMaxDispatchPasses = 100000;

}  // namespace

bool TScnPlay::Tick(bool stepFrame) {
    ScreenChanged = false;
    StepFrame = stepFrame;
    for (int pass = 0;; ++pass) {
        ProcessMouseMove();
        ProcessClick();
        if (State == psMovieWait) {
            if (Box == nullptr || !Box->MoviePlaying) State = psRun;
            return true;
        }
        if (!Running || Paused) {
            if (NeedRedraw) NotifyRedraw();
            return false;
        }
        if (WindowHidden) {
            if (NeedRedraw) NotifyRedraw();
            return true;
        }
        Instant = SkipOn || (!ReadOnlySkip && SkipRead && CurrentMessageRead);
        if (Instant) CharDelay = 0;
        if (Countdown < 0) {
            ++Countdown;
        } else if (Countdown > 0) {
            --Countdown;
        }
        if (!dispatchState() || pass + 1 >= kMaxDispatchPasses) break;
    }
    if (StepFrame) StepAnimations();
    if (NeedRedraw) NotifyRedraw();
    return false;
}

bool TScnPlay::dispatchState() {
    switch (State) {
    case psClickWait:
        if (Instant) ResumeAfterWait();
        if (AutoMode && !IsVoicePlaying()) {
            Countdown = 4;
            State = psTimedWait;
        }
        return false;
    case psRun:
        return RunCommands();
    case psTyping:
        TypeText();
        DrawNamePlate();
        return TextSpeed == 0;
    case psTransition:
        TransitionStep();
        return false;
    case psScroll:
        ScrollPictureStep();
        return false;
    case psTimedWait:
        if (Countdown == 0) ResumeAfterWait();
        return false;
    case psAnimWait:
        WaitAnimation();
        return false;
    case psMenuWait:
        // Choices and script menus end it through input; with nothing to pick
        // the script stays parked until the shell ends or loads the game.
        return false;
    case psLineWait:
    case psPageWait:
        // A text wait without a window to wait in ends at once.
        if (CurrentLayout == nullptr) {
            State = psRun;
        } else if (State == psLineWait) {
            LineWaitStep();
        } else {
            PageWaitStep();
        }
        return false;
    case psTimerWait:
        if (timerReached()) State = psRun;
        return false;
    case psWipe:
        WipeInTick();
        return false;
    case psTx0:
        Tx0Step();
        return false;
    case psScreenEffect:
        ScreenEffectStep();
        return false;
    case psCornerWait:
        CornerWaitStep();
        return false;
    case psEnded:
        Paused = true;
        fire(OnEnd, static_cast<TScnPlay*>(nullptr));
        return false;
    default:
        return false;
    }
}

// With a deadline of 0xFFFFFFF0 and a clock that has wrapped to 0x10, the difference is 32 and the
// wait ends; a plain comparison would keep waiting.
bool TScnPlay::timerReached() const {
    const std::uint32_t now = Clock != nullptr ? Clock->nowMs() : 0;
    // The clock wraps; the signed difference orders two times up to 2^31 ms apart.
    return static_cast<std::int32_t>(now - TimerDeadline) >= 0;
}

// Clears the first four bytes of the record and the pack position. The mode byte stays, and the
// zero position is enough to make ReplayVoice() do nothing.
void TScnPlay::clearVoiceReference() {
    std::fill_n(VoiceRec.begin(), 4, std::uint8_t {0});
    DropVoiceReference();
}

void TScnPlay::Advance() {
    clearVoiceReference();
    switch (State) {
    case psTimedWait:
        Countdown = std::min(Countdown, 2);
        return;
    case psLineWait:
        StopWaitIcon(ClickIcon.get());
        State = psClickWait;
        break;
    case psCornerWait:
        // The corner wait shows the page icon; that is the one to take down.
        StopWaitIcon(PageIcon.get());
        State = psClickWait;
        break;
    case psPageWait:
        if (PageIcon) {
            StopWaitIcon(PageIcon.get());
            NeedRedraw = true;
        }
        if (CurrentLayout != nullptr) {
            CurrentLayout->Line = 0;
            CurrentLayout->Column = 0;
            CurrentLayout->PlateText.clear();
        }
        if (PlayState.WindowIndex >= 0 && PlayState.WindowIndex < TScnPlayState::kWindows) {
            TScnWindowRec& window = PlayState.Windows[static_cast<std::size_t>(PlayState.WindowIndex)];
            window.LineCount = 0;
            window.Speaker.fill(0);
        }
        State = psClickWait;
        break;
    default:
        break;
    }
    if (State == psClickWait) {
        State = psRun;
        TypingCounter = 0;
        Running = true;
        VoiceStop();
        CharDelay = AutoMode ? AutoTextSpeed : TextSpeed;
        Instant = false;
    } else if (State == psTyping) {
        Instant = true;
        CharDelay = 0;
    }
}

void TScnPlay::ProcessClick() {
    if (!ClickPending) return;
    ClickPending = false;
    if (!Running) return;
    const bool right = MouseButton == TMouseButton::Right;
    const bool left = MouseButton == TMouseButton::Left;

    if (State == psMovieWait) {
        if (right) {
            (void)fire(OnMovie, 0, "0");
            State = psRun;
        }
        return;
    }
    if (State == psTx0) {
        if (right) {
            Tx0Stop();
            State = psRun;
        }
        return;
    }
    if (HistoryOpen) {
        historyClick(right);
        return;
    }
    if (Paused) return;

    bool skipTaken = false;
    if (right && SkipRead && !ReadOnlySkip) {
        SkipRead = false;
        (void)fire(OnSkipReadCancel, false, 0);
        skipTaken = true;
    }
    if (right && SkipOn) {
        SetSkip(false);
        skipTaken = true;
    }
    if (skipTaken) return;
    if (State == psTransition || State == psScreenEffect) return;

    // The menus see the press first; what they answer does not end the routing.
    if (MenuA) MenuA->MouseDown(MouseButton, MouseX, MouseY);
    if (MenuB) MenuB->MouseDown(MouseButton, MouseX, MouseY);

    if (left) {
        if (WindowHidden) {
            ToggleWindowHidden();
        } else if (FocusedChoice != nullptr) {
            if (fire(OnChoiceClick, 0, FocusedChoice) == 0) SelectFocusedChoice();
        } else if (HoveredLink != nullptr) {
            if (OnLinkClick) linkClick();
        } else {
            Advance();
        }
        return;
    }
    if (right) {
        if (GalleryMode || MenuA) return;
        if (State != psMenuWait && CurrentWindow != nullptr && CurrentWindow->LayoutId == 0) ToggleWindowHidden();
    }
}

void TScnPlay::historyClick(bool right) {
    if (right) {
        CloseHistory();
        return;
    }
    // The scroll bar is offered the press first, and only one it declines can replay a voice. Its
    // handlers may remove the menu, so it is tested again before drawing.
    if (ScrollBarMenu && ScrollBarMenu->MouseDown(MouseButton, MouseX, MouseY)) {
        if (ScrollBarMenu) ScrollBarMenu->Draw();
        NeedRedraw = true;
        return;
    }
    (void)ReplayHoveredHistoryVoice();
}

void TScnPlay::linkClick() {
    const std::string word = HoveredLink->Word;
    if (State == psLineWait || State == psCornerWait) {
        StopWaitIcon(ClickIcon.get());
        if (CurrentLayout != nullptr) ++CurrentLayout->Line;
    } else if (State == psPageWait) {
        StopWaitIcon(PageIcon.get());
        if (CurrentLayout != nullptr) CurrentLayout->Line = 0;
    }
    fire(OnLinkClick, word.c_str());
}

void TScnPlay::ProcessMouseMove() {
    if (!MovePending) return;
    MovePending = false;
    if (!Running) return;
    if (HistoryOpen) {
        if (ScrollBarMenu && ScrollBarMenu->MouseMove(MouseX, MouseY)) {
            // The page is drawn before the bar, so the bar ends up on top where the two overlap.
            if (ScrollBarMenu && ScrollBarMenu->IsDirty(2)) DrawHistoryPage();
            if (ScrollBarMenu) ScrollBarMenu->Draw();
            NeedRedraw = true;
        } else if (HistoryHover(MouseX, MouseY)) {
            NeedRedraw = true;
        }
        return;
    }
    if (Paused) return;
    if (MenuA && MenuA->MouseMove(MouseX, MouseY)) {
        NeedRedraw = true;
        // Menu B stays on top of what menu A drew.
        if (MenuB) MenuB->Draw();
    }
    if (MenuB && MenuB->MouseMove(MouseX, MouseY)) NeedRedraw = true;
    HoverTest(MouseX, MouseY);
}

void TScnPlay::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Done before the swallow test, so a right press ends HighSkip even when the press itself is
    // discarded.
    if (button == TMouseButton::Right) HighSkip = false;
    // Discards one press, together with any still waiting for a tick, and then resets itself.
    if (SwallowClick) {
        SwallowClick = false;
        ClickPending = false;
        return;
    }
    MouseButton = button;
    MouseShift = shift;
    MouseX = x;
    MouseY = y;
    ClickPending = true;
}

void TScnPlay::MouseUp(TMouseButton button, TShiftState /*shift*/, int x, int y) {
    if (!HistoryOpen || !ScrollBarMenu) return;
    if (ScrollBarMenu->MouseUp(button, x, y)) {
        if (ScrollBarMenu) ScrollBarMenu->Draw();
        NeedRedraw = true;
    }
}

void TScnPlay::MouseMove(TShiftState shift, int x, int y) {
    // Only the latest position is kept, so several moves between two ticks are handled as one.
    MouseX = x;
    MouseY = y;
    MouseShift = shift;
    MovePending = true;
}

void TScnPlay::KeyDown(int key, TShiftState /*shift*/) {
    if (!Running || HistoryOpen) return;
    if (key == kKeyControl) {
        if (WindowHidden) return;
        CtrlSkipOn();
        if (State == psLineWait || State == psPageWait || State == psCornerWait) Advance();
        return;
    }
    if (State == psMenuWait) {
        if (key == kKeyDown || key == kKeyPad2) {
            FocusNextChoice();
        } else if (key == kKeyUp || key == kKeyPad8) {
            FocusPrevChoice();
        } else if (key == kKeyReturn || key == kKeyPad0) {
            SelectFocusedChoice();
        }
        return;
    }
    if ((key == kKeyReturn || key == kKeySpace) && !WindowHidden) Advance();
}

void TScnPlay::KeyUp(int key, TShiftState /*shift*/) {
    // HistoryOpen is not tested, so letting go of the key while the history is open still ends the
    // skip. It also ends one that SetSkip() started by other means.
    if (Running && key == kKeyControl) CtrlSkipOff();
}

// True when only read text may be skipped and the current message is unread.
bool TScnPlay::skipRefused() const { return ReadOnlySkip && SkipRead && !CurrentMessageRead; }

void TScnPlay::SetSkip(bool on) {
    if (!Running) return;
    if (on) {
        // A repeated request ends here, so holding the key down does not restart the skip.
        // Switching off has no such test and goes on to the notification.
        if (skipRefused() || SkipOn) return;
        VoiceStop();
        SkipOn = true;
    } else {
        SkipOn = false;
    }
    NotifyWindowShown();
}

void TScnPlay::CtrlSkipOn() {
    // Tested here as well as in SetSkip(), because VoiceStop() comes first and a refused skip must
    // not cut the voice off.
    if (skipRefused()) return;
    VoiceStop();
    SetSkip(true);
    NotifyWindowShown();
}

void TScnPlay::CtrlSkipOff() {
    SetSkip(false);
    NotifyWindowShown();
}

void TScnPlay::SetSkipRead(bool on) {
    if (!on) {
        SkipRead = false;
        return;
    }
    SkipRead = true;
    if (ReadOnlySkip) return;
    Instant = true;
    CharDelay = 0;
    if (State == psPageWait) Advance();
}

void TScnPlay::SetAutoMode(bool on) { AutoMode = on; }
