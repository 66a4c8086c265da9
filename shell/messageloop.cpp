/*
 * Pumps input into the main form and gives it idle time in between. RunMessageLoop drains pending
 * events through DispatchEvent, which turns each into calls of the form's handlers, then runs
 * AppIdle. Ending works through flags: a handler sets Closed or Terminated, and the loop tests
 * both before going on.
 */
#include "shell/messageloop.h"

#include "shell/mainform.h"

namespace {

// The button flags name the single button carried by the event, not the buttons held down.
TShiftState shiftOf(const plat::InputEvent& e) {
    TShiftState s;
    s.Shift = e.shift;
    s.Ctrl = e.ctrl;
    s.Alt = e.alt;
    s.Left = e.button == plat::MouseButton::Left;
    s.Right = e.button == plat::MouseButton::Right;
    s.Middle = e.button == plat::MouseButton::Middle;
    return s;
}

bool finished(const TMainForm& form) { return form.Closed || form.Terminated; }

}  // namespace

void DispatchEvent(TMainForm& form, const plat::InputEvent& e) {
    const TShiftState shift = shiftOf(e);
    switch (e.kind) {
    case plat::InputKind::Quit: form.Close(); break;
    case plat::InputKind::KeyDown: {
        // The handler takes the key by reference and may change it, so it gets a copy of the
        // constant event's key.
        int key = e.key;
        form.FormKeyDown(key, shift);
        break;
    }
    case plat::InputKind::KeyUp: {
        int key = e.key;
        form.FormKeyUp(key, shift);
        break;
    }
    case plat::InputKind::MouseDown:
        // The second press of a double click is a double click, then a press.
        if (e.clicks == 2 && e.button == plat::MouseButton::Left) form.FormDblClick();
        form.FormMouseDown(e.button, shift, e.x, e.y);
        break;
    case plat::InputKind::MouseUp: form.FormMouseUp(e.button, shift, e.x, e.y); break;
    case plat::InputKind::MouseMove: form.FormMouseMove(shift, e.x, e.y); break;
    case plat::InputKind::Wheel: {
        // One turn a notch: the form's wheel event, then its direction's.
        const int notches = e.wheelNotches < 0 ? -e.wheelNotches : e.wheelNotches;
        // With wheelNotches at -3 this makes three rounds of -120 each. A handler may end the
        // form, so that is tested before each round.
        for (int i = 0; i < notches && !finished(form); ++i) {
            bool handled = false;
            form.FormMouseWheel(shift, e.wheelNotches < 0 ? -120 : 120, e.x, e.y, handled);
            if (handled) continue;
            if (e.wheelNotches < 0) {
                form.FormMouseWheelDown(shift, e.x, e.y, handled);
            } else {
                form.FormMouseWheelUp(shift, e.x, e.y, handled);
            }
        }
        break;
    }
    case plat::InputKind::Expose: form.FormPaint(); break;
    case plat::InputKind::Activate: form.AppActivate(); break;
    case plat::InputKind::Deactivate: form.AppDeactivate(); break;
    case plat::InputKind::Shown: form.FormShow(); break;
    }
}

void RunMessageLoop(TMainForm& form, const TEventSource& events) {
    while (!finished(form)) {
        while (auto e = events.Poll()) {
            DispatchEvent(form, *e);
            if (finished(form)) return;
        }
        bool done = false;
        form.AppIdle(done);
        // AppIdle itself may end the form, and waiting then would only delay the exit.
        if (done && !finished(form)) {
            if (auto e = events.Wait()) DispatchEvent(form, *e);
        }
    }
}
