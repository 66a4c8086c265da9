// Reading a window's property through Xlib into memory of our own.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

// A property as read: its type, its format (8, 16 or 32 bits an item) and its
// items. Xlib hands 32-bit items as longs, the size of an Atom or a Window.
struct XPropertyValue {
    Atom type = None;
    int format = 0;
    std::vector<unsigned long> longs;  // the items of format 32
    std::string bytes;                 // the items of format 8
};

// Up to maxItems items of property on w, asked as type (AnyPropertyType for
// any); a property that is missing or cannot be read gives format 0.
inline XPropertyValue readProperty(Display* d, ::Window w, Atom property, Atom type, long maxItems) {
    XPropertyValue value;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, maxItems, False, type, &value.type, &value.format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return {};
    if (value.format == 32) {
        value.longs.resize(count);
        std::memcpy(value.longs.data(), data, count * sizeof(unsigned long));
    } else if (value.format == 8) {
        value.bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
    return value;
}

}  // namespace plat
