#include "platform/windowmanager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/xerrors.h"
#include "platform/xproperty.h"

namespace plat {
namespace {

// The window named by a window-valued property of w; 0 when there is none.
::Window windowProperty(Display* d, ::Window w, Atom property) {
    const XPropertyValue value = readProperty(d, w, property, XA_WINDOW, 1);
    return value.type == XA_WINDOW && value.longs.size() == 1 ? value.longs[0] : 0;
}

// True when the root window's list of supported hints holds wanted.
bool rootSupports(Display* d, Atom supported, Atom wanted) {
    const XPropertyValue value = readProperty(d, DefaultRootWindow(d), supported, XA_ATOM, 4096);
    return value.type == XA_ATOM && std::find(value.longs.begin(), value.longs.end(), wanted) != value.longs.end();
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
