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

// The one-pass outlined blend gives the bytes of the five blends done one
// after the other (outline right, below, left, above, then the face with or
// without its edge), over every width either side of a group of sixteen, and
// touches nothing outside the map and its one-pixel border.
TEST(GlyphBlendKernel, OutlinedInOnePassMatchesFiveBlends) {
    const glyphblend::OutlinedKernel outlined = glyphblend::BlendOutlined24Vector();
    if (!outlined) GTEST_SKIP() << "no AVX2";
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> level(0, 70);
    std::vector<std::uint8_t> scratch;
    const std::uint8_t edge[3] = {9, 99, 199};
    for (int w = 1; w <= 40; ++w) {
        for (int trial = 0; trial < 12; ++trial) {
            const int h = 1 + trial % 5 * 5;
            const int pitch = (w + 3) & ~3;
            std::vector<std::uint8_t> map(static_cast<std::size_t>(pitch * h));
            for (auto& v : map) v = static_cast<std::uint8_t>(trial % 3 == 0 ? (byte(random) & 1) * 63 : level(random));
            // The map at (2, 2) of a (w + 4) x (h + 4) area, rows bottom-up
            // with bytes between them that must stay.
            const int stride = 3 * (w + 4) + 5;
            const int rows = h + 4;
            std::vector<std::uint8_t> a(static_cast<std::size_t>(stride * rows));
            for (auto& v : a) v = static_cast<std::uint8_t>(byte(random));
            std::vector<std::uint8_t> b = a;
            auto at = [&](std::vector<std::uint8_t>& buf, int x, int y) {
                return buf.data() + static_cast<std::ptrdiff_t>(rows - 1 - y) * stride + 3 * x;
            };
            std::uint8_t colour[3];
            std::uint8_t outline[3];
            for (auto& c : colour) c = static_cast<std::uint8_t>(byte(random));
            for (auto& c : outline) c = static_cast<std::uint8_t>(byte(random));
            const std::uint8_t* edgeOrNone = trial % 2 ? edge : nullptr;
            const int offsets[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            for (const auto& o : offsets)
                glyphblend::BlendMap24Scalar({at(a, 2 + o[0], 2 + o[1]), -stride, map.data(), pitch, w, h, outline, nullptr},
                                             blendTable());
            glyphblend::BlendMap24Scalar({at(a, 2, 2), -stride, map.data(), pitch, w, h, colour, edgeOrNone},
                                         blendTable());
            outlined({{at(b, 2, 2), -stride, map.data(), pitch, w, h, colour, edgeOrNone}, outline}, scratch);
            ASSERT_EQ(a, b) << "width " << w << " trial " << trial;
        }
    }
}

}  // namespace
