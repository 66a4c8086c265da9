// The X11, D-Bus and GL driver libraries that SDL loads for a real window keep
// allocations until the process exits, some from modules already unloaded, so
// no suppression can name them. Leak checking is off for this suite only;
// AddressSanitizer's other checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
