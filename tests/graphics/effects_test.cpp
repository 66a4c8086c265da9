/*
 * Checks the drawing effects on pixels whose values reveal where they came from. The destination
 * comes first in a call, and the tests pass null there for the 40 x 30 back buffer. Input that
 * does not fit is refused by leaving the destination as it was, so several tests look for a pixel
 * that is still 0. Pixels stay in the back buffer from one call to the next, so a test clears it
 * where an old result could mislead. CrossFade has a table form and an MMX form, chosen by UseMMX,
 * and their rounding differs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/dibbox.h"
#include "surface_fixtures.h"

namespace {

using fixtures::fillCoordinates;
using fixtures::fillSolid;
using fixtures::holds;
using fixtures::makeUnit;
using fixtures::pixel;

class EffectsTest : public ::testing::Test {
protected:
    EffectsTest() { box.CreateScreen(40, 30); }
    TDIBUnit& back() { return *box.BackBuffer; }
    TDIBBox box;
};

// Each row of the unit as letters: 'a' where blue is 10, 'b' where 20, '.' else.
std::string picture(const TDIBUnit& u) {
    // A 40-pixel row becomes 41 characters with its newline, which the substr lengths in the tests
    // rely on.
    std::string out;
    for (int y = 0; y < u.Height; ++y) {
        for (int x = 0; x < u.Width; ++x) {
            const int b = pixel(u, x, y)[0];
            out += b == 10 ? 'a' : b == 20 ? 'b' : '.';
        }
        out += '\n';
    }
    return out;
}

TEST_F(EffectsTest, CrossFadeEndsAndFormulas) {
    auto src = makeUnit(40, 30);
    auto other = makeUnit(40, 30);
    fillCoordinates(*src, 1);
    fillSolid(*other, 255, 255, 255);
    for (bool mmx : {false, true}) {
        box.UseMMX = mmx;
        box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 0, 0);
        EXPECT_EQ(pixel(back(), 7, 3)[0], mmx ? 254 : 255) << mmx;  // MMX: (255 * 255) >> 8
        box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 255, 0);
        if (mmx) {
            // 9945 >> 8 is 38: the shift divides by 256, so even full weight darkens the source a
            // little.
            EXPECT_EQ(pixel(back(), 39, 29)[0], (39 * 255) >> 8);
        } else {
            EXPECT_TRUE(holds(back(), 39, 29, 39, 29, 1));  // the table form is exact
        }
        box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 100, 0);
        // s is the blue of source column 20, o the white of other. The table form adds 8 and 155
        // for 163; the MMX form adds 7 and 154 for 161.
        const int s = 20, o = 255;
        EXPECT_EQ(pixel(back(), 20, 0)[0], mmx ? ((s * 100) >> 8) + ((o * 155) >> 8)
                                                : box.Mul[100][s] + box.Mul[155][o]);
    }
}

TEST_F(EffectsTest, CrossFadeCheckerboardFollowsSourceRows) {
    auto src = makeUnit(4, 3);
    auto other = makeUnit(40, 30);
    fillSolid(*src, 10, 0, 0);
    fillSolid(*other, 20, 0, 0);
    for (bool mmx : {false, true}) {
        box.UseMMX = mmx;
        fillSolid(back(), 0, 0, 0);
        box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 255, 1);
        const std::string got = picture(back()).substr(0, 41 * 3);
        const char* table = "a.a.....................................\n"
                            ".a.a....................................\n"
                            "a.a.....................................\n";
        // The MMX form writes 9, which picture would print as a dot, so only the table form is
        // compared as text.
        if (!mmx) {
            EXPECT_EQ(got, table);
        }
        // The same pixels are written by the MMX row (level 255 gives 9, not 10).
        EXPECT_EQ(pixel(back(), 1, 1)[0], mmx ? 9 : 10);
        EXPECT_EQ(pixel(back(), 0, 1)[0], 0);
    }
    // Clipped at the top: the first row drawn is source row 1, so it starts odd.
    box.UseMMX = false;
    fillSolid(back(), 0, 0, 0);
    box.CrossFade(nullptr, src.get(), other.get(), 0, -1, 255, 2);
    EXPECT_EQ(picture(back()).substr(0, 41 * 2), ".a.a....................................\n"
                                                 "a.a.....................................\n");
}

TEST_F(EffectsTest, CrossFadeWithSourceAlphaSelects) {
    auto src = makeUnit(3, 1, 32);
    auto other = makeUnit(40, 30);
    fillSolid(*other, 20, 20, 20);
    const std::uint8_t px[3][4] = {{200, 200, 200, 0}, {200, 200, 200, 1}, {200, 200, 200, 255}};
    for (int i = 0; i < 3; ++i) std::memcpy(pixel(*src, i, 0), px[i], 4);
    box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 128, 0);
    EXPECT_EQ(pixel(back(), 0, 0)[0], 20);  // alpha 0
    // Alpha only gates: a Mul[level][alpha] of 0 picks other, and anything else blends at the full
    // level, not at level times alpha. 128 * 1 / 255 is just over a half and rounds to 1.
    EXPECT_EQ(pixel(back(), 1, 0)[0], box.Mul[128][200] + box.Mul[127][20]);  // Mul[128][1] = 1: blended
    box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 1, 0);
    EXPECT_EQ(pixel(back(), 1, 0)[0], 20);  // Mul[1][1] = 0: other
    EXPECT_EQ(pixel(back(), 2, 0)[0], box.Mul[1][200] + box.Mul[254][20]);
}

TEST_F(EffectsTest, CrossFadeRefusesAnOtherSmallerThanTheArea) {
    auto src = makeUnit(40, 30);
    auto other = makeUnit(20, 30);
    fillSolid(*src, 10, 0, 0);
    box.CrossFade(nullptr, src.get(), other.get(), 0, 0, 255, 0);
    EXPECT_EQ(pixel(back(), 0, 0)[0], 0);
    box.CrossFade(nullptr, src.get(), nullptr, 0, 0, 255, 0);
    EXPECT_EQ(pixel(back(), 0, 0)[0], 0);
}

class RuleTest : public EffectsTest {
protected:
    RuleTest() {
        fillSolid(*a, 10, 0, 0);
        fillSolid(*b, 20, 0, 0);
        // The rule's value grows by 6 per column, up to 234 in column 39, so a threshold
        // translates to a column.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) pixel(*rule, x, y)[0] = static_cast<std::uint8_t>(x * 6);
    }
    std::unique_ptr<TDIBUnit> a = makeUnit(40, 30), b = makeUnit(40, 30), rule = makeUnit(40, 30, 8);
};

TEST_F(RuleTest, WipeThresholds) {
    struct Case {
        bool above;
        int threshold;
        int firstA, lastA;  // columns showing a, or -1
    };
    // Both comparisons are strict: at threshold 60, columns 0 to 9 (values 0 to 54) are below and
    // columns from 11 on (66 and up) are above, while column 10, equal to 60, shows b both times.
    // Threshold -1 acts like a very high value, not a low one: the below wipe shows a everywhere
    // and the above wipe nowhere.
    const Case cases[] = {
        {false, 0, -1, -1},    {false, 256, 0, 39}, {false, 60, 0, 9},   {false, -1, 0, 39},
        {true, 255, -1, -1},   {true, 0, 1, 39},    {true, 60, 11, 39},  {true, -1, -1, -1},
    };
    for (const Case& c : cases) {
        fillSolid(back(), 0, 0, 0);
        if (c.above)
            box.RuleWipeAbove(nullptr, a.get(), b.get(), rule.get(), c.threshold);
        else
            box.RuleWipeBelow(nullptr, a.get(), b.get(), rule.get(), c.threshold);
        for (int x = 0; x < 40; ++x) {
            const bool showsA = c.firstA >= 0 && x >= c.firstA && x <= c.lastA;
            ASSERT_EQ(pixel(back(), x, 29)[0], showsA ? 10 : 20) << c.above << " " << c.threshold << " x " << x;
        }
    }
}

TEST_F(RuleTest, FadeLevels) {
    // The blend level is the rule's value plus the argument: column 39 has 234 - 255 = -21, which
    // is held at 0 and shows b alone.
    box.RuleFade(nullptr, a.get(), b.get(), rule.get(), -255, 0);
    EXPECT_EQ(pixel(back(), 39, 0)[0], 20);
    box.RuleFade(nullptr, a.get(), b.get(), rule.get(), 255, 0);
    EXPECT_EQ(pixel(back(), 0, 0)[0], 10);
    pixel(*rule, 5, 5)[0] = 128;
    box.RuleFade2(nullptr, a.get(), b.get(), rule.get(), -128, 99);
    EXPECT_EQ(pixel(back(), 5, 5)[0], 20);  // t = 0
    box.RuleFade(nullptr, a.get(), b.get(), rule.get(), -100, 0);
    // 128 - 100 is level 28, and 1 + 18 makes 19.
    EXPECT_EQ(pixel(back(), 5, 5)[0], box.Mul[28][10] + box.Mul[227][20]);
    // The marked edge is one past the last column, 39.
    EXPECT_EQ(back().MaxX, 40);
}

TEST_F(RuleTest, RefusesRulesThatDoNotCover) {
    auto small = makeUnit(39, 30, 8);
    auto colour = makeUnit(40, 30);
    for (TDIBUnit* r : {small.get(), colour.get()}) {
        fillSolid(back(), 0, 0, 0);
        // Threshold 256 and level 255 would fill the area with 10, so a 0 proves the refusal.
        box.RuleWipeBelow(nullptr, a.get(), b.get(), r, 256);
        box.RuleFade(nullptr, a.get(), b.get(), r, 255, 0);
        EXPECT_EQ(pixel(back(), 0, 0)[0], 0);
    }
    auto smallB = makeUnit(40, 10);
    box.RuleWipeBelow(nullptr, a.get(), smallB.get(), rule.get(), 0);
    EXPECT_EQ(pixel(back(), 0, 29)[0], 0);
}

TEST_F(EffectsTest, MosaicBlocks) {
    auto src = makeUnit(10, 5);
    auto dst = makeUnit(10, 5);
    fillCoordinates(*src, 1);
    box.Mosaic(dst.get(), src.get(), 1);
    EXPECT_EQ(pixel(*dst, 9, 4)[2], 0);
    box.Mosaic(dst.get(), src.get(), 4);
    // Across, the first block is 4 / 2 + 1 = 3 columns wide and later ones 4, cut at the edge;
    // down, blocks start at row 0. Each block takes its top-left pixel.
    const int columnFrom[10] = {0, 0, 0, 3, 3, 3, 3, 7, 7, 7};
    const int rowFrom[5] = {0, 0, 0, 0, 4};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_TRUE(holds(*dst, x, y, columnFrom[x], rowFrom[y], 1)) << x << "," << y;
    auto other = makeUnit(10, 5, 32);
    box.Mosaic(other.get(), src.get(), 4);  // depths differ
    EXPECT_EQ(pixel(*other, 9, 4)[2], 0);
    // With the same unit as source and destination the call does nothing: pixel (1, 1) keeps its
    // own value, where a block would hold that of (0, 0).
    box.Mosaic(src.get(), src.get(), 4);
    EXPECT_TRUE(holds(*src, 1, 1, 1, 1, 1));
}

TEST_F(EffectsTest, MosaicFollowsItsBlocksAtEverySize) {
    // Wide enough for whole runs of blocks; the row does not end on one.
    auto src = makeUnit(71, 9);
    auto dst = makeUnit(71, 9);
    fillCoordinates(*src, 3);
    for (const int n : {2, 3, 5, 16, 33}) {
        box.Mosaic(dst.get(), src.get(), n);
        const int first = n / 2 + 1;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 71; ++x) {
                const int column = x < first ? 0 : first + (x - first) / n * n;
                ASSERT_TRUE(holds(*dst, x, y, column, y / n * n, 3)) << "block " << n << " at " << x << "," << y;
            }
    }
}

TEST_F(EffectsTest, ScrollRowRotates) {
    auto src = makeUnit(4, 2);
    auto dst = makeUnit(4, 2);
    fillCoordinates(*src, 1);
    auto row = [&] {
        std::string s;
        for (int x = 0; x < 4; ++x) s += static_cast<char>('A' + pixel(*dst, x, 1)[0]);
        return s;
    };
    // Column x takes source column x + shift, wrapped to the width: -1 brings D to the front, and
    // 5 acts as 1.
    box.ScrollRow(dst.get(), src.get(), 1, -1);
    EXPECT_EQ(row(), "DABC");
    box.ScrollRow(dst.get(), src.get(), 1, 5);
    EXPECT_EQ(row(), "BCDA");
    // -9 % 4 is -1 in C++, so a negative remainder has to be brought back into 0 to 3.
    box.ScrollRow(dst.get(), src.get(), 1, -9);
    EXPECT_EQ(row(), "DABC");
    box.ScrollRow(dst.get(), src.get(), 2, 1);  // outside
    EXPECT_EQ(row(), "DABC");
    EXPECT_EQ(pixel(*dst, 0, 0)[2], 0);  // other rows untouched
}

TEST_F(EffectsTest, InvertStaysInsideEveryDepth) {
    for (int bits : {8, 24, 32}) {
        auto u = makeUnit(5, 3, bits);
        fillSolid(*u, 0, 0, 0, 9);
        auto bytes = u->PixelBytes();
        box.Invert(u.get());
        // The buffer is longer than the image, and a 24-bit row uses 15 of its 16 bytes; inverting
        // the whole buffer would turn these extra bytes into 0xFF.
        const std::size_t image = static_cast<std::size_t>(u->Stride) * u->Height;
        for (std::size_t i = image; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << bits;  // spare bytes
        for (int y = 0; y < 3; ++y) {
            const std::uint8_t* row = u->ScanLine(y);
            for (int i = u->Width * u->BytesPerPixel; i < u->Stride; ++i) ASSERT_EQ(row[i], 0) << bits;  // padding
        }
        EXPECT_EQ(pixel(*u, 4, 2)[0], 0xFF) << bits;
        if (bits == 32) {
            EXPECT_EQ(pixel(*u, 4, 2)[3], 9);
        }
    }
}

TEST_F(EffectsTest, FillSetsColourAndClearsAlpha) {
    auto u = makeUnit(3, 2, 32);
    fillSolid(*u, 1, 1, 1, 200);
    box.Fill(u.get(), 10, 20, 30);
    // The arguments are red, green, blue; memory holds blue first, so 30, 20, 10, and alpha goes
    // from 200 to 0.
    EXPECT_EQ(std::memcmp(pixel(*u, 2, 1), "\x1E\x14\x0A\x00", 4), 0);
    box.Fill(nullptr, 10, 20, 30);
    EXPECT_EQ(std::memcmp(pixel(back(), 39, 29), "\x1E\x14\x0A", 3), 0);
    // Fill marks nothing dirty, so PresentTo would not copy the result until something else marks
    // it.
    EXPECT_TRUE(back().DirtyEmpty());
}

TEST_F(EffectsTest, MaskedCopy) {
    auto src = makeUnit(40, 30);
    fillCoordinates(*src, 5);
    auto mask = makeUnit(4, 2, 32);
    fillSolid(*mask, 0, 0, 0, 0);
    box.MaskedCopy(nullptr, src.get(), mask.get(), 3, 4);
    EXPECT_TRUE(holds(back(), 3, 4, 0, 0, 0));
    EXPECT_EQ(back().MinX, 3);  // marked all the same
    EXPECT_EQ(back().MaxY, 6);
    pixel(*mask, 1, 1)[3] = 1;
    box.MaskedCopy(nullptr, src.get(), mask.get(), 3, 4);
    // The source is read at the destination's coordinates, not the mask's: mask pixel (1, 1),
    // placed at 3, 4, copies source (4, 5) onto (4, 5). A source of another size is refused below.
    EXPECT_TRUE(holds(back(), 4, 5, 4, 5, 5));
    EXPECT_TRUE(holds(back(), 3, 5, 0, 0, 0));
    auto plain = makeUnit(4, 2);
    box.MaskedCopy(nullptr, src.get(), plain.get(), 38, 0);  // no alpha: the whole clipped area
    EXPECT_TRUE(holds(back(), 39, 1, 39, 1, 5));
    auto other = makeUnit(30, 30);
    box.MaskedCopy(nullptr, other.get(), plain.get(), 0, 0);  // sizes differ
    EXPECT_TRUE(holds(back(), 0, 0, 0, 0, 0));
}

TEST_F(EffectsTest, RoundFrameNeedsPenAndBrush) {
    box.FrameRoundRect({5, 5, 35, 25}, 16, 16);
    box.SetPen(0, 2, 0x0000FF);  // red
    box.FrameRoundRect({5, 5, 35, 25}, 16, 16);
    // The first call had neither pen nor null brush, the second only the pen; both draw and mark
    // nothing.
    EXPECT_TRUE(back().DirtyEmpty());
    box.SetNullBrush();
    box.FrameRoundRect({5, 5, 35, 25}, 16, 16);
    EXPECT_EQ(std::memcmp(pixel(back(), 20, 5), "\x00\x00\xFF", 3), 0);  // top edge
    EXPECT_EQ(pixel(back(), 34, 15)[2], 0xFF);                           // right edge
    EXPECT_EQ(pixel(back(), 20, 15)[2], 0);                              // hollow inside
    EXPECT_EQ(pixel(back(), 5, 5)[2], 0);                                // the corner is rounded off
    // The marked area reaches beyond the frame's rectangle, by 2 at the left and top and by 1 at
    // the right and bottom.
    EXPECT_EQ(back().MinX, 3);
    EXPECT_EQ(back().MinY, 3);
    EXPECT_EQ(back().MaxX, 36);
    EXPECT_EQ(back().MaxY, 26);
}

}  // namespace
