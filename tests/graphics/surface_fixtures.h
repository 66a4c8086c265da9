// Small surfaces for the blit and effect tests.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/dibunit.h"

namespace fixtures {

// A zeroed unit of 8, 24 or 32 bits.
inline std::unique_ptr<TDIBUnit> makeUnit(int width, int height, int bits = 24) {
    auto u = std::make_unique<TDIBUnit>();
    u->Create(width, height, bits);
    return u;
}

inline std::uint8_t* pixel(TDIBUnit& u, int x, int y) { return u.ScanLine(y) + x * u.BytesPerPixel; }
inline const std::uint8_t* pixel(const TDIBUnit& u, int x, int y) { return u.ScanLine(y) + x * u.BytesPerPixel; }

// Blue = column, green = row (from the top), red = tag, alpha (32-bit) =
// alpha: any misplaced or flipped pixel shows.
inline void fillCoordinates(TDIBUnit& u, std::uint8_t tag, std::uint8_t alpha = 255) {
    for (int y = 0; y < u.Height; ++y)
        for (int x = 0; x < u.Width; ++x) {
            std::uint8_t* p = pixel(u, x, y);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = tag;
            if (u.BytesPerPixel == 4) p[3] = alpha;
        }
}

inline void fillSolid(TDIBUnit& u, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 0) {
    for (int y = 0; y < u.Height; ++y)
        for (int x = 0; x < u.Width; ++x) {
            std::uint8_t* p = pixel(u, x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
            if (u.BytesPerPixel == 4) p[3] = a;
        }
}

// Whether pixel (x, y) holds the coordinate pattern of (px, py) and tag.
inline bool holds(const TDIBUnit& u, int x, int y, int px, int py, std::uint8_t tag) {
    const std::uint8_t* p = pixel(u, x, y);
    return p[0] == static_cast<std::uint8_t>(px) && p[1] == static_cast<std::uint8_t>(py) && p[2] == tag;
}

}  // namespace fixtures
