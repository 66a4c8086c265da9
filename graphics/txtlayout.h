// tagTXTLAYOUT: a named place where text is written (font, position, grid,
// spacing, alignment, colours, glyph cache) with the cursor that typing moves,
// The engine's operations on layouts are TDIBBox methods (txtlayout.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/fontcash.h"
#include "graphics/geometry.h"
#include "platform/fonts.h"

class TDIBUnit;

struct tagTXTLAYOUT {
    std::string Name;  // compared exactly
    plat::TFont Font;  // a negative height: the character height S
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Rows = 0;
    std::int32_t Columns = 0;
    std::int32_t LineSpacing = 0;
    std::int32_t CharSpacing = 0;
    std::int32_t Column = 0;
    std::int32_t Line = 0;
    std::int32_t DBCount = 0;
    std::int32_t LineStartX = 0;
    std::int32_t LineY = 0;
    std::int32_t CursorX = 0;
    std::int32_t CursorY = 0;
    std::int32_t CharWidth = 0;
    std::int32_t CharHeight = 0;
    std::int32_t Align = 0;  // 0 left, 1 centred on column Columns, 2 centred in the grid
    std::int16_t ListIndex = 0;
    std::int16_t ColorIndex = 0;
    std::int16_t OutlineColorIndex = 0;
    std::int16_t EdgeColorIndex = 0;
    TRect Bounds;
    std::string PlateText;
    TDIBUnit* Frame = nullptr;  // not owned
    std::int32_t FrameX = 0;
    std::int32_t FrameY = 0;
    TDIBUnit* Face = nullptr;       // the player's
    TDIBUnit* NameImage = nullptr;  // the player's
    const char* Text = nullptr;     // not owned
    bool SavedFont = false;         // bound for drawing character by character
    std::int32_t Descent = 0;
    std::uint8_t* CursorAddr = nullptr;
    TDIBUnit* Target = nullptr;    // not owned; set while bound
    TDIBUnit* RubyFont = nullptr;  // not owned
    // Shared by every layout that uses it, so a borrowed cache stays alive
    // whatever happens to the layout that made it.
    std::shared_ptr<TFontCash> Cache;
    bool OwnsCache = false;  // this layout made Cache

    // The font's character height in pixels.
    int PixelSize() const { return -Font.Height; }
    int LinePitch() const { return PixelSize() + LineSpacing; }
    int CharPitch() const { return PixelSize() + CharSpacing; }
};

// An empty layout with a name.
inline tagTXTLAYOUT NamedLayout(std::string name) {
    tagTXTLAYOUT layout;
    layout.Name = std::move(name);
    return layout;
}

// Number of Shift-JIS double-byte characters up to the terminating 0; a lead
// byte right before the terminator counts and the count stops there.
int CountDoubleByte(const char* text);

// Two fonts are the same when face names and heights are equal.
bool SameFont(const plat::TFont& a, const plat::TFont& b);
