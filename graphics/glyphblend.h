// The row kernel of glyph blending: one row of a level map (0 empty, 1 ring,
// 2..63 coverage) into a row of 3-byte pixels. Coverage blends the colour
// with alpha 4 x level as Mul[a][colour] + Mul[255 - a][dst]; ring pixels
// take the edge colour when one is given and are left alone otherwise. The
// vector form gives the same bytes as the scalar one and is chosen at run
// time when the processor has SSSE3.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/pixelrows.h"

namespace glyphblend {

// A w x h area of a level map (rows pitch bytes apart) onto pixels whose
// first row starts at dst, each next row dstStep bytes on (negative for the
// engine's bottom-up units). colour and edge: blue, green, red; edge null
// leaves ring pixels alone.
struct MapBlend {
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstStep = 0;
    const std::uint8_t* map = nullptr;
    int pitch = 0;
    int w = 0;
    int h = 0;
    const std::uint8_t* colour = nullptr;
    const std::uint8_t* edge = nullptr;
};

using Kernel = void (*)(const MapBlend& job, const TMulTable& mul);

// An outlined character in one pass over its pixels: the map blended in the
// outline colour one pixel right of, below, left of and above its place, in
// that order, then in colour at its place (edge as for MapBlend), giving the
// bytes of those five blends done one after the other. dst is the map's
// top-left pixel; the caller makes sure the map with a one-pixel border
// around it lies inside the target. scratch is work space the kernel sizes.
struct OutlinedBlend {
    MapBlend face;
    const std::uint8_t* outline = nullptr;
};

using OutlinedKernel = void (*)(const OutlinedBlend& job, std::vector<std::uint8_t>& scratch);

// Null when the processor lacks AVX2.
OutlinedKernel BlendOutlined24Vector();

void BlendMap24Scalar(const MapBlend& job, const TMulTable& mul);
// Null when the processor lacks SSSE3.
Kernel BlendMap24Vector();
// The best kernel for this processor.
Kernel BlendMap24();

}  // namespace glyphblend
