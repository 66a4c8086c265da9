// Screen rows as texture words against a direct reading: each pixel's blue,
// green and red in its word, its pad the red byte, nothing read past the row
// or written past the words (the buffers are cut to size, so the sanitizers
// see any step outside).
#include "graphics/screenrows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ScreenRows, EveryWidthTurnsIntoWordsOfItsPixels) {
    // Below a unit, around unit ends, the game's width, and past the tables' 1,024 pixels.
    std::vector<int> widths;
    for (int w = 0; w <= 40; ++w) widths.push_back(w);
    for (int w : {799, 800, 801, 1023, 1024, 1025, 1030, 2400}) widths.push_back(w);
    for (int w : widths) {
        SCOPED_TRACE(w);
        std::vector<std::uint8_t> src(static_cast<std::size_t>(w) * 3);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 37 + 11);
        // One word more than the row, which must stay as it was.
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(w + 1) * 4, 0xA5);
        ExpandRow24To32(dst.data(), src.data(), w);
        for (int i = 0; i < w; ++i) {
            const std::uint8_t* p = &src[static_cast<std::size_t>(i) * 3];
            const std::uint8_t* q = &dst[static_cast<std::size_t>(i) * 4];
            ASSERT_EQ((std::vector<int> {q[0], q[1], q[2], q[3]}), (std::vector<int> {p[0], p[1], p[2], p[2]}))
                << "pixel " << i;
        }
        for (std::size_t b = static_cast<std::size_t>(w) * 4; b < dst.size(); ++b) ASSERT_EQ(dst[b], 0xA5);
    }
}

}  // namespace
