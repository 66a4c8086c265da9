// Text drawing: characters blended from glyph-cache level maps in palette
// colours with an optional outline and edge ring, ruby from a cell image,
// plain strings straight from the platform's glyphs, and the plain
// (not anti-aliased) form with a drop shadow.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/dibunit.h"
#include "graphics/fontcash.h"
#include "graphics/txtlayout.h"
#include "platform/fonts.h"

// The engine state text drawing reads, and the two colour indices it sets.
struct TTextDrawContext {
    TDIBUnit* BackBuffer = nullptr;
    const std::uint8_t* Mul = nullptr;         // 256 x 256, Mul[a * 256 + c] = (a x c + 127) / 255
    const std::uint8_t* Palette16 = nullptr;   // 16 entries of blue, green, red, 0
    const std::uint8_t* GlyphAlpha = nullptr;  // 65 entries: grey level to alpha
    std::vector<std::uint8_t>* GlyphBuffer = nullptr;  // scratch for glyphs drawn uncached
    TFontCash* SharedGlyphCache = nullptr;
    bool AntiAliasText = false;
    bool TextOutline = true;
    bool TextEdgeColour = false;
    int* TextColorIndex = nullptr;
    int* EdgeColorIndex = nullptr;
};

namespace textdraw {

inline constexpr int kRubyCellWidth = 10;
inline constexpr int kRubyCellHeight = 11;
inline constexpr int kRubyPitch = 11;
inline constexpr int kMaxRubyCodes = 31;

// The cell index of a ruby character in the ruby image, or -1 when the code
// is outside full-width Latin, hiragana and katakana.
int RubyCellIndex(std::uint16_t code);

// Blends a level map: levels 2..63 in TextColorIndex with opacity level x 4;
// ring pixels (level 1) set to EdgeColorIndex when edged. h0 is the layout's
// cell height. Returns the map's x, or -1 when its first pixel is outside target.
int BlendGlyph(TTextDrawContext& ctx, const std::uint8_t* map, const plat::GlyphMetrics& metrics, TDIBUnit& target,
               int h0, int x, int y, bool edged);
// A 65-level platform glyph of a plain string.
int BlendGrayGlyph(TTextDrawContext& ctx, const std::uint8_t* bits, const plat::GlyphMetrics& metrics,
                   TDIBUnit& target, int x, int y);
// A 1-bit platform glyph of a plain string, emboldened by one pixel.
int DrawMonoGlyph(TTextDrawContext& ctx, const std::uint8_t* bits, const plat::GlyphMetrics& metrics,
                  TDIBUnit& target, int x, int y);

// One character at the cursor of a bound layout; the advance, or 0.
int DrawChar(TTextDrawContext& ctx, tagTXTLAYOUT& layout, std::uint16_t code);
// Ruby characters above the cursor from the layout's RubyFont; -1 when it cannot.
int DrawRuby(TTextDrawContext& ctx, tagTXTLAYOUT& layout, std::span<const std::uint8_t> codes, int d1, int d2);
// The layout's Text from its cursor, light markup removed; binds and unbinds.
void DrawLayoutText(TTextDrawContext& ctx, TDIBUnit* target, tagTXTLAYOUT& layout);
// A plain string in the layout's font at its position and alignment.
// yOffset is subtracted from the layout's Y.
void DrawString(TTextDrawContext& ctx, TDIBUnit* target, tagTXTLAYOUT& layout, const char* text, int yOffset = 0);

}  // namespace textdraw
