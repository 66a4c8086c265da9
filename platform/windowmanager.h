// What the system's window manager does for a window: on X a window covers
// the screen only when a window manager makes it.
#pragma once

struct SDL_Window;
struct _XDisplay;

namespace plat {

// True unless the window lies on an X server whose window manager cannot
// make it full screen (or where none runs).
bool windowManagerAllowsFullScreen(SDL_Window* window);
// True while a window manager runs on the X server of display.
bool windowManagerRunning(_XDisplay* display);

}  // namespace plat
