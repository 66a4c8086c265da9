#include "platform/windowmanager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/xerrors.h"

namespace plat {
namespace {

// The window named by a window-valued property of w; 0 when there is none.
::Window windowProperty(Display* d, ::Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = 0;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<const ::Window*>(data);
        XFree(data);
    }
    return found;
}

// True when the root window's list of supported hints holds wanted.
bool rootSupports(Display* d, Atom supported, Atom wanted) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        if (type == XA_ATOM && format == 32) found = std::find(atoms, atoms + count, wanted) != atoms + count;
        XFree(data);
    }
    return found;
}

// A window manager makes windows full screen when it runs and lists that state.
bool fullScreenByWindowManager(Display* d) {
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    const Atom fullScreenState = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    return windowManagerRunning(d) && rootSupports(d, supported, fullScreenState);
}

}  // namespace

// A window manager runs when its check window names itself. One that has gone
// leaves a stale check window, whose errors are ignored.
bool windowManagerRunning(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const ErrorsIgnored ignored(d);
    const ::Window wm = windowProperty(d, DefaultRootWindow(d), check);
    return wm != 0 && windowProperty(d, wm, check) == wm;
}

bool windowManagerAllowsFullScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
    return fullScreenByWindowManager(info.info.x11.display);
}

}  // namespace plat
