#include "graphics/textdraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/textpixel.h"
#include "textdraw_fixture.h"

namespace {

using namespace texttest;
using Glyph = plat::FakeFonts::Glyph;

constexpr std::uint16_t kKana = 0x82A0;  // あ

struct DrawTest : ::testing::Test {
    plat::FakeFonts fake;
    plat::ScopedFonts scope {fake};
    DrawFixture f;
    TTextLayoutList layouts;

    // A layout at (x, y) of the given size with a cache of its own, begun on line 0.
    tagTXTLAYOUT& layout(int pixels, int x, int y, const char* text = "") {
        tagTXTLAYOUT* l = textlayout::AddTextLayout(layouts, f.back.Width, f.back.Height);
        l->Font.Name = plat::kFaceGothic;
        l->Font.Height = -pixels;
        l->X = x;
        l->Y = y;
        l->Rows = 2;
        l->Columns = 10;
        l->OutlineColorIndex = 3;
        l->EdgeColorIndex = 8;
        textlayout::CalcLayoutRect(*l, f.back.Width, f.back.Height);
        textlayout::AssignGlyphCache(layouts, nullptr, *l, 64);
        textlayout::BeginText(*l, 0, text);
        return *l;
    }

    void bind(tagTXTLAYOUT& l, TDIBUnit* target = nullptr) {
        ASSERT_TRUE(textlayout::SelectLayoutFont(target ? *target : f.back, l, 0, 0));
    }
};

TEST_F(DrawTest, SpacesAdvanceWithoutDrawingAndUnboundLayoutsDoNothing) {
    tagTXTLAYOUT& l = layout(24, 4, 10);
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, 'a'), 0);  // not bound
    EXPECT_EQ(l.CursorX, 4);
    bind(l);
    l.CharSpacing = 2;
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, 0x20), 13);
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, 0x8140), 26);
    EXPECT_EQ(l.CursorX, 4 + 39);
    EXPECT_TRUE(inkBox(f.back).empty());
    EXPECT_EQ(fake.Renders, 0);
}

// A 24-pixel fake glyph (direct path) lands with its ink one pixel inside
// the cell whose top is the cursor: the baseline lies the ascent below it.
TEST_F(DrawTest, CharactersLandInTheirCellsOnBothPaths) {
    for (int pixels : {24, 20}) {
        f.back.Clear();
        tagTXTLAYOUT& l = layout(pixels, 6, 8);
        bind(l);
        ASSERT_EQ(textdraw::DrawChar(f.ctx, l, kKana), pixels);
        const TRect ink = inkBox(f.back);
        // The box sits one pixel inside the cell and the map adds its border;
        // at 20 pixels it is averaged from the 40-pixel box.
        if (pixels == 24)
            EXPECT_EQ(ink, (TRect {6 + 2, 8 + 2, 6 + 24, 8 + 24}));
        else
            EXPECT_EQ(ink, (TRect {6 + 1, 8 + 2, 6 + 21, 8 + 21}));
        EXPECT_EQ(pixelAt(f.back, 10, 12), blendedOverBlack(15, 252)) << pixels;
        EXPECT_EQ(l.CursorX, 6 + pixels);
        EXPECT_FALSE(f.back.DirtyEmpty());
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
    f.ctx.TextOutline = true;
    textdraw::DrawChar(f.ctx, l, 'o');
    EXPECT_EQ(pixelAt(f.back, ix, iy), blendedOverBlack(2, 252));
    for (auto [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(pixelAt(f.back, ix + dx, iy + dy), blendedOverBlack(3, 252)) << dx << dy;
    EXPECT_TRUE(isBlack(f.back, ix + 1, iy + 1));
    EXPECT_EQ(f.textColorIndex, 2);

    // With the edge the ring of the last blend is painted over the outline.
    f.back.Clear();
    f.ctx.TextEdgeColour = true;
    l.CursorX = 10;
    textdraw::DrawChar(f.ctx, l, 'o');
    EXPECT_EQ(pixelAt(f.back, ix, iy), blendedOverBlack(2, 252));
    for (auto [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(pixelAt(f.back, ix + dx, iy + dy), paletteColour(8));
    EXPECT_TRUE(isBlack(f.back, ix + 1, iy + 1));  // the outline blends paint no ring
    EXPECT_EQ(f.edgeColorIndex, 8);
}

TEST_F(DrawTest, BlendGlyphEdgesAndClipping) {
    // Level 63 in white over black gives Mul[252][255] = 252 in each byte; a
    // 32-bit target gets 255 in its fourth byte.
    f.edgeColorIndex = 4;
    const std::uint8_t map[8] = {63, 1, 0, 0, 0, 0, 0, 0};
    const plat::GlyphMetrics m {2, 2, 0, 0, 0, 0};
    TDIBUnit white;
    white.Create(4, 4, 24);
    f.ctx.Palette16 = nullptr;
    std::uint8_t whitePalette[64] = {255, 255, 255, 0};
    whitePalette[16] = 1;
    whitePalette[17] = 2;
    whitePalette[18] = 3;
    f.ctx.Palette16 = whitePalette;
    f.textColorIndex = 0;
    ASSERT_EQ(textdraw::BlendGlyph(f.ctx, map, m, white, 0, 1, 1, true), 1);
    EXPECT_EQ(pixelAt(white, 1, 1), (Pixel {252, 252, 252}));
    EXPECT_EQ(pixelAt(white, 2, 1), (Pixel {1, 2, 3}));  // the ring in the edge colour, not blended
    EXPECT_TRUE(white.DirtyEmpty());                    // not the back buffer
    f.ctx.Palette16 = palette().data();
    EXPECT_EQ(textdraw::BlendGlyph(f.ctx, map, m, white, 0, 4, 0, false), -1);
    EXPECT_EQ(textdraw::BlendGlyph(f.ctx, map, m, white, 0, 0, -1, false), -1);
    // Cut at the right edge: no write past the row.
    ASSERT_EQ(textdraw::BlendGlyph(f.ctx, map, m, white, 0, 3, 3, true), 3);
    EXPECT_EQ(pixelAt(white, 3, 3), blendedOverBlack(0, 252));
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
        textdraw::DrawLayoutText(f.ctx, nullptr, l);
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
        textdraw::DrawLayoutText(f.ctx, nullptr, l);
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
    *TextPixelAddress(ruby, 2, 4 * 11 + 3) = 7;

    tagTXTLAYOUT& l = layout(20, 30, 30, "<12\x82\xA0\x82\xA0>\x82\xA0");
    l.RubyFont = &ruby;
    textdraw::DrawLayoutText(f.ctx, nullptr, l);
    EXPECT_EQ(pixelAt(f.back, 30 + 2, 30 - 11 + 3), (Pixel {11, 22, 33}));
    EXPECT_EQ(pixelAt(f.back, 30 + 11 + 2, 30 - 11 + 3), (Pixel {11, 22, 33}));
    EXPECT_EQ(l.CursorX, 50);  // the base character after it
    l.RubyFont = nullptr;
    const std::uint8_t codes[] = {0x40};
    EXPECT_EQ(textdraw::DrawRuby(f.ctx, l, codes, 1, 1), -1);
    l.RubyFont = &ruby;
    EXPECT_EQ(textdraw::DrawRuby(f.ctx, l, codes, 0, 1), -1);
    ruby.Bits = nullptr;
}

TEST_F(DrawTest, PlainPathDrawsIntoItsTargetWithADropShadow) {
    fake.setGlyph(24, 'o', {{1, 1, 0, 20, 12, 0}, {64}});
    TDIBUnit target;
    target.Create(40, 40, 24);
    f.ctx.AntiAliasText = false;
    f.ctx.TextOutline = true;
    tagTXTLAYOUT& l = layout(24, 10, 10);
    l.ColorIndex = 5;
    bind(l, &target);
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, 'o'), 12);
    EXPECT_TRUE(inkBox(f.back).empty());
    EXPECT_TRUE(f.back.DirtyEmpty());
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
    DrawFixture wide(600, 60);
    tagTXTLAYOUT* l = textlayout::AddTextLayout(layouts, 600, 60);
    l->Font.Name = plat::kFaceGothic;
    l->Font.Height = -22;
    l->X = 7;
    l->Y = 5;
    l->Columns = 20;
    l->Align = 2;
    fake.setGlyph(22, 'i', {{1, 2, 0, 11, 11, 0}, {64, 64}});
    textdraw::DrawString(wide.ctx, nullptr, *l, "iiiiii");
    TRect ink = inkBox(wide.back);
    EXPECT_EQ(ink.Left, 7 + 187);
    EXPECT_EQ(ink.Top, 5);  // y + CellIncX - OriginY
    EXPECT_EQ(ink.Right, 7 + 187 + 5 * 11 + 1);
    EXPECT_EQ(pixelAt(wide.back, 7 + 187, 5), blendedOverBlack(15, glyphAlpha()[64]));

    wide.back.Clear();
    wide.ctx.AntiAliasText = false;
    l->Align = 0;
    textdraw::DrawString(wide.ctx, nullptr, *l, "i");
    ink = inkBox(wide.back);
    EXPECT_EQ(ink, (TRect {7, 5, 9, 7}));  // one pixel wider
    EXPECT_EQ(pixelAt(wide.back, 8, 6), paletteColour(15));

    wide.back.Clear();
    fake.setMissing('m');
    textdraw::DrawString(wide.ctx, nullptr, *l, "mi");  // a glyph it cannot get ends the string
    EXPECT_TRUE(inkBox(wide.back).empty());
}

TEST_F(DrawTest, AGlyphOutsideTheTargetDoesNotAdvance) {
    tagTXTLAYOUT& l = layout(24, 80, 40);
    bind(l);
    l.CursorX = 200;
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, kKana), 0);
    EXPECT_EQ(l.CursorX, 200);
}

TEST_F(DrawTest, WithoutACacheTheSharedCachesFontRendersUncached) {
    TFontCash shared;
    plat::TFont font;
    font.Height = -24;
    shared.SetFont(font);
    f.ctx.SharedGlyphCache = &shared;
    tagTXTLAYOUT& l = layout(24, 6, 8);
    l.Cache.reset();
    bind(l);
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, kKana), 24);
    EXPECT_EQ(inkBox(f.back), (TRect {8, 10, 30, 32}));
    fake.setMissing(0x82A2);
    f.back.Clear();
    EXPECT_EQ(textdraw::DrawChar(f.ctx, l, 0x82A2), 24);  // nothing drawn, not the previous glyph
    EXPECT_TRUE(inkBox(f.back).empty());
}

}  // namespace
