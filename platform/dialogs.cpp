#include "platform/dialogs.h"

#include <SDL.h>

#include <span>
#include <string>

#include "platform/forks.h"
#include "platform/text.h"

namespace plat {
namespace {

std::string toUtf8OrRaw(std::string_view cp932) {
    auto utf8 = cp932ToUtf8(cp932);
    return utf8 ? *utf8 : std::string(cp932);
}

// A box is modal: presses (buttons, keys, wheel notches) that reached the
// game's window while it was up are dropped, not handled after it closes.
// Releases stay, so a key held across the box is still let go.
void dropQueuedPresses() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
    SDL_FlushEvent(SDL_KEYDOWN);
    SDL_FlushEvent(SDL_MOUSEWHEEL);
}

// A headless run (the dummy video driver) shows no box: SDL would still
// open one on an X server it finds, and a test would wait for it forever.
bool headless() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver != nullptr && SDL_strcasecmp(driver, "dummy") == 0;
}

// The system's box with the given caption and buttons; the id of the button
// pressed, or -1 when no box was shown.
int showSystemBox(std::string_view caption, std::string_view text, std::span<const SDL_MessageBoxButtonData> buttons) {
    if (headless()) return -1;
    // SDL shows the box from a child it forks: a box left up when the
    // program is killed goes with it.
    endForkedChildrenWithProgram();
    const std::string title = toUtf8OrRaw(caption);
    const std::string body = toUtf8OrRaw(text);
    SDL_MessageBoxData box {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = title.c_str();
    box.message = body.c_str();
    box.numbuttons = static_cast<int>(buttons.size());
    box.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) pressed = -1;
    dropQueuedPresses();
    return pressed;
}

// The system's message box with an OK button and the given caption.
void showSystemMessage(std::string_view caption, std::string_view text) {
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"}};
    showSystemBox(caption, text, ok);
}

// The system's question box with OK and Cancel.
Answer askSystemOkCancel(std::string_view caption, std::string_view text) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    return showSystemBox(caption, text, buttons) == 1 ? Answer::Ok : Answer::Cancel;
}

// Without a sink of the program's own, boxes show with no caption.
Dialogs& systemDialogs() {
    static ProgramDialogs sink("");
    return sink;
}

Dialogs* currentSink = nullptr;

}  // namespace

Dialogs& dialogs() { return currentSink ? *currentSink : systemDialogs(); }

ScopedDialogs::ScopedDialogs(Dialogs& sink) : previous_(currentSink) { currentSink = &sink; }

ScopedDialogs::~ScopedDialogs() { currentSink = previous_; }

void ProgramDialogs::showMessage(std::string_view text) {
    if (BeforeBox) BeforeBox();
    showSystemMessage(appTitle_, text);
    if (AfterBox) AfterBox();
}

Answer ProgramDialogs::askOkCancel(std::string_view title, std::string_view text) {
    if (BeforeBox) BeforeBox();
    const Answer answer = askSystemOkCancel(title, text);
    if (AfterBox) AfterBox();
    return answer;
}

Answer RecordingDialogs::askOkCancel(std::string_view title, std::string_view text) {
    questions.push_back(std::string(title) + "|" + std::string(text));
    if (answers.empty()) return Answer::Ok;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

}  // namespace plat
