#include "graphics/dibbox.h"
#include "graphics/textdraw.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "textdraw_fixture.h"

namespace {

using namespace texttest;
using Glyph = plat::FakeFonts::Glyph;

constexpr std::uint16_t kKana = 0x82A0;  // あ

struct DrawTest : ::testing::Test {
    plat::FakeFonts fake;
    plat::ScopedFonts scope {fake};
    TDIBBox box;
    bool prepared = (prepareBox(box), true);
    TDIBUnit& back = *box.BackBuffer;

    // A layout at (x, y) of the given size with a cache, begun on line 0.
    tagTXTLAYOUT& layout(int pixels, int x, int y, const char* text = "") {
        tagTXTLAYOUT* l = box.AddTextLayout();
        l->Font.Name = plat::kFaceGothic;
        l->Font.Height = -pixels;
        l->X = x;
        l->Y = y;
        l->Rows = 2;
        l->Columns = 10;
        l->OutlineColorIndex = 3;
        l->EdgeColorIndex = 8;
        box.CalcLayoutRect(l);
        box.AssignGlyphCache(l, 64);
        box.BeginText(l, 0, text);
        return *l;
    }

    void bind(tagTXTLAYOUT& l, TDIBUnit* target = nullptr) { ASSERT_TRUE(box.SelectLayoutFont(target, &l, 0, 0)); }
};

TEST_F(DrawTest, SpacesAdvanceWithoutDrawingAndUnboundLayoutsDoNothing) {
    tagTXTLAYOUT& l = layout(24, 4, 10);
    EXPECT_EQ(box.DrawChar(&l, 'a'), 0);  // not bound
    EXPECT_EQ(l.CursorX, 4);
    bind(l);
    l.CharSpacing = 2;
    EXPECT_EQ(box.DrawChar(&l, 0x20), 13);
    EXPECT_EQ(box.DrawChar(&l, 0x8140), 26);
    EXPECT_EQ(l.CursorX, 4 + 39);
    EXPECT_TRUE(inkBox(back).empty());
    EXPECT_EQ(fake.Renders, 0);
}

// A 24-pixel fake glyph (direct path) lands with its ink one pixel inside
// the cell whose top is the cursor: the baseline lies the ascent below it.
TEST_F(DrawTest, CharactersLandInTheirCellsOnBothPaths) {
    for (int pixels : {24, 20}) {
        back.Clear();
        tagTXTLAYOUT& l = layout(pixels, 6, 8);
        bind(l);
        ASSERT_EQ(box.DrawChar(&l, kKana), pixels);
        const TRect ink = inkBox(back);
        // The box sits one pixel inside the cell and the map adds its border;
        // at 20 pixels it is averaged from the 40-pixel box.
        if (pixels == 24)
            EXPECT_EQ(ink, (TRect {6 + 2, 8 + 2, 6 + 24, 8 + 24}));
        else
            EXPECT_EQ(ink, (TRect {6 + 1, 8 + 2, 6 + 21, 8 + 21}));
        EXPECT_EQ(pixelAt(back, 10, 12), blendedOverBlack(15, 252)) << pixels;
        EXPECT_EQ(l.CursorX, 6 + pixels);
        EXPECT_FALSE(back.DirtyEmpty());
    }
}

TEST_F(DrawTest, OutlineAndEdgeUseTheirPaletteIndices) {
    fake.setGlyph(24, 'o', {{1, 1, 0, 20, 12, 0}, {64}});  // one pixel at the cell's top-left
    tagTXTLAYOUT& l = layout(24, 10, 10);
    l.ColorIndex = 2;
    bind(l);
    // Ink at (x + 1, y + h0 - 20 + 1) with y = cursor - descent: (11, 11).
    const int ix = 11;
    const int iy = 11;
    box.TextOutline = true;
    box.DrawChar(&l, 'o');
    EXPECT_EQ(pixelAt(back, ix, iy), blendedOverBlack(2, 252));
    for (auto [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(pixelAt(back, ix + dx, iy + dy), blendedOverBlack(3, 252)) << dx << dy;
    EXPECT_TRUE(isBlack(back, ix + 1, iy + 1));
    EXPECT_EQ(box.TextColorIndex, 2);

    // With the edge the ring of the last blend is painted over the outline.
    back.Clear();
    box.TextEdgeColour = true;
    l.CursorX = 10;
    box.DrawChar(&l, 'o');
    EXPECT_EQ(pixelAt(back, ix, iy), blendedOverBlack(2, 252));
    for (auto [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(pixelAt(back, ix + dx, iy + dy), paletteColour(8));
    EXPECT_TRUE(isBlack(back, ix + 1, iy + 1));  // the outline blends paint no ring
    EXPECT_EQ(box.EdgeColorIndex, 8);
}

// An outlined character, drawn at once where nothing is clipped and blend by
// blend at the buffer's edges, gives the bytes and the dirty area of its five
// blends done one after the other, over a background that is not black.
TEST_F(DrawTest, OutlinedCharacterIsItsFiveBlends) {
    Glyph g;
    g.Metrics = {19, 3, 0, 19, 20, 0};
    for (int i = 0; i < 19 * 3; ++i) g.Levels.push_back(static_cast<std::uint8_t>(i * 37 % 65));
    fake.setGlyph(24, kKana, g);
    box.TextOutline = true;
    tagTXTLAYOUT& l = layout(24, 0, 0);
    l.ColorIndex = 2;
    for (const bool edged : {false, true}) {
        // Inside, then one pixel short of the left and top edges, then at the right edge.
        for (auto [cx, cy] : {std::pair {30, 20}, {0, 4}, {96 - 19, 10}}) {
            SCOPED_TRACE(testing::Message() << "edged " << edged << " at " << cx << "," << cy);
            box.TextEdgeColour = edged;
            for (int i = 0; i < back.Stride * back.Height; ++i) back.Bits[i] = static_cast<std::uint8_t>(i * 7);
            const std::vector<std::uint8_t> before(back.Bits, back.Bits + back.Stride * back.Height);
            l.CursorX = cx;
            l.CursorY = cy;
            back.ResetDirty();
            bind(l);
            box.DrawChar(&l, kKana);
            box.RestoreLayoutFont(&l);
            const std::array<int, 4> dirty {back.MinX, back.MinY, back.MaxX, back.MaxY};

            back.ResetDirty();
            std::vector<std::uint8_t> drawn(back.Bits, back.Bits + back.Stride * back.Height);
            std::memcpy(back.Bits, before.data(), before.size());
            plat::GlyphMetrics m;
            box.GlyphBits = l.Cache->GetGlyph(kKana, m);
            const int y = cy - l.Descent;
            box.TextColorIndex = l.OutlineColorIndex;
            for (auto [dx, dy] : {std::pair {1, 0}, {0, 1}, {-1, 0}, {0, -1}})
                box.BlendGlyph(m, &back, l.CharHeight, cx + dx, y + dy);
            box.TextColorIndex = l.ColorIndex;
            box.EdgeColorIndex = l.EdgeColorIndex;
            if (edged)
                box.BlendGlyphEdged(m, &back, l.CharHeight, cx, y);
            else
                box.BlendGlyph(m, &back, l.CharHeight, cx, y);
            EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), back.Bits));
            EXPECT_EQ(dirty, (std::array<int, 4> {back.MinX, back.MinY, back.MaxX, back.MaxY}));
        }
    }
}

TEST_F(DrawTest, BlendGlyphEdgesAndClipping) {
    // Level 63 in white over black gives Mul[252][255] = 252 in each byte;
    // ring pixels take the edge colour unblended; a 32-bit target gets 255
    // in its fourth byte.
    box.Palette16[0] = {255, 255, 255, 0};
    box.Palette16[4] = {1, 2, 3, 0};
    box.TextColorIndex = 0;
    box.EdgeColorIndex = 4;
    const std::uint8_t map[8] = {63, 1, 0, 0, 0, 0, 0, 0};
    const plat::GlyphMetrics m {2, 2, 0, 0, 0, 0};
    box.GlyphBits = map;
    TDIBUnit white;
    white.Create(4, 4, 24);
    ASSERT_EQ(box.BlendGlyphEdged(m, &white, 0, 1, 1), 1);
    EXPECT_EQ(pixelAt(white, 1, 1), (Pixel {252, 252, 252}));
    EXPECT_EQ(pixelAt(white, 2, 1), (Pixel {1, 2, 3}));
    EXPECT_TRUE(white.DirtyEmpty());  // not the back buffer
    EXPECT_EQ(box.BlendGlyph(m, &white, 0, 4, 0), -1);
    EXPECT_EQ(box.BlendGlyph(m, &white, 0, 0, -1), -1);
    // Cut at the right and bottom edges: nothing written past them.
    ASSERT_EQ(box.BlendGlyphEdged(m, &white, 0, 3, 3), 3);
    EXPECT_EQ(pixelAt(white, 3, 3), (Pixel {252, 252, 252}));

    TDIBUnit quad;
    quad.Create(4, 4, 32);
    ASSERT_EQ(box.BlendGlyphEdged(m, &quad, 0, 0, 0), 0);
    EXPECT_EQ(quad.ScanLine(0)[3], 255);
    EXPECT_EQ(quad.ScanLine(0)[7], 255);  // the ring pixel too
    EXPECT_EQ(quad.ScanLine(0)[11], 0);

    box.GlyphBits = map;
    ASSERT_EQ(box.BlendGlyph(m, nullptr, 0, 2, 3), 2);  // null target: the back buffer, marked dirty
    EXPECT_EQ(back.MinX, 2);
    EXPECT_EQ(back.MinY, 3);
    EXPECT_EQ(back.MaxX, 4);
    EXPECT_EQ(back.MaxY, 5);
}

TEST_F(DrawTest, LayoutTextDropsMarkupAndStopsAtBrokenRuby) {
    const struct {
        std::string text;
        int advance;  // in half pitches
    } cases[] = {
        {"ab/cd", 3},
        {"[Lword]", 4},
        {"\x82\xA0/p\x82\xA0", 4},
        {"<12\x82\xA0\x82\xA2>x", 1},  // no ruby image: the annotation draws nothing
        {"a<0x", 1},
        {"a<1ax", 1},
        {"a<", 1},
    };
    for (const auto& c : cases) {
        tagTXTLAYOUT& l = layout(20, 0, 20, c.text.c_str());
        box.DrawLayoutText(nullptr, &l);
        EXPECT_EQ(l.CursorX, c.advance * 10) << c.text;
        EXPECT_FALSE(l.SavedFont);
    }
}

TEST_F(DrawTest, ALeadByteOrRubyPairBeforeTheTerminatorStopsThere) {
    // Exactly sized heap copies: reading past the terminator would be caught.
    for (const std::string& text : {std::string("a\x82"), std::string("<11\x82"), std::string("<11")}) {
        std::vector<char> bytes(text.begin(), text.end());
        bytes.push_back(0);
        tagTXTLAYOUT& l = layout(20, 0, 20);
        l.Text = bytes.data();
        box.DrawLayoutText(nullptr, &l);
        EXPECT_LE(l.CursorX, 10) << text;
    }
}

TEST_F(DrawTest, RubyCellsDrawAboveTheCursorInTheImagePalette) {
    TDIBUnit ruby;  // 16 x 16 cells of 10 x 11, 8-bit
    ruby.Width = 160;
    ruby.Height = 176;
    ruby.BytesPerPixel = 1;
    ruby.Stride = 160;
    std::vector<std::uint8_t> pixels(160 * 176, 0);
    ruby.Bits = pixels.data();
    ruby.Palette()[7 * 4] = 11;
    ruby.Palette()[7 * 4 + 1] = 22;
    ruby.Palette()[7 * 4 + 2] = 33;
    // Cell of あ (0x82A0): (0xA0 + 0xA0) mod 256 = 0x40: column 0, row 4. Its pixel (2, 3) is 7.
    const int cell = textdraw::RubyCellIndex(kKana);
    ASSERT_EQ(cell, 0x40);
    EXPECT_EQ(textdraw::RubyCellIndex(0x8341), 0xA1);
    EXPECT_EQ(textdraw::RubyCellIndex(0x8150), -1);
    *box.PixelAddress(&ruby, 2, 4 * 11 + 3) = 7;

    tagTXTLAYOUT& l = layout(20, 30, 30, "<12\x82\xA0\x82\xA0>\x82\xA0");
    l.RubyFont = &ruby;
    box.DrawLayoutText(nullptr, &l);
    EXPECT_EQ(pixelAt(back, 30 + 2, 30 - 11 + 3), (Pixel {11, 22, 33}));
    EXPECT_EQ(pixelAt(back, 30 + 11 + 2, 30 - 11 + 3), (Pixel {11, 22, 33}));
    EXPECT_EQ(l.CursorX, 50);  // the base character after it
    l.RubyFont = nullptr;
    const std::uint8_t codes[] = {0x40};
    EXPECT_EQ(box.DrawRuby(&l, codes, 1, 1), -1);
    l.RubyFont = &ruby;
    EXPECT_EQ(box.DrawRuby(&l, codes, 0, 1), -1);
    ruby.Bits = nullptr;
}

TEST_F(DrawTest, PlainPathDrawsIntoItsTargetWithADropShadow) {
    fake.setGlyph(24, 'o', {{1, 1, 0, 20, 12, 0}, {64}});
    TDIBUnit target;
    target.Create(40, 40, 24);
    box.AntiAliasText = false;
    box.TextOutline = true;
    tagTXTLAYOUT& l = layout(24, 10, 10);
    l.ColorIndex = 5;
    bind(l, &target);
    EXPECT_EQ(box.DrawChar(&l, 'o'), 12);
    EXPECT_TRUE(inkBox(back).empty());
    EXPECT_TRUE(back.DirtyEmpty());
    // The cell's top at y = cursor - descent; the glyph's top the ascent (20) below it, less its origin.
    const int x = 10;
    const int y = 10 - 4 + 20 - 20;
    EXPECT_EQ(pixelAt(target, x, y), paletteColour(5));
    EXPECT_EQ(pixelAt(target, x, y + 1), paletteColour(3));
    EXPECT_EQ(pixelAt(target, x + 1, y + 1), paletteColour(3));
    EXPECT_TRUE(isBlack(target, x - 1, y));
    EXPECT_TRUE(isBlack(target, x, y - 1));
    EXPECT_TRUE(isBlack(target, x + 1, y));
}

TEST_F(DrawTest, DrawStringAlignsAndEmboldensMonoGlyphs) {
    TDIBBox wide;
    prepareBox(wide, 600, 60);
    TDIBUnit& wideBack = *wide.BackBuffer;
    tagTXTLAYOUT* l = wide.AddTextLayout();
    l->Font.Name = plat::kFaceGothic;
    l->Font.Height = -22;
    l->X = 7;
    l->Y = 5;
    l->Columns = 20;
    l->Align = 2;
    fake.setGlyph(22, 'i', {{1, 2, 0, 11, 11, 0}, {64, 64}});
    // Align 2, 20 columns, p = 22 and 6 bytes: 187 pixels right of X.
    wide.DrawString(nullptr, l, "iiiiii");
    TRect ink = inkBox(wideBack);
    EXPECT_EQ(ink.Left, 7 + 187);
    EXPECT_EQ(ink.Top, 5);  // y + CellIncX - OriginY
    EXPECT_EQ(ink.Right, 7 + 187 + 5 * 11 + 1);
    EXPECT_EQ(pixelAt(wideBack, 7 + 187, 5), blendedOverBlack(15, wide.GlyphAlpha[64]));

    wideBack.Clear();
    wide.AntiAliasText = false;
    l->Align = 0;
    wide.DrawString(nullptr, l, "i");
    ink = inkBox(wideBack);
    EXPECT_EQ(ink, (TRect {7, 5, 9, 7}));  // one pixel wider
    EXPECT_EQ(pixelAt(wideBack, 8, 6), paletteColour(15));

    wideBack.Clear();
    fake.setMissing('m');
    wide.DrawString(nullptr, l, "mi");  // a glyph it cannot get ends the string
    EXPECT_TRUE(inkBox(wideBack).empty());
}

TEST_F(DrawTest, PlatformGlyphsOnA32BitTarget) {
    // Grey: the alpha of the level goes into the fourth byte. Mono: the
    // fourth byte is left alone.
    TDIBUnit quad;
    quad.Create(8, 4, 32);
    const std::uint8_t grey[4] = {32, 1, 0, 0};
    const plat::GlyphMetrics m {2, 1, 0, 0, 0, 0};
    box.GlyphBits = grey;
    ASSERT_EQ(box.BlendGrayGlyph(m, &quad, 1, 0), 1);
    EXPECT_EQ(quad.ScanLine(0)[4 + 3], box.GlyphAlpha[32]);
    EXPECT_EQ(quad.ScanLine(0)[8 + 3], 0);  // level 1 is skipped
    const std::uint8_t mono[4] = {0x80, 0, 0, 0};
    box.GlyphBits = mono;
    quad.ScanLine(1)[4 * 4 + 3] = 77;
    ASSERT_EQ(box.DrawMonoGlyph(m, &quad, 4, 1), 4);
    EXPECT_EQ(pixelAt(quad, 4, 1), paletteColour(15));
    EXPECT_EQ(pixelAt(quad, 5, 1), paletteColour(15));
    EXPECT_EQ(quad.ScanLine(1)[4 * 4 + 3], 77);
    EXPECT_TRUE(back.DirtyEmpty());
}

TEST_F(DrawTest, AGlyphOutsideTheTargetDoesNotAdvance) {
    tagTXTLAYOUT& l = layout(24, 80, 40);
    bind(l);
    l.CursorX = 200;
    EXPECT_EQ(box.DrawChar(&l, kKana), 0);
    EXPECT_EQ(l.CursorX, 200);
}

TEST_F(DrawTest, WithoutACacheTheSharedCachesFontRendersUncached) {
    box.MainFont->Height = -24;
    box.CreateSharedGlyphCache(8);
    tagTXTLAYOUT& l = layout(24, 6, 8);
    l.Cache.reset();
    bind(l);
    EXPECT_EQ(box.DrawChar(&l, kKana), 24);
    EXPECT_EQ(inkBox(back), (TRect {8, 10, 30, 32}));
    fake.setMissing(0x82A2);
    back.Clear();
    EXPECT_EQ(box.DrawChar(&l, 0x82A2), 24);  // nothing drawn, not the previous glyph
    EXPECT_TRUE(inkBox(back).empty());
}

}  // namespace

namespace {

using namespace texttest;

TEST(CheckGlyphOutline, FollowsTheFontsGreyOutlines) {
    TDIBBox noScreen;
    EXPECT_FALSE(noScreen.CheckGlyphOutline());

    TDIBBox box;
    box.CreateScreen(32, 32);
    box.AntiAliasText = true;
    EXPECT_TRUE(box.CheckGlyphOutline());  // the IPA fonts have them
    EXPECT_TRUE(box.AntiAliasText);

    plat::FakeFonts fake;
    plat::ScopedFonts scope(fake);
    fake.NoOutlines = true;
    EXPECT_FALSE(box.CheckGlyphOutline());
    EXPECT_FALSE(box.AntiAliasText);
}

// With the real fonts, on both cache paths (20 pixels through the double
// size, 24 direct): a full-width kanji and a half-width letter land in their
// cells, outline included, and a ruby pair draws its cells above the cursor.
TEST(DrawOnIpa, GlyphsLandInTheirCells) {
    for (int pixels : {20, 24}) {
        TDIBBox box;
        prepareBox(box, 120, 80);
        box.TextOutline = true;
        tagTXTLAYOUT* l = box.AddTextLayout();
        l->Font.Name = plat::kFaceGothic;
        l->Font.Height = -pixels;
        l->X = 30;
        l->Y = 30;
        l->Rows = 1;
        l->Columns = 4;
        l->OutlineColorIndex = 3;
        box.CalcLayoutRect(l);
        box.AssignGlyphCache(l, 16);
        TDIBUnit& back = *box.BackBuffer;
        const struct {
            const char* text;
            int width;
        } cases[] = {{"\x8A\xBF", pixels}, {"A", pixels / 2}};  // 漢, A
        for (const auto& c : cases) {
            back.Clear();
            box.BeginText(l, 0, c.text);
            box.DrawLayoutText(nullptr, l);
            const TRect ink = inkBox(back);
            ASSERT_FALSE(ink.empty()) << pixels << c.text;
            // The cell, one pixel right and down (a map's border pixel
            // stands at the glyph's origin), widened by the one-pixel outline.
            EXPECT_GE(ink.Left, 30) << pixels;
            EXPECT_LE(ink.Right, 30 + c.width + 2) << pixels;
            EXPECT_GE(ink.Top, 30) << pixels;
            EXPECT_LE(ink.Bottom, 30 + pixels + 2) << pixels;
            EXPECT_GT(ink.width(), c.width / 2) << pixels;
            EXPECT_EQ(l->CursorX, 30 + c.width);
        }

        // A ruby pair over a kanji, its cell painted in palette entry 9 of the image.
        TDIBUnit ruby;
        ruby.Create(160, 176, 8);
        ruby.Palette()[9 * 4] = ruby.Palette()[9 * 4 + 1] = 0;
        ruby.Palette()[9 * 4 + 2] = 200;  // index 9: red 200
        const int cell = textdraw::RubyCellIndex(0x82A9);  // か
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 10; ++c) *box.PixelAddress(&ruby, (cell % 16) * 10 + c, (cell / 16) * 11 + r) = 9;
        l->RubyFont = &ruby;
        back.Clear();
        box.BeginText(l, 0, "<11\x82\xA9>\x8A\xBF");
        box.DrawLayoutText(nullptr, l);
        EXPECT_EQ(pixelAt(back, 30, 30 - 11), (Pixel {0, 0, 200}));
        EXPECT_EQ(pixelAt(back, 39, 29), (Pixel {0, 0, 200}));
        EXPECT_TRUE(isBlack(back, 40, 25));
        EXPECT_EQ(l->CursorX, 30 + pixels);
    }
}

}  // namespace
