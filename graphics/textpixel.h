// Pixel addressing for the text code: the address of pixel (x, y), counted
// from the top-left corner, of a unit stored bottom-up; null outside it.
#pragma once

#include <cstdint>

#include "graphics/dibunit.h"

inline std::uint8_t* TextPixelAddress(TDIBUnit& unit, int x, int y) {
    if (unit.Bits == nullptr || x < 0 || y < 0 || x >= unit.Width || y >= unit.Height) return nullptr;
    return unit.Bits + static_cast<std::ptrdiff_t>(x) * unit.BytesPerPixel +
           static_cast<std::ptrdiff_t>(unit.Height - 1 - y) * unit.Stride;
}
