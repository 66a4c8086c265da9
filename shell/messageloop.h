// The program's message loop: every pending event goes to the form, then one
// idle frame runs; while the form wants no frame (not shown yet) the loop
// waits for the next event instead.
#pragma once

#include <functional>
#include <optional>

#include "platform/window.h"

class TMainForm;

struct TEventSource {
    // The next pending event, or none.
    std::function<std::optional<plat::InputEvent>()> Poll;
    // Waits a while for an event; none when nothing came.
    std::function<std::optional<plat::InputEvent>()> Wait;
};

// Hands one event to the form's handlers.
void DispatchEvent(TMainForm& form, const plat::InputEvent& event);

// Runs until the form has closed or the program was asked to end.
void RunMessageLoop(TMainForm& form, const TEventSource& events);
