#include "platform/gamewindow.h"

namespace plat {

void RecordingGameWindow::present(const DibView& image, int x, int y, int w, int h) {
    screen.present(image, x, y, w, h);
}

bool RecordingGameWindow::setFullScreen(bool on) {
    calls.push_back(on ? "fullscreen on" : "fullscreen off");
    if (on && (!fullScreenPossible || switchRefused)) return false;
    fullScreen = on;
    return true;
}

void RecordingGameWindow::setCursor(CursorShape shape) {
    static constexpr const char* names[] = {"cursor default", "cursor arrow", "cursor busy"};
    calls.push_back(names[static_cast<int>(shape)]);
}

}  // namespace plat
