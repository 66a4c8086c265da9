// tagTXTLAYOUT: a named place where text is written (font, position, grid,
// spacing, alignment, colours, glyph cache) with the cursor that typing moves,
// and the operations on a layout and on the engine's list of layouts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibunit.h"
#include "graphics/fontcash.h"
#include "graphics/geometry.h"
#include "platform/fonts.h"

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

using TTextLayoutList = std::vector<std::unique_ptr<tagTXTLAYOUT>>;

// Number of Shift-JIS double-byte characters up to the terminating 0; a lead
// byte right before the terminator counts and the count stops there.
int CountDoubleByte(const char* text);

namespace textlayout {

// Two fonts are the same when face names and heights are equal.
bool SameFont(const plat::TFont& a, const plat::TFont& b);

// Reads CharWidth, CharHeight and Descent from the font and computes Bounds.
void CalcLayoutRect(tagTXTLAYOUT& layout, int screenWidth, int screenHeight);
// A new zero-filled layout appended to the list (ListIndex set, bounds computed).
tagTXTLAYOUT* AddTextLayout(TTextLayoutList& layouts, int screenWidth, int screenHeight);
tagTXTLAYOUT* LayoutAt(const TTextLayoutList& layouts, int index);
tagTXTLAYOUT* FindLayout(const TTextLayoutList& layouts, std::string_view name);
int IndexOf(const TTextLayoutList& layouts, const tagTXTLAYOUT* layout);

// Gives the layout the shared cache, another layout's cache for the same
// font, or a cache of its own with the capacity.
void AssignGlyphCache(const TTextLayoutList& layouts, const std::shared_ptr<TFontCash>& shared,
                      tagTXTLAYOUT& layout, int capacity);
// A new shared cache for mainFont, handed to every layout of that font.
std::shared_ptr<TFontCash> CreateSharedGlyphCache(const TTextLayoutList& layouts, const plat::TFont& mainFont,
                                                  int capacity);
// Sets the face of the layout's font and of its cache (emptied).
void SetLayoutFont(tagTXTLAYOUT& layout, std::string_view faceName);

// Starts a line: clamps the line, places the cursor by the alignment, resets
// the colour to 15. Returns the cursor's x.
int BeginText(tagTXTLAYOUT& layout, int line, const char* text);
void NewLine(tagTXTLAYOUT& layout);
int CellX(const tagTXTLAYOUT& layout, int n);
int CellY(const tagTXTLAYOUT& layout, int n);

// Moves the cursor by (dx, dy) and binds the layout to target for drawing
// character by character. False when the cursor has no pixel in target.
bool SelectLayoutFont(TDIBUnit& target, tagTXTLAYOUT& layout, int dx, int dy);
void RestoreLayoutFont(tagTXTLAYOUT& layout);

}  // namespace textlayout
