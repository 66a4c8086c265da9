// A main window for tests: keeps what was presented and a log of what the
// shell asked of the window.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace plat {

class RecordingGameWindow final : public GameWindow {
public:
    RecordingGameWindow(int width = 800, int height = 600) : screen(width, height) {}

    void present(const DibView& image, int x, int y, int w, int h) override;
    DisplaySize desktopSize() override { return desktop; }
    bool canFullScreen() override { return fullScreenPossible; }
    bool setFullScreen(bool on) override;
    bool showsFullScreen() override { return fullScreen; }
    void centre() override { calls.push_back("centre"); }
    void setCursor(CursorShape shape) override;
    void* nativeHandle() override { return this; }

    RecordingScreen screen;
    DisplaySize desktop {1024, 768};
    bool fullScreenPossible = true;
    // The display says it can, the switch then fails.
    bool switchRefused = false;
    bool fullScreen = false;
    // "fullscreen on", "fullscreen off", "centre", "cursor busy" ...; presents are
    // kept in screen.areas.
    std::vector<std::string> calls;
};

}  // namespace plat
