// The game window and what it shows. The engine composes every frame in a
// bottom-up 24-bit BGR image (the Windows DIB layout) and hands rectangles of
// it to a Screen; the real one is an SDL window, tests use RecordingScreen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace plat {

// A bottom-up image of 3 bytes per pixel (blue, green, red), rows Stride bytes apart.
struct DibView {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    // Copies the w x h area at (x, y) of image (coordinates from the top-left)
    // to the same place on the screen and shows it. The area is clipped to the
    // image and to the screen; an empty area shows nothing.
    virtual void present(const DibView& image, int x, int y, int w, int h) = 0;
};

// Keeps what was presented: a top-down BGR copy of the screen and every area.
class RecordingScreen final : public Screen {
public:
    struct Area {
        int x, y, w, h;
        bool operator==(const Area&) const = default;
    };
    RecordingScreen(int width, int height);
    void present(const DibView& image, int x, int y, int w, int h) override;

    int width() const { return width_; }
    int height() const { return height_; }
    // Blue, green, red of screen pixel (x, y).
    const std::uint8_t* pixel(int x, int y) const { return &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3]; }
    std::vector<Area> areas;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// The game's main window as the shell drives it: presenting, the desktop's
// size, full screen, the cursor. The real one is Window; tests use
// RecordingGameWindow (platform/gamewindow.h). CursorShape::Default is what
// shows when the game sets no cursor of its own.
enum class CursorShape { Default, Arrow, Busy };

struct DisplaySize {
    int width = 0;
    int height = 0;
};

class GameWindow : public Screen {
public:
    // The desktop's size in pixels.
    virtual DisplaySize desktopSize() = 0;
    // True when the picture can be shown full screen (the desktop's own
    // mode, the picture scaled and letterboxed).
    virtual bool canFullScreen() = 0;
    // Switches between full screen and a bordered window; returns once the
    // switch is done. False when the system refused.
    virtual bool setFullScreen(bool on) = 0;
    // True while the window is shown full screen.
    virtual bool showsFullScreen() = 0;
    // Places the bordered window in the middle of the desktop.
    virtual void centre() = 0;
    virtual void setCursor(CursorShape shape) = 0;
    // What the sound library is handed as the program's window.
    virtual void* nativeHandle() = 0;
};

// Input, already in the game's terms: Windows virtual-key codes and
// coordinates on the 800 x 600 screen whatever the window's real size.
// Activate and Deactivate are the window's focus; Shown: it appeared.
enum class InputKind { Quit, KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Wheel, Expose, Activate, Deactivate, Shown };
enum class MouseButton { None, Left, Right, Middle };

struct InputEvent {
    InputKind kind = InputKind::Quit;
    int key = 0;          // virtual-key code (KeyDown, KeyUp); 0 for keys the game has no code for
    bool repeat = false;  // a held key's repeated key-down
    bool shift = false, ctrl = false, alt = false;
    int x = 0, y = 0;     // pointer position (mouse events)
    MouseButton button = MouseButton::None;
    int clicks = 0;        // presses in quick succession (2: a double click)
    int wheelNotches = 0;  // positive away from the player
};

// Windows virtual-key codes the game uses.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B,
              Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
              Down = 0x28, Insert = 0x2D, Delete = 0x2E, Numpad0 = 0x60, F1 = 0x70;
}

class Window final : public GameWindow {
public:
    // Opens a window of the given size showing a black picture; null when the
    // video system or the window cannot be created. title is CP932 text. A
    // hidden window appears with show(). Text input (the input method) is off.
    static std::unique_ptr<Window> open(std::string_view title, int width = 800, int height = 600,
                                        bool hidden = false);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Uploads the area to the window's texture and shows the frame at once,
    // never waiting for the display's refresh.
    void present(const DibView& image, int x, int y, int w, int h) override;
    // Writes count pixels of a row (3 bytes each) as 32-bit texture words:
    // blue, green, red and a pad byte the texture ignores.
    using RowExpander = void (*)(std::uint8_t* dst, const std::uint8_t* src, int count);
    // The conversion present uses; a word-wise one of its own until one is set.
    void setRowExpander(RowExpander expander);

    // Full screen uses the desktop's mode and shows the picture scaled and
    // letterboxed; pointer positions stay in the picture's coordinates.
    // Leaving it always gives back the window at its own size, the picture
    // and the pointer unscaled.
    bool setFullScreen(bool on) override;
    bool showsFullScreen() override;
    DisplaySize desktopSize() override;
    bool canFullScreen() override;
    void centre() override;
    void setCursor(CursorShape shape) override;
    void* nativeHandle() override;
    void show();

    // A box of the program's own is about to open, or has just closed: the
    // window shows its picture again over what a box left on it, and the
    // focus that the box takes and gives back is not reported as the
    // window's (it is no other application's).
    void beforeOwnBox();
    void afterOwnBox();

    // The next waiting input event, translated; nullopt when none is waiting.
    std::optional<InputEvent> pollEvent();
    // Waits for the next event (at most timeoutMs); nullopt when none came
    // or it has no translation.
    std::optional<InputEvent> waitEvent(int timeoutMs);

    // What the window shows, read back from the renderer: top-down rows of
    // width x 3 bytes (blue, green, red). Empty on failure or while a full
    // screen shows the picture scaled.
    std::vector<std::uint8_t> readPixels();

    int width() const;
    int height() const;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The virtual-key code of an SDL key symbol (exposed for tests); 0 when none.
int virtualKeyFromSdl(std::int32_t sdlKeycode);

}  // namespace plat
