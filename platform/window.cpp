#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "platform/windowmanager.h"

namespace plat {

namespace {

// Texture words are filled from pixel bytes read as little-endian words.
static_assert(std::endian::native == std::endian::little);

struct ClipArea {
    int x, y, w, h;
};

// The part of (x, y, w, h) that lies inside both the image and a screen of
// the given size; w or h is 0 when nothing does.
ClipArea clipArea(const DibView& image, int screenWidth, int screenHeight, int x, int y, int w, int h) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min({x + w, image.width, screenWidth});
    const int bottom = std::min({y + h, image.height, screenHeight});
    if (image.bits == nullptr || right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

bool focusChange(const SDL_Event& e) {
    return e.type == SDL_WINDOWEVENT &&
           (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
}

// True while SDL's millisecond count, which wraps, has not reached deadline.
bool beforeTicks(std::uint32_t deadline) { return static_cast<std::int32_t>(deadline - SDL_GetTicks()) > 0; }

const std::uint8_t* imageRow(const DibView& image, int y) {
    return image.bits + static_cast<std::ptrdiff_t>(image.height - 1 - y) * image.stride;
}

// The texture holds 32-bit words 0x00RRGGBB: blue, green, red, pad in
// memory. A pixel's word is read whole with the next pixel's first byte,
// which the pad takes; the last pixel of a row is read byte by byte.
void expandRowWordwise(std::uint8_t* dst, const std::uint8_t* src, int count) {
    std::uint32_t* words = reinterpret_cast<std::uint32_t*>(dst);
    for (int i = 0; i + 1 < count; ++i) {
        std::uint32_t word;
        std::memcpy(&word, src + i * 3, 4);
        words[i] = word | 0xFF000000u;
    }
    const std::uint8_t* last = src + (count - 1) * 3;
    words[count - 1] = 0xFF000000u | last[2] << 16 | last[1] << 8 | last[0];
}

}  // namespace

RecordingScreen::RecordingScreen(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3, 0) {}

void RecordingScreen::present(const DibView& image, int x, int y, int w, int h) {
    const ClipArea a = clipArea(image, width_, height_, x, y, w, h);
    areas.push_back({a.x, a.y, a.w, a.h});
    for (int j = 0; j < a.h; ++j) {
        std::memcpy(&pixels_[(static_cast<std::size_t>(a.y + j) * width_ + a.x) * 3],
                    imageRow(image, a.y + j) + a.x * 3, static_cast<std::size_t>(a.w) * 3);
    }
}

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool videoStarted = false;
    SDL_Cursor* arrowCursor = nullptr;
    SDL_Cursor* busyCursor = nullptr;
    Window::RowExpander expandRow = expandRowWordwise;
    // Focus changes reported before this tick come from a box of our own.
    std::uint32_t ownBoxFocusUntil = 0;
    // The modifiers as of the last key event handed out, for the events
    // that carry none of their own.
    std::uint16_t keyMods = KMOD_NONE;

    ~Impl() {
        if (arrowCursor != nullptr) SDL_FreeCursor(arrowCursor);
        if (busyCursor != nullptr) SDL_FreeCursor(busyCursor);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A focus change that a box of our own caused.
    bool fromOwnBox(const SDL_Event& e) const;

    void draw() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(std::string_view title, int width, int height, bool hidden) {
    auto impl = std::make_unique<Impl>();
    // Presenting must never wait for the display: the frame loop paces its
    // presents itself, and a skip tick must not stall on a refresh.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    impl->videoStarted = true;
    const std::string utf8 = cp932ToUtf8(title).value_or(std::string());
    impl->window = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    hidden ? SDL_WINDOW_HIDDEN : 0);
    if (impl->window == nullptr) return nullptr;
    // Keys arrive as keys: no input method composes text for the game.
    SDL_StopTextInput();
    impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (impl->renderer == nullptr) return nullptr;
    // Full screen scales the picture; the game keeps seeing its own size,
    // pointer positions included.
    SDL_RenderSetLogicalSize(impl->renderer, width, height);
    impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                                      height);
    if (impl->texture == nullptr) return nullptr;
    impl->width = width;
    impl->height = height;

    // Start from a black picture: a locked area must be written whole.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(impl->texture, nullptr, &pixels, &pitch) == 0) {
        for (int j = 0; j < height; ++j) std::memset(static_cast<std::uint8_t*>(pixels) + j * pitch, 0, width * 4);
        SDL_UnlockTexture(impl->texture);
    }
    impl->draw();
    SDL_RenderPresent(impl->renderer);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }

void Window::present(const DibView& image, int x, int y, int w, int h) {
    const ClipArea a = clipArea(image, impl_->width, impl_->height, x, y, w, h);
    if (a.w == 0 || a.h == 0) return;
    const SDL_Rect rect {a.x, a.y, a.w, a.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(impl_->texture, &rect, &pixels, &pitch) != 0) return;
    for (int j = 0; j < a.h; ++j) {
        impl_->expandRow(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(j) * pitch,
                         imageRow(image, a.y + j) + a.x * 3, a.w);
    }
    SDL_UnlockTexture(impl_->texture);
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
}

void Window::setRowExpander(RowExpander expander) { impl_->expandRow = expander; }

namespace {

// Focus changes the switch itself caused are not the user's: they are dropped.
int keepAllButFocus(void*, SDL_Event* e) { return focusChange(*e) ? 0 : 1; }

}  // namespace

bool Window::setFullScreen(bool on) {
    const int rc = SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back in the window, its size is set again whatever became of the full
    // screen: where no window manager made it, the window kept its size
    // while the renderer took the desktop's, scaling and cropping the
    // picture and the pointer.
    if (!on) SDL_SetWindowSize(impl_->window, impl_->width, impl_->height);
    SDL_PumpEvents();
    SDL_FilterEvents(keepAllButFocus, nullptr);
    if (rc != 0) return false;
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
    return true;
}

bool Window::showsFullScreen() {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

DisplaySize Window::desktopSize() {
    int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (display < 0) display = 0;
    SDL_DisplayMode mode {};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
    return {mode.w, mode.h};
}

bool Window::canFullScreen() {
    // Full screen keeps the desktop's mode, so it needs the desktop's mode
    // and, on X, a window manager to make the window cover it.
    const DisplaySize size = desktopSize();
    if (size.width <= 0 || size.height <= 0) return false;
    return windowManagerAllowsFullScreen(impl_->window);
}

void Window::centre() { SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED); }

void Window::setCursor(CursorShape shape) {
    SDL_Cursor* cursor = nullptr;
    switch (shape) {
    case CursorShape::Default: cursor = SDL_GetDefaultCursor(); break;
    case CursorShape::Arrow:
        if (impl_->arrowCursor == nullptr) impl_->arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        cursor = impl_->arrowCursor;
        break;
    case CursorShape::Busy:
        if (impl_->busyCursor == nullptr) impl_->busyCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        cursor = impl_->busyCursor;
        break;
    }
    if (cursor != nullptr) SDL_SetCursor(cursor);
}

void* Window::nativeHandle() { return impl_->window; }

void Window::show() { SDL_ShowWindow(impl_->window); }

namespace {

// How long after a box of our own its focus changes may still come: SDL
// reports a focus change a while after the X server's.
constexpr std::uint32_t kOwnBoxFocusMs = 600;
// How long a closed box's window may take to go from the screen.
constexpr std::uint32_t kBoxGoneMs = 100;

bool exposureQueued() {
    SDL_PumpEvents();
    SDL_Event events[64];
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_EXPOSED) return true;
    return false;
}

}  // namespace

void Window::beforeOwnBox() {
    impl_->ownBoxFocusUntil = SDL_GetTicks() + kOwnBoxFocusMs;
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
}

void Window::afterOwnBox() {
    impl_->ownBoxFocusUntil = SDL_GetTicks() + kOwnBoxFocusMs;
    // The box is another program's window on the X server: the picture is
    // shown again once it has gone, which the exposure of what it covered
    // tells (a box beside the window exposes nothing, hence the limit).
    if ((SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0) {
        const std::uint32_t end = SDL_GetTicks() + kBoxGoneMs;
        while (!exposureQueued() && beforeTicks(end)) SDL_Delay(5);
    }
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
}

std::vector<std::uint8_t> Window::readPixels() {
    // Read only while the picture is shown at its own size: a scaled full
    // screen has another size than the buffer.
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(impl_->renderer, &outputWidth, &outputHeight) != 0 || outputWidth != impl_->width ||
        outputHeight != impl_->height)
        return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(impl_->width) * impl_->height * 3);
    impl_->draw();
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_BGR24, out.data(), impl_->width * 3) != 0)
        return {};
    return out;
}

int virtualKeyFromSdl(std::int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return vk::F1 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return vk::Numpad0 + 1 + (key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return vk::Return;
    case SDLK_KP_0: return vk::Numpad0;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return vk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return vk::Control;
    case SDLK_LALT:
    case SDLK_RALT: return vk::Menu;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_PAGEUP: return vk::Prior;
    case SDLK_PAGEDOWN: return vk::Next;
    case SDLK_END: return vk::End;
    case SDLK_HOME: return vk::Home;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    case SDLK_INSERT: return vk::Insert;
    case SDLK_DELETE: return vk::Delete;
    default: return 0;
    }
}

namespace {

MouseButton buttonFromSdl(std::uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::None;
    }
}

}  // namespace

namespace {

// The game's form of an SDL event; nullopt for events the game has no use for.
// Modifiers come from the event: a key event carries the state it was made
// in, which keyMods keeps for the pointer's events. The state at poll time
// may already be that of later keys (a quick Alt+Enter is over by then).
std::optional<InputEvent> translateEvent(const SDL_Event& e, SDL_Renderer* renderer, int width, int height,
                                         std::uint16_t& keyMods) {
    InputEvent out;
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) keyMods = e.key.keysym.mod;
    out.shift = (keyMods & KMOD_SHIFT) != 0;
    out.ctrl = (keyMods & KMOD_CTRL) != 0;
    out.alt = (keyMods & KMOD_ALT) != 0;
    // The renderer has already mapped pointer positions to the logical
    // size; the letterbox bars of full screen clamp to the edges.
    auto place = [&](int x, int y) {
        out.x = std::clamp(x, 0, width - 1);
        out.y = std::clamp(y, 0, height - 1);
    };
    switch (e.type) {
    case SDL_QUIT: out.kind = InputKind::Quit; return out;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = e.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
        out.key = virtualKeyFromSdl(e.key.keysym.sym);
        out.repeat = e.key.repeat != 0;
        return out;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseDown : InputKind::MouseUp;
        out.button = buttonFromSdl(e.button.button);
        out.clicks = e.button.clicks;
        place(e.button.x, e.button.y);
        return out;
    case SDL_MOUSEMOTION:
        out.kind = InputKind::MouseMove;
        place(e.motion.x, e.motion.y);
        return out;
    case SDL_MOUSEWHEEL: {
        out.kind = InputKind::Wheel;
        out.wheelNotches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        // The wheel event carries the pointer's position in window pixels,
        // which the renderer does not map: map it to the picture here.
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(renderer, e.wheel.mouseX, e.wheel.mouseY, &lx, &ly);
        place(static_cast<int>(lx), static_cast<int>(ly));
        return out;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: out.kind = InputKind::Expose; return out;
        case SDL_WINDOWEVENT_SHOWN: out.kind = InputKind::Shown; return out;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = InputKind::Activate; return out;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = InputKind::Deactivate; return out;
        default: return std::nullopt;
        }
    default: return std::nullopt;
    }
}

}  // namespace

bool Window::Impl::fromOwnBox(const SDL_Event& e) const {
    return focusChange(e) && beforeTicks(ownBoxFocusUntil);
}

std::optional<InputEvent> Window::pollEvent() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (impl_->fromOwnBox(e)) continue;
        if (auto out = translateEvent(e, impl_->renderer, impl_->width, impl_->height, impl_->keyMods)) return out;
    }
    return std::nullopt;
}

std::optional<InputEvent> Window::waitEvent(int timeoutMs) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeoutMs) == 0 || impl_->fromOwnBox(e)) return std::nullopt;
    return translateEvent(e, impl_->renderer, impl_->width, impl_->height, impl_->keyMods);
}

}  // namespace plat
