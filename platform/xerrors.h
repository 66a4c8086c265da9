// While an ErrorsIgnored lives, the X errors of its connection are ignored:
// a window listed a moment ago may have gone (a closed box, a window
// manager's stale check window) before it is read.
#pragma once

#include <X11/Xlib.h>

namespace plat {

class ErrorsIgnored {
public:
    // Errors of requests sent before go to the handler that was set.
    explicit ErrorsIgnored(Display* d) : display_(d) {
        XSync(display_, False);
        previous_ = XSetErrorHandler(ignore);
    }
    ~ErrorsIgnored() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorsIgnored(const ErrorsIgnored&) = delete;
    ErrorsIgnored& operator=(const ErrorsIgnored&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace plat
