// The stretching blit against a direct per-pixel reading of its rule: the
// source area's lower-left corner is (sx, sy) counted from the bottom row, and
// destination pixel (i, j) of the area takes source column sx + floor((2i + 1)
// sw / 2dw) and the row floor((2j + 1) sh / 2dh) below the area's top.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "graphics/dibbox.h"
#include "surface_fixtures.h"

namespace {

using fixtures::makeUnit;
using fixtures::pixel;

struct StretchCase {
    const char* what;
    int dstW, dstH;
    int dx, dy, dw, dh;
    int srcW, srcH;
    int sx, sy, sw, sh;
};

// What the rule says destination pixel (x, y) holds; false when it is left alone.
bool expected(const StretchCase& c, int x, int y, int& srcX, int& srcY) {
    const int i = x - c.dx, j = y - c.dy;
    if (i < 0 || j < 0 || i >= c.dw || j >= c.dh) return false;
    srcX = c.sx + static_cast<int>((2LL * i + 1) * c.sw / (2LL * c.dw));
    const int top = c.srcH - c.sy - c.sh;
    srcY = top + static_cast<int>((2LL * j + 1) * c.sh / (2LL * c.dh));
    return srcX >= 0 && srcX < c.srcW && srcY >= 0 && srcY < c.srcH;
}

class StretchRule : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchRule, EveryPixelFollowsTheRule) {
    const StretchCase& c = GetParam();
    auto src = makeUnit(c.srcW, c.srcH);
    fixtures::fillCoordinates(*src, 7);
    auto dst = makeUnit(c.dstW, c.dstH);
    fixtures::fillSolid(*dst, 200, 201, 202);
    TDIBBox box;
    box.StretchBlt(dst.get(), c.dx, c.dy, c.dw, c.dh, src.get(), c.sx, c.sy, c.sw, c.sh);
    for (int y = 0; y < c.dstH; ++y)
        for (int x = 0; x < c.dstW; ++x) {
            int sx = 0, sy = 0;
            if (expected(c, x, y, sx, sy)) {
                ASSERT_TRUE(fixtures::holds(*dst, x, y, sx, sy, 7)) << c.what << " at " << x << "," << y;
            } else {
                const std::uint8_t* p = pixel(*dst, x, y);
                ASSERT_TRUE(p[0] == 200 && p[1] == 201 && p[2] == 202) << c.what << " at " << x << "," << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchRule,
    ::testing::Values(
        StretchCase {"same size is a copy", 12, 10, 0, 0, 12, 10, 12, 10, 0, 0, 12, 10},
        StretchCase {"rows counted from the bottom", 8, 8, 0, 0, 8, 4, 8, 8, 0, 1, 8, 4},
        StretchCase {"enlarged", 40, 30, 0, 0, 40, 30, 13, 11, 2, 3, 7, 5},
        StretchCase {"reduced", 9, 7, 1, 1, 7, 5, 40, 30, 0, 0, 40, 30},
        StretchCase {"shake-like corner", 40, 30, 0, 0, 40, 30, 40, 30, 6, 0, 32, 22},
        StretchCase {"clipped at the destination's edges", 20, 16, -5, -3, 30, 24, 15, 12, 0, 0, 15, 12},
        StretchCase {"source area partly outside", 20, 16, 0, 0, 20, 16, 10, 8, -4, -2, 12, 10},
        StretchCase {"source area above the top", 20, 16, 0, 0, 20, 16, 10, 8, 0, 5, 10, 8},
        StretchCase {"misses the destination", 10, 10, 10, 0, 5, 5, 10, 10, 0, 0, 5, 5}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(StretchBlt, BackBufferMarksTheDrawnAreaAndSelfDrawsNothing) {
    TDIBBox box;
    box.CreateScreen(64, 48);
    auto src = makeUnit(16, 16);
    fixtures::fillCoordinates(*src, 3);
    box.BackBuffer->ResetDirty();
    box.StretchBlt(nullptr, -4, 10, 32, 32, src.get(), 0, 0, 16, 16);
    EXPECT_EQ(box.BackBuffer->MinX, 0);
    EXPECT_EQ(box.BackBuffer->MinY, 10);
    EXPECT_EQ(box.BackBuffer->MaxX, 27);
    EXPECT_EQ(box.BackBuffer->MaxY, 41);

    box.BackBuffer->ResetDirty();
    box.StretchBlt(nullptr, 0, 0, 64, 48, nullptr, 0, 0, 32, 24);
    EXPECT_TRUE(box.BackBuffer->DirtyEmpty());
}

TEST(StretchBlt, DepthsFollowTheRowCopy) {
    TDIBBox box;
    auto src32 = makeUnit(4, 4, 32);
    fixtures::fillSolid(*src32, 1, 2, 3, 9);
    auto dst32 = makeUnit(8, 8, 32);
    fixtures::fillSolid(*dst32, 0, 0, 0, 77);
    box.StretchBlt(dst32.get(), 0, 0, 8, 8, src32.get(), 0, 0, 4, 4);
    EXPECT_EQ(pixel(*dst32, 5, 5)[3], 9);  // 4 to 4 copies alpha

    auto src24 = makeUnit(4, 4, 24);
    fixtures::fillSolid(*src24, 1, 2, 3);
    fixtures::fillSolid(*dst32, 0, 0, 0, 77);
    box.StretchBlt(dst32.get(), 0, 0, 8, 8, src24.get(), 0, 0, 4, 4);
    EXPECT_EQ(pixel(*dst32, 5, 5)[0], 1);
    EXPECT_EQ(pixel(*dst32, 5, 5)[3], 77);  // 3 to 4 keeps the destination's fourth byte

    // 4 to 3 at the same size: neighbouring source pixels lie four bytes apart.
    auto wide32 = makeUnit(30, 3, 32);
    fixtures::fillCoordinates(*wide32, 4);
    auto dst24 = makeUnit(30, 3, 24);
    box.StretchBlt(dst24.get(), 0, 0, 30, 3, wide32.get(), 0, 0, 30, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_TRUE(fixtures::holds(*dst24, x, y, x, y, 4)) << x << "," << y;
}

}  // namespace
