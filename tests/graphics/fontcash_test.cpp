#include "graphics/fontcash.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Glyph = plat::FakeFonts::Glyph;

plat::TFont fontOf(int pixels) {
    plat::TFont f;
    f.Name = plat::kFaceGothic;
    f.Height = -pixels;
    return f;
}

// The map's level at (x, y) given its metrics.
int level(const std::uint8_t* map, const plat::GlyphMetrics& m, int x, int y) {
    return map[y * plat::grayRowBytes(m.BlackBoxX) + x];
}

struct CacheTest : ::testing::Test {
    plat::FakeFonts fake;
    plat::ScopedFonts scope {fake};
    TFontCash cache;
};

TEST_F(CacheTest, GammaTable) {
    const auto& g = cache.Gamma();
    const std::vector<int> head(g.begin(), g.begin() + 9);
    const std::vector<int> tail(g.end() - 5, g.end());
    EXPECT_EQ(head, (std::vector<int> {0, 0, 5, 6, 8, 9, 11, 12, 13}));
    EXPECT_EQ(tail, (std::vector<int> {61, 62, 62, 63, 63}));
}

TEST_F(CacheTest, FontsUnder24PixelsRenderAtDoubleHeight) {
    cache.SetFont(fontOf(23));
    EXPECT_EQ(cache.Supersample, 2);
    ASSERT_TRUE(cache.DoubleFont);
    EXPECT_EQ(cache.DoubleFont->Height, -46);
    EXPECT_EQ(cache.CellHeight, 23);
    EXPECT_EQ(cache.CellWidth, 23);
    EXPECT_EQ(cache.BitmapSize(), 25 * 28);
    cache.SetFont(fontOf(24));
    EXPECT_EQ(cache.Supersample, 0);
}

TEST_F(CacheTest, DirectPathRingsAnIsolatedPixelOnFourSides) {
    fake.setGlyph(24, 'p', {{1, 1, 2, 10, 12, 0}, {64}});
    fake.setGlyph(24, 'q', {{1, 1, 0, 0, 12, 0}, {1}});
    cache.SetFont(fontOf(24));
    plat::GlyphMetrics m;
    const std::uint8_t* map = cache.GetGlyph('p', m);
    ASSERT_TRUE(map);
    EXPECT_EQ(m, (plat::GlyphMetrics {3, 3, 2, 10, 12, 0}));
    const int expected[3][3] = {{0, 1, 0}, {1, 63, 1}, {0, 1, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(level(map, m, x, y), expected[y][x]) << x << "," << y;
    map = cache.GetGlyph('q', m);  // level 1: no coverage, no ring
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(level(map, m, x, y), 0);
}

// Every byte of the direct map, padding included, for random outlines from
// one pixel wide to wider and taller than the cell (clipped to it), so that
// rows end inside, at and past a vector block: the levels through the gamma
// table and the ring on an empty pixel with a covered pixel on any side.
TEST_F(CacheTest, DirectMapIsTheGammaLevelWithItsRingOnFourSides) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> grey(0, plat::kGrayLevels);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int pixels = TFontCash::kSupersampleBelow; pixels <= 40; pixels += 4) {
        cache.SetFont(fontOf(pixels));
        for (int trial = 0; trial < 8; ++trial) {
            const int bw = std::uniform_int_distribution<int>(1, pixels + 3)(random);
            const int bh = std::uniform_int_distribution<int>(1, pixels + 3)(random);
            Glyph g {{bw, bh, 1, pixels - 2, pixels, 0}, std::vector<std::uint8_t>(static_cast<std::size_t>(bw * bh))};
            for (auto& v : g.Levels) v = static_cast<std::uint8_t>(trial % 2 ? (coin(random) == 0) * 64 : grey(random));
            const auto code = static_cast<std::uint16_t>('a' + trial);
            fake.setGlyph(pixels, code, g);
            plat::GlyphMetrics m;
            const std::uint8_t* map = cache.GetGlyph(code, m);
            ASSERT_TRUE(map);
            const int w = std::min(bw, pixels);
            const int h = std::min(bh, pixels);
            ASSERT_EQ(m.BlackBoxX, w + 2);
            ASSERT_EQ(m.BlackBoxY, h + 2);
            const int pitch = plat::grayRowBytes(w + 2);
            std::vector<int> want(static_cast<std::size_t>(pitch * (h + 2)), 0);
            auto at = [&](int x, int y) { return want[static_cast<std::size_t>(y * pitch + x)]; };
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    want[static_cast<std::size_t>((y + 1) * pitch + x + 1)] =
                        cache.Gamma()[g.Levels[static_cast<std::size_t>(y * bw + x)]];
            for (int y = 0; y < h + 2; ++y)
                for (int x = 0; x < w + 2; ++x) {
                    const bool near = (x > 0 && at(x - 1, y) > 1) || (x + 1 < w + 2 && at(x + 1, y) > 1) ||
                                      (y > 0 && at(x, y - 1) > 1) || (y + 1 < h + 2 && at(x, y + 1) > 1);
                    if (at(x, y) == 0 && near) want[static_cast<std::size_t>(y * pitch + x)] = -1;
                }
            for (int i = 0; i < pitch * (h + 2); ++i)
                ASSERT_EQ(map[i], want[static_cast<std::size_t>(i)] < 0 ? 1 : want[static_cast<std::size_t>(i)])
                    << pixels << " px, trial " << trial << " at " << i % pitch << "," << i / pitch;
        }
    }
}

TEST_F(CacheTest, SupersampledPathAveragesBlocksAndRingsRightAndBelow) {
    // At 20 pixels the cache renders the 40-pixel glyph: a 2 x 2 block of
    // full coverage two columns in and a half-covered block next to it.
    fake.setGlyph(40, 'p', {{4, 2, 2, 30, 20, 0}, {64, 64, 32, 32, 64, 64, 32, 32}});
    cache.SetFont(fontOf(20));
    plat::GlyphMetrics m;
    const std::uint8_t* map = cache.GetGlyph('p', m);
    ASSERT_TRUE(map);
    EXPECT_EQ(m, (plat::GlyphMetrics {22, 3, 0, 15, 10, 0}));
    EXPECT_EQ(level(map, m, 1, 1), 0);   // left of the ink: no ring
    EXPECT_EQ(level(map, m, 2, 1), 63);  // the full block
    EXPECT_EQ(level(map, m, 3, 1), cache.Gamma()[32]);
    EXPECT_EQ(level(map, m, 4, 1), 1);  // right of the ink
    EXPECT_EQ(level(map, m, 2, 0), 0);  // above: no ring
    EXPECT_EQ(level(map, m, 2, 2), 0);  // the last row stays empty
}

TEST_F(CacheTest, SupersampledRingNeverWrapsToTheNextRow) {
    // Ink in the last column of row 1 and nothing below it on row 2.
    const int cell = 20;
    Glyph g {{2 * cell, 4, 0, 30, 20, 0}, std::vector<std::uint8_t>(2 * cell * 4, 0)};
    g.Levels[2 * cell - 2] = g.Levels[2 * cell - 1] = 64;
    g.Levels[2 * cell + 2 * cell - 2] = g.Levels[2 * cell + 2 * cell - 1] = 64;
    fake.setGlyph(40, 'w', g);
    cache.SetFont(fontOf(cell));
    plat::GlyphMetrics m;
    const std::uint8_t* map = cache.GetGlyph('w', m);
    EXPECT_EQ(level(map, m, cell, 1), 63);
    EXPECT_EQ(level(map, m, cell, 2), 1);  // below it
    EXPECT_EQ(level(map, m, 1, 2), 0);     // not marked by the previous row's last pixel
    EXPECT_EQ(level(map, m, cell + 1, 1), 0);
}

// Every byte of the reduced map, for random double-size outlines across the
// whole cell at every size the reduction is used for: the 2 x 2 average
// through the gamma table, and the ring on an empty pixel whose left or
// upper neighbour is covered.
TEST_F(CacheTest, SupersampledMapIsTheBlockAverageWithItsRing) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> grey(0, plat::kGrayLevels);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int pixels = 9; pixels < TFontCash::kSupersampleBelow; ++pixels) {
        for (int trial = 0; trial < 6; ++trial) {
            cache.SetFont(fontOf(pixels));
            const int cellW = cache.CellWidth;
            const int rows = cache.CellHeight;
            const int w = 2 * cellW;
            Glyph g {{w, 2 * rows, 0, 30, 20, 0}, std::vector<std::uint8_t>(static_cast<std::size_t>(w * 2 * rows))};
            // Sparse strokes give rings; dense noise gives every level.
            for (auto& v : g.Levels) v = static_cast<std::uint8_t>(trial % 2 ? (coin(random) == 0) * 64 : grey(random));
            const auto code = static_cast<std::uint16_t>('a' + trial);
            fake.setGlyph(2 * pixels, code, g);
            plat::GlyphMetrics m;
            const std::uint8_t* map = cache.GetGlyph(code, m);
            ASSERT_TRUE(map);
            ASSERT_EQ(m.BlackBoxX, cellW + 2);
            ASSERT_EQ(m.BlackBoxY, rows + 2);
            std::vector<int> want(static_cast<std::size_t>((cellW + 2) * (rows + 2)), 0);
            auto at = [&](int x, int y) -> int& { return want[static_cast<std::size_t>(y * (cellW + 2) + x)]; };
            auto src = [&](int x, int y) { return int {g.Levels[static_cast<std::size_t>(y * w + x)]}; };
            for (int y = 1; y <= rows; ++y)
                for (int x = 1; x <= cellW; ++x) {
                    const int k = 2 * (x - 1);
                    const int s = src(k, 2 * y - 2) + src(k + 1, 2 * y - 2) + src(k, 2 * y - 1) + src(k + 1, 2 * y - 1);
                    at(x, y) = cache.Gamma()[static_cast<std::size_t>(s / 4)];
                }
            for (int y = 1; y <= rows; ++y)
                for (int x = 1; x <= cellW; ++x)
                    if (at(x, y) == 0 && (at(x - 1, y) > 1 || at(x, y - 1) > 1)) at(x, y) = -1;
            for (int y = 0; y < rows + 2; ++y)
                for (int x = 0; x < cellW + 2; ++x)
                    ASSERT_EQ(level(map, m, x, y), at(x, y) < 0 ? 1 : at(x, y))
                        << pixels << " px, trial " << trial << " at " << x << "," << y;
        }
    }
}

TEST_F(CacheTest, RecyclesTheLeastRecentlyUsedEntry) {
    cache.SetFont(fontOf(24));
    cache.SetCapacity(2);
    plat::GlyphMetrics m;
    cache.GetGlyph('A', m);
    cache.GetGlyph('B', m);
    cache.GetGlyph('A', m);
    EXPECT_EQ(fake.Renders, 2);
    cache.GetGlyph('C', m);
    EXPECT_EQ(cache.CodesByRecency(), (std::vector<std::uint16_t> {'C', 'A'}));
    cache.GetGlyph('A', m);
    EXPECT_EQ(fake.Renders, 3);  // A was kept
    cache.GetGlyph('B', m);
    EXPECT_EQ(fake.Renders, 4);  // B's slot was cleared when C took its entry

    cache.ClearSlots();
    cache.GetGlyph('B', m);
    EXPECT_EQ(fake.Renders, 5);
    EXPECT_EQ(cache.CodesByRecency().front(), 'B');

    cache.SetCapacity(0);
    EXPECT_EQ(cache.Capacity, 2);
}

TEST_F(CacheTest, AnUnrenderableCharacterGetsAnEmptyMapNotTheRecycledOne) {
    fake.setMissing(0x889F);
    cache.SetFont(fontOf(24));
    cache.SetCapacity(1);
    plat::GlyphMetrics m;
    cache.GetGlyph(0x8250, m);
    EXPECT_GT(m.BlackBoxX, 0);
    const std::uint8_t* map = cache.GetGlyph(0x889F, m);
    ASSERT_TRUE(map);
    EXPECT_EQ(m, plat::GlyphMetrics {});
    for (int i = 0; i < cache.BitmapSize(); ++i) ASSERT_EQ(map[i], 0);
}

TEST_F(CacheTest, GlyphsLargerThanTheCellAreClippedToTheirSlot) {
    // A font whose glyphs overhang the cell on every side, on both paths.
    for (int pixels : {24, 12}) {
        const int rendered = pixels < 24 ? 2 * pixels : pixels;
        const int big = rendered * 3;
        fake.setGlyph(rendered, 0x8250, {{big, big, -5, big, rendered, 0}, std::vector<std::uint8_t>(big * big, 64)});
        cache.SetFont(fontOf(pixels));
        plat::GlyphMetrics m;
        const std::uint8_t* map = cache.GetGlyph(0x8250, m);
        ASSERT_TRUE(map);
        EXPECT_LE(m.BlackBoxX, cache.CellWidth + 2);
        EXPECT_LE(m.BlackBoxY, cache.CellHeight + 2);
        EXPECT_LE(plat::grayRowBytes(m.BlackBoxX) * m.BlackBoxY, cache.BitmapSize());
    }
}

TEST_F(CacheTest, CodesWithoutASlotAreRefused) {
    cache.SetFont(fontOf(24));
    plat::GlyphMetrics m;
    EXPECT_EQ(TFontCash::SlotOf(0x41), 0x41);
    EXPECT_EQ(TFontCash::SlotOf(0x100), 0x100);
    EXPECT_EQ(TFontCash::SlotOf(0x889F), 0x089F);
    EXPECT_EQ(TFontCash::SlotOf(0x4142), -1);
    EXPECT_EQ(cache.GetGlyph(0x4142, m), nullptr);
    EXPECT_EQ(fake.Renders, 0);
    TFontCash empty;  // no font yet
    EXPECT_EQ(empty.GetGlyph('A', m), nullptr);
}

TEST(CacheOnIpa, KanjiMapFitsAndHasCoverage) {
    for (int pixels : {20, 24}) {
        TFontCash cache;
        cache.SetFont(fontOf(pixels));
        plat::GlyphMetrics m;
        const std::uint8_t* map = cache.GetGlyph(0x8ABF, m);  // 漢
        ASSERT_TRUE(map);
        EXPECT_LE(m.BlackBoxX, pixels + 2);
        EXPECT_LE(m.BlackBoxY, pixels + 2);
        int covered = 0;
        for (int y = 0; y < m.BlackBoxY; ++y)
            for (int x = 0; x < m.BlackBoxX; ++x) covered += level(map, m, x, y) > 1;
        EXPECT_GT(covered, pixels * 2) << pixels;
    }
}

}  // namespace
