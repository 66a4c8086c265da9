#include "platform/xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/windowmanager.h"
#include "platform/xerrors.h"
#include "platform/xproperty.h"

namespace plat {

struct XDriver::Impl {
    Display* display = nullptr;
    // connect() also destroys an Impl whose display never opened, and XCloseDisplay must not be
    // given null.
    ~Impl() {
        if (display != nullptr) XCloseDisplay(display);
    }

    std::string title(Window w) {
        const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        for (const Atom property : {netName, static_cast<Atom>(XA_WM_NAME)}) {
            const XPropertyValue value =
                readProperty(display, w, property, property == netName ? utf8 : AnyPropertyType, 1024);
            if (!value.bytes.empty()) return value.bytes;
        }
        return {};
    }
    std::vector<Window> children(Window w) {
        std::vector<Window> out;
        Window root = 0, parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &root, &parent, &list, &count)) return out;
        out.assign(list, list + count);
        if (list != nullptr) XFree(list);
        return out;
    }
    bool hasProperty(Window w, Atom property) {
        int count = 0;
        Atom* list = XListProperties(display, w, &count);
        const bool found = list != nullptr && std::find(list, list + count, property) != list + count;
        if (list != nullptr) XFree(list);
        return found;
    }
    // The application's window in a top-level one: a window manager
    // reparents it into its frame and marks it with WM_STATE; without one
    // the top-level window is the application's.
    Window client(Window topLevel) {
        const Atom state = XInternAtom(display, "WM_STATE", False);
        std::vector<Window> pending {topLevel};
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (hasProperty(pending[i], state)) return pending[i];
            const std::vector<Window> inner = children(pending[i]);
            pending.insert(pending.end(), inner.begin(), inner.end());
        }
        return topLevel;
    }
    // The application windows of the mapped children of the root window,
    // bottom first.
    std::vector<Window> viewableTopLevel() {
        std::vector<Window> out;
        for (const Window w : children(DefaultRootWindow(display))) {
            XWindowAttributes a {};
            if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable) out.push_back(client(w));
        }
        return out;
    }
    void flush() { XSync(display, False); }
    // The key code of a keysym name; 0 when the keyboard has none.
    KeyCode keyCode(std::string_view keysymName) {
        const std::string name(keysymName);
        return XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
    }
};

XDriver::XDriver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XDriver::~XDriver() = default;

std::unique_ptr<XDriver> XDriver::connect() {
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(nullptr);
    if (impl->display == nullptr) return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // On this return and the one above, impl goes out of scope and closes the connection if it was
    // opened.
    if (!XTestQueryExtension(impl->display, &eventBase, &errorBase, &major, &minor)) return nullptr;
    return std::unique_ptr<XDriver>(new XDriver(std::move(impl)));
}

std::vector<std::string> XDriver::titles() {
    const ErrorsIgnored ignored(impl_->display);
    std::vector<std::string> out;
    for (const Window w : impl_->viewableTopLevel()) out.push_back(impl_->title(w));
    return out;
}

std::vector<XDriver::WindowId> XDriver::windowsTitled(std::string_view wanted) {
    const ErrorsIgnored ignored(impl_->display);
    std::vector<WindowId> found;
    for (const Window w : impl_->viewableTopLevel())
        if (impl_->title(w) == wanted) found.push_back(w);
    return found;
}

std::optional<XDriver::Geometry> XDriver::geometry(WindowId window) {
    Display* d = impl_->display;
    const ErrorsIgnored ignored(d);
    XWindowAttributes a {};
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return Geometry {x, y, a.width, a.height};
}

XDriver::Geometry XDriver::screen() {
    Display* d = impl_->display;
    return Geometry {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

std::vector<std::uint8_t> XDriver::capture(WindowId window, int& width, int& height) {
    width = height = 0;
    const ErrorsIgnored ignored(impl_->display);
    const auto g = geometry(window);
    if (!g) return {};
    XImage* image = XGetImage(impl_->display, window, 0, 0, static_cast<unsigned>(g->width),
                              static_cast<unsigned>(g->height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(g->width) * g->height * 3);
    for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * g->width + x) * 3];
            o[0] = static_cast<std::uint8_t>(p & 0xFF);
            o[1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
            o[2] = static_cast<std::uint8_t>((p >> 16) & 0xFF);
        }
    XDestroyImage(image);
    width = g->width;
    height = g->height;
    return out;
}

bool XDriver::windowManagerRunning() { return plat::windowManagerRunning(impl_->display); }

void XDriver::movePointer(int x, int y) {
    XTestFakeMotionEvent(impl_->display, -1, x, y, CurrentTime);
    impl_->flush();
}

void XDriver::focus(WindowId window) {
    const ErrorsIgnored ignored(impl_->display);
    XSetInputFocus(impl_->display, window, RevertToPointerRoot, CurrentTime);
    impl_->flush();
}

void XDriver::click(int button) {
    XTestFakeButtonEvent(impl_->display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(impl_->display, static_cast<unsigned>(button), False, CurrentTime);
    impl_->flush();
}

void XDriver::tapKey(std::string_view keysymName) { tapChord({keysymName}); }

void XDriver::tapChord(std::initializer_list<std::string_view> keysymNames) {
    std::vector<KeyCode> codes;
    for (const std::string_view keysymName : keysymNames) {
        const KeyCode code = impl_->keyCode(keysymName);
        if (code == 0) return;
        codes.push_back(code);
    }
    for (const KeyCode code : codes) XTestFakeKeyEvent(impl_->display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(impl_->display, *it, False, CurrentTime);
    impl_->flush();
}

void XDriver::pressKey(std::string_view keysymName) {
    const KeyCode code = impl_->keyCode(keysymName);
    if (code == 0) return;
    XTestFakeKeyEvent(impl_->display, code, True, CurrentTime);
    impl_->flush();
}

void XDriver::releaseKey(std::string_view keysymName) {
    const KeyCode code = impl_->keyCode(keysymName);
    if (code == 0) return;
    XTestFakeKeyEvent(impl_->display, code, False, CurrentTime);
    impl_->flush();
}

void XDriver::requestClose(WindowId window) {
    Display* d = impl_->display;
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the message to the client that created the window, which may act
    // on it or ignore it.
    XSendEvent(d, window, False, NoEventMask, &e);
    impl_->flush();
}

}  // namespace plat
