// Shared pieces of the text tests: a palette whose entries tell their index
// apart, the grey-level alpha table, and an engine set up to draw text on a
// small black back buffer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/dibunit.h"
#include "graphics/dibbox.h"

namespace texttest {

inline int mul(int a, int c) { return (a * c + 127) / 255; }

// Entry i is blue 10 i + 5, green 10 i + 6, red 10 i + 7.
inline const std::array<std::uint8_t, 64>& palette() {
    static const std::array<std::uint8_t, 64> p = [] {
        std::array<std::uint8_t, 64> t {};
        for (int i = 0; i < 16; ++i) {
            t[static_cast<std::size_t>(i * 4)] = static_cast<std::uint8_t>(10 * i + 5);
            t[static_cast<std::size_t>(i * 4 + 1)] = static_cast<std::uint8_t>(10 * i + 6);
            t[static_cast<std::size_t>(i * 4 + 2)] = static_cast<std::uint8_t>(10 * i + 7);
        }
        return t;
    }();
    return p;
}

struct Pixel {
    int b, g, r;
    bool operator==(const Pixel&) const = default;
};

inline Pixel pixelAt(TDIBUnit& u, int x, int y) {
    const std::uint8_t* p = u.ScanLine(y) + x * u.BytesPerPixel;
    return {p[0], p[1], p[2]};
}

inline Pixel paletteColour(int i) {
    const auto& p = palette();
    return {p[static_cast<std::size_t>(i * 4)], p[static_cast<std::size_t>(i * 4 + 1)], p[static_cast<std::size_t>(i * 4 + 2)]};
}

// The colour a coverage alpha a of palette entry i gives over black.
inline Pixel blendedOverBlack(int i, int a) {
    const Pixel c = paletteColour(i);
    return {mul(a, c.b), mul(a, c.g), mul(a, c.r)};
}

inline bool isBlack(TDIBUnit& u, int x, int y) { return pixelAt(u, x, y) == Pixel {0, 0, 0}; }

// Bounding box of the pixels that are not black; empty (Right <= Left) when none.
inline TRect inkBox(TDIBUnit& u) {
    TRect box {u.Width, u.Height, 0, 0};
    for (int y = 0; y < u.Height; ++y)
        for (int x = 0; x < u.Width; ++x)
            if (!isBlack(u, x, y)) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

// An engine with a small back buffer, the palette above, anti-aliased text
// on and the outline off.
inline void prepareBox(TDIBBox& box, int width = 96, int height = 64) {
    box.CreateScreen(width, height);
    for (int i = 0; i < 16; ++i) {
        const Pixel c = paletteColour(i);
        box.Palette16[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g),
                                                      static_cast<std::uint8_t>(c.r), 0};
    }
    box.AntiAliasText = true;
    box.TextOutline = false;
    box.TextEdgeColour = false;
}

}  // namespace texttest
