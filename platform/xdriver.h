// Drives another program's windows on the X server, for tests of the real
// program: finds windows by title, reads back what they show and sends real
// input through the XTEST extension.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class XDriver {
public:
    // Connects to $DISPLAY; null when there is no X server or no XTEST.
    static std::unique_ptr<XDriver> connect();
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    using WindowId = unsigned long;
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;  // root coordinates
    };

    // The mapped top-level windows whose title (UTF-8) is title, oldest first;
    // under a window manager, the application's windows in its frames.
    std::vector<WindowId> windowsTitled(std::string_view title);
    // The titles of every mapped top-level window (for failure messages).
    std::vector<std::string> titles();
    std::optional<Geometry> geometry(WindowId window);
    // The root window: the whole screen.
    Geometry screen();
    // What the window shows: top-down rows of width x 3 bytes (blue, green,
    // red); empty when it cannot be read.
    std::vector<std::uint8_t> capture(WindowId window, int& width, int& height);

    // True while a window manager runs on the server.
    bool windowManagerRunning();

    // Real input: the pointer to a root position, a button press and release,
    // a key (a keysym name such as "Return") pressed and released.
    void movePointer(int x, int y);
    // Gives the window the keyboard (where no window manager does it).
    void focus(WindowId window);
    void click(int button);
    void tapKey(std::string_view keysymName);
    // A key held down ("Alt_L"), and let go.
    void pressKey(std::string_view keysymName);
    void releaseKey(std::string_view keysymName);
    // Keys pressed in order and released in reverse, sent at once: a chord
    // such as Alt+Enter whose four events are all over within a moment.
    void tapChord(std::initializer_list<std::string_view> keysymNames);
    // The window manager's close request (the title bar's close box).
    void requestClose(WindowId window);

private:
    struct Impl;
    explicit XDriver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
