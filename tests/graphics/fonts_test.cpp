/*
 * Checks font lookup, the decoding of CP932 character codes, and the metrics and bitmaps of
 * glyphs. The SystemFonts tests use the real font service, and their expected sizes rest on the
 * IPA families. The FakeFonts and TFont tests put a fake service in place with ScopedFonts and
 * then go through the same plat::fonts() call. Glyph bitmaps are fetched in two steps: a call with
 * an empty buffer returns the size in bytes, and a second call with a buffer of that size fills
 * it.
 */
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace {

constexpr std::uint16_t kKan = 0x8ABF;  // 漢
constexpr std::uint16_t kLetterA = 0x41;

TEST(Fonts, FaceLiteralsAreTheGameFacesAndMapToTheIpaFamilies) {
    const struct {
        const char* face;
        const char* utf8;
        const char* family;
    } cases[] = {
        {plat::kFaceGothic, "ＭＳ ゴシック", "IPAGothic"},
        {plat::kFacePGothic, "ＭＳ Ｐゴシック", "IPAPGothic"},
        {plat::kFaceMincho, "ＭＳ 明朝", "IPAMincho"},
    };
    for (const auto& c : cases) {
        // The face names hold CP932 bytes, so they are compared as UTF-8. A failed conversion
        // becomes "?", which equals none of the expected names.
        EXPECT_EQ(plat::cp932ToUtf8(c.face).value_or("?"), c.utf8);
        EXPECT_EQ(plat::fontFamilyFor(c.face), c.family);
    }
    EXPECT_EQ(plat::fontFamilyFor("DejaVu Sans"), "DejaVu Sans");  // other names as they stand
}

TEST(Fonts, CharDecoderConvertsSingleCodes) {
    plat::Cp932CharDecoder decoder;
    // A double-byte code has its lead byte in the high half: 0x889F stands for the bytes 88 9F. A
    // value below 0x100 is a single byte.
    EXPECT_EQ(decoder.decode(0x889F).value_or(0), U'亜');
    EXPECT_EQ(decoder.decode(kKan).value_or(0), U'漢');
    EXPECT_EQ(decoder.decode(0x41).value_or(0), U'A');
    EXPECT_EQ(decoder.decode(0x8140).value_or(0), U'\u3000');
    EXPECT_FALSE(decoder.decode(0x83).has_value());    // a lone lead byte
    EXPECT_FALSE(decoder.decode(0x8120).has_value());  // a trail byte out of range
}

// The game's sizes keep a cell exactly one character high and wide with the
// IPA fonts, so fonts under 24 pixels take the double-size path and 24 and
// more the direct one, as with the faces the game names.
TEST(SystemFonts, GameSizesGiveCellsOfTheCharacterHeight) {
    for (const char* face : {plat::kFaceGothic, plat::kFaceMincho, plat::kFacePGothic}) {
        for (int size : {18, 20, 22, 24, 28}) {
            // A negative height asks for the height of the character, as in a Windows font
            // request, so -20 gives characters of 20 pixels.
            auto font = plat::fonts().createFont({face, -size});
            ASSERT_TRUE(font) << size;
            const plat::TextMetrics m = font->textMetrics();
            EXPECT_EQ(m.Height, size);
            EXPECT_EQ(m.MaxCharWidth, size);
            EXPECT_EQ(m.Ascent + m.Descent, size);
            EXPECT_GT(m.Descent, 0);
        }
    }
    const plat::TextMetrics m20 = plat::fonts().createFont({plat::kFaceGothic, -20})->textMetrics();
    // Height 20, ascent 18, descent 2 and full width 20: ascent and descent add up to the height.
    EXPECT_EQ(m20, (plat::TextMetrics {20, 18, 2, 20}));
}

// The glyph's black box lies inside its cell: above the descent, below the
// ascent, within its advance.
void expectInCell(plat::Font& font, std::uint16_t code, int advance) {
    const plat::TextMetrics tm = font.textMetrics();
    plat::GlyphMetrics m;
    const int size = font.glyphOutline(code, plat::GlyphFormat::Gray8, m, {});
    ASSERT_GT(size, 0);
    // Rows are padded, so the size follows from the padded row length and not from the width of
    // the box.
    EXPECT_EQ(size, plat::grayRowBytes(m.BlackBoxX) * m.BlackBoxY);
    EXPECT_EQ(m.CellIncX, advance);
    EXPECT_GE(m.OriginX, 0);
    EXPECT_LE(m.OriginX + m.BlackBoxX, advance);
    EXPECT_LE(m.OriginY, tm.Ascent);
    // OriginY is the top of the box above the baseline. Less the box height it gives the bottom
    // edge: a top of 15 and a height of 18 give -3, which still fits a descent of 4.
    EXPECT_GE(m.OriginY - m.BlackBoxY, -tm.Descent);
    // The buffer starts out as 0xEE so that padding bytes the call leaves unwritten fail the check
    // for zero below.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(size), 0xEE);
    ASSERT_EQ(font.glyphOutline(code, plat::GlyphFormat::Gray8, m, bits), size);
    EXPECT_EQ(*std::max_element(bits.begin(), bits.end()), plat::kGrayLevels);
    for (int y = 0; y < m.BlackBoxY; ++y)
        for (int x = m.BlackBoxX; x < plat::grayRowBytes(m.BlackBoxX); ++x)
            ASSERT_EQ(bits[static_cast<std::size_t>(y * plat::grayRowBytes(m.BlackBoxX) + x)], 0) << "padding";
}

TEST(SystemFonts, KanjiAndLetterLandInTheirCells) {
    for (int size : {20, 24, 40}) {
        auto font = plat::fonts().createFont({plat::kFaceGothic, -size});
        ASSERT_TRUE(font);
        expectInCell(*font, kKan, size);
        // A letter is half as wide as a kanji: it advances 10 pixels at size 20.
        expectInCell(*font, kLetterA, size / 2);
    }
}

TEST(SystemFonts, MonoFormAndFailures) {
    auto font = plat::fonts().createFont({plat::kFaceGothic, -20});
    ASSERT_TRUE(font);
    plat::GlyphMetrics m;
    const int size = font->glyphOutline(kKan, plat::GlyphFormat::Mono, m, {});
    ASSERT_GT(size, 0);
    EXPECT_EQ(size, plat::monoRowBytes(m.BlackBoxX) * m.BlackBoxY);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(size));
    ASSERT_EQ(font->glyphOutline(kKan, plat::GlyphFormat::Mono, m, bits), size);
    EXPECT_GT(std::count_if(bits.begin(), bits.end(), [](std::uint8_t b) { return b != 0; }), 10);

    // A buffer one byte too small must give the error value, not a partly filled bitmap with a
    // normal result.
    std::vector<std::uint8_t> small(static_cast<std::size_t>(size - 1));
    EXPECT_EQ(font->glyphOutline(kKan, plat::GlyphFormat::Mono, m, small), plat::kGlyphError);
    EXPECT_EQ(font->glyphOutline(0x83, plat::GlyphFormat::Gray8, m, {}), plat::kGlyphError);

    // The full-width space has no ink: a 1 x 1 box of level 0, not an error.
    ASSERT_EQ(font->glyphOutline(0x8140, plat::GlyphFormat::Gray8, m, {}), 4);
    EXPECT_EQ(m.BlackBoxX, 1);
    // The blank still advances by a whole cell.
    EXPECT_EQ(m.CellIncX, 20);
}

TEST(SystemFonts, BoldWeightThickensStrokes) {
    // Adds up the grey levels of the whole bitmap, so wider and darker strokes both raise the sum.
    // Row padding is zero and adds nothing.
    auto ink = [](int weight) {
        auto font = plat::fonts().createFont({plat::kFaceGothic, -24, weight});
        plat::GlyphMetrics m;
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(font->glyphOutline(kKan, plat::GlyphFormat::Gray8, m, {})));
        font->glyphOutline(kKan, plat::GlyphFormat::Gray8, m, bits);
        int sum = 0;
        for (auto b : bits) sum += b;
        return sum;
    };
    // Bold must have over a tenth more ink. Multiplying before dividing keeps the integer rounding
    // small.
    EXPECT_GT(ink(700), ink(400) * 11 / 10);
}

TEST(FakeFonts, BoxesOfKnownSizeAndReplaceableGlyphs) {
    plat::FakeFonts fake;
    plat::ScopedFonts scope(fake);
    auto font = plat::fonts().createFont({"any", -20});
    EXPECT_EQ(font->textMetrics(), (plat::TextMetrics {20, 16, 4, 20}));
    plat::GlyphMetrics m;
    // A row of 18 grey pixels is padded to 20 bytes, so 18 rows take 360.
    EXPECT_EQ(font->glyphOutline(0x8250, plat::GlyphFormat::Gray8, m, {}), 20 * 18);
    EXPECT_EQ(m, (plat::GlyphMetrics {18, 18, 1, 15, 20, 0}));
    // A single-byte code gets a box 8 wide in an advance of 10. Its 8 mono pixels fill one byte,
    // padded to 4 for each row.
    EXPECT_EQ(font->glyphOutline('a', plat::GlyphFormat::Mono, m, {}), 4 * 18);
    EXPECT_EQ(m, (plat::GlyphMetrics {8, 18, 1, 15, 10, 0}));

    // The replacement is two pixels wide and one high, with levels 64 and 10. In grey the row is
    // 64, 10 and two padding bytes. In mono 64 sets the leftmost bit and 10 leaves its bit clear,
    // which gives 0x80.
    fake.setGlyph(20, 'x', {{2, 1, 0, 3, 10, 0}, {64, 10}});
    std::vector<std::uint8_t> bits(4);
    ASSERT_EQ(font->glyphOutline('x', plat::GlyphFormat::Gray8, m, bits), 4);
    EXPECT_EQ(bits, (std::vector<std::uint8_t> {64, 10, 0, 0}));
    ASSERT_EQ(font->glyphOutline('x', plat::GlyphFormat::Mono, m, bits), 4);
    EXPECT_EQ(bits[0], 0x80);
    fake.setMissing('y');
    EXPECT_EQ(font->glyphOutline('y', plat::GlyphFormat::Gray8, m, {}), plat::kGlyphError);
}

TEST(TFont, RealisesThroughTheCurrentServiceAndAgainAfterAChange) {
    plat::FakeFonts fake;
    plat::ScopedFonts scope(fake);
    plat::TFont font;
    font.Name = plat::kFaceGothic;
    font.Height = -22;
    EXPECT_EQ(font.Metrics().Height, 22);
    // Reading the metrics has already created the font. Handle() must use that one, so the service
    // counts a single request.
    font.Handle();
    EXPECT_EQ(fake.Requests.size(), 1u);
    font.Height = -24;
    EXPECT_EQ(font.Metrics().Height, 24);
    EXPECT_EQ(fake.Requests.size(), 2u);
    plat::TFont copy;
    copy.Assign(font);
    EXPECT_EQ(copy.Request(), font.Request());
}

}  // namespace
