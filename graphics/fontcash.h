// TFontCash: the characters of one font as anti-aliased level maps, the most
// recently used of them kept in a fixed pool.
//
// A level map is a grid of bytes, top row first, rows of (width + 3) & ~3
// bytes: 0 empty, 1 the one-pixel ring around the character, 2..63 coverage.
// Fonts under 24 pixels are rendered at twice their height and reduced by
// averaging 2 x 2 blocks; their ring lies only right of and below the ink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/fonts.h"

// One cached character.
struct tagGLYPHENTRY {
    std::int32_t Index = 0;
    std::uint16_t Code = 0;  // 0: holds none
    std::uint8_t* Bitmap = nullptr;
    tagGLYPHENTRY* Prev = nullptr;  // toward the most recently used end
    tagGLYPHENTRY* Next = nullptr;
    plat::GlyphMetrics Metrics;
};

class TFontCash {
public:
    static constexpr int kSlotCount = 32768;
    static constexpr int kDefaultCapacity = 100;
    static constexpr int kSupersampleBelow = 24;  // cell heights below this render at double size

    TFontCash();
    TFontCash(const TFontCash&) = delete;
    TFontCash& operator=(const TFontCash&) = delete;

    // Takes over a copy of the font and rebuilds the pool; every cached
    // character is dropped.
    void SetFont(const plat::TFont& font);
    // Nothing when count <= 0.
    void SetCapacity(int count);
    void RebuildPool();
    // Forgets every cached character; each is rendered anew on its next use.
    void ClearSlots();

    // The character's map, rendered on a miss. Null for a code that has no
    // slot (above 0x100 with a lead byte below 0x81) or before a font is set.
    // A character the font cannot render gets an empty map.
    const std::uint8_t* GetGlyph(std::uint16_t code, plat::GlyphMetrics& metrics);
    // Renders one character into map (at least BitmapSize() bytes) without
    // caching it; false, with map and metrics untouched, when the font cannot
    // render it.
    bool RenderGlyph(std::uint16_t code, plat::GlyphMetrics& metrics, std::span<std::uint8_t> map);

    // Bytes of one pool slice: the cell plus a one-pixel border on every side.
    int BitmapSize() const { return (CellHeight + 2) * ((CellWidth + 5) & ~3); }
    // The slot of a code, or -1 when it has none.
    static int SlotOf(std::uint16_t code);
    // The grey-level to map-level table.
    const std::array<std::uint8_t, 65>& Gamma() const { return Gamma_; }
    // Entries from the most recently used, for tests and inspection.
    std::vector<std::uint16_t> CodesByRecency() const;

    std::string FontName;
    int CellHeight = 0;
    int CellWidth = 0;
    int Capacity = kDefaultCapacity;
    int Supersample = 0;
    plat::TFont Font;
    std::unique_ptr<plat::TFont> DoubleFont;
    plat::TextMetrics TextMetrics;

private:
    void moveToHead(tagGLYPHENTRY* entry);
    // Asks the platform for the grey outline of code in the font used for rendering.
    bool outline(plat::Font& font, std::uint16_t code, plat::GlyphMetrics& metrics);
    void renderDirect(const plat::GlyphMetrics& source, plat::GlyphMetrics& metrics, std::span<std::uint8_t> map);
    void renderSupersampled(const plat::GlyphMetrics& source, plat::GlyphMetrics& metrics,
                            std::span<std::uint8_t> map);

    std::vector<tagGLYPHENTRY> Entries;
    std::vector<std::uint8_t> Pool;
    std::vector<tagGLYPHENTRY*> Slots;
    tagGLYPHENTRY* Head = nullptr;
    tagGLYPHENTRY* Tail = nullptr;
    std::array<std::uint8_t, 65> Gamma_ {};
    // Work buffers, grown to the largest glyph seen.
    std::vector<std::uint8_t> outline_;
    std::vector<std::uint8_t> work_;
};
