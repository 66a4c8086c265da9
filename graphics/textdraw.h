// Text drawing helpers shared by the engine's text methods (TDIBBox, in
// textdraw.cpp): characters blended from glyph-cache level maps in palette
// colours with an optional outline and edge ring, ruby from a cell image,
// plain strings straight from the platform's glyphs, and the plain (not
// anti-aliased) form with a drop shadow.
#pragma once

#include <cstdint>

namespace textdraw {

inline constexpr int kRubyCellWidth = 10;
inline constexpr int kRubyCellHeight = 11;
inline constexpr int kRubyPitch = 11;
inline constexpr int kMaxRubyCodes = 31;

// The cell index of a ruby character in the ruby image, or -1 when the code
// is outside full-width Latin and hiragana (0x8260-0x82FF) and katakana
// (0x8340-0x839F).
int RubyCellIndex(std::uint16_t code);

}  // namespace textdraw
