#include "graphics/glyphblend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The vector kernel gives the scalar kernel's bytes for every width (whole
// groups of sixteen and the rest), every level (0, the ring, coverage and
// levels above 63) and with and without an edge colour, and writes nothing
// outside the area.
TEST(GlyphBlendKernel, VectorMatchesScalar) {
    const glyphblend::Kernel vector = glyphblend::BlendMap24Vector();
    if (!vector) GTEST_SKIP() << "no SSSE3";
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> level(0, 70);
    const std::uint8_t edge[3] = {9, 99, 199};
    for (int w = 1; w <= 50; ++w) {
        for (int trial = 0; trial < 20; ++trial) {
            const int h = 3;
            const int pitch = (w + 3) & ~3;
            std::vector<std::uint8_t> map(static_cast<std::size_t>(pitch * h));
            for (auto& v : map) v = static_cast<std::uint8_t>(trial % 4 == 0 ? (byte(random) & 1) * 63 : level(random));
            const int stride = 3 * w + 7;  // with bytes between rows that must stay
            std::vector<std::uint8_t> a(static_cast<std::size_t>(stride * h + 16));
            for (auto& v : a) v = static_cast<std::uint8_t>(byte(random));
            std::vector<std::uint8_t> b = a;
            const std::uint8_t colour[3] = {static_cast<std::uint8_t>(byte(random)), static_cast<std::uint8_t>(byte(random)),
                                            static_cast<std::uint8_t>(byte(random))};
            const std::uint8_t* edgeOrNone = trial % 2 ? edge : nullptr;
            // Rows bottom-up, as in the engine's units.
            glyphblend::BlendMap24Scalar({a.data() + stride * (h - 1), -stride, map.data(), pitch, w, h, colour, edgeOrNone},
                                         blendTable());
            vector({b.data() + stride * (h - 1), -stride, map.data(), pitch, w, h, colour, edgeOrNone}, blendTable());
            ASSERT_EQ(a, b) << "width " << w << " trial " << trial;
        }
    }
}

}  // namespace
