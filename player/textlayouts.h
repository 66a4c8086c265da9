// The game's eight named text layouts: the host creates them at start-up
// from this one table, and the player writes into them by name.
#pragma once

#include <cstdint>
#include <span>

struct TTextLayoutDef {
    const char* Name;  // CP932
    std::int32_t FontSize;
    std::int32_t X, Y;
    std::int32_t Columns, Rows;
    std::int32_t CharSpacing, LineSpacing;
    std::int32_t Align;  // 0 left, 2 centred in the grid
    std::int16_t OutlineColorIndex;
    std::int16_t EdgeColorIndex;
    const char* FrameImage;  // file name under "DATA\", or null
    std::int32_t FrameX, FrameY;
    const char* FaceName;  // kept with the row; nothing reads it
};

// The rows, in creation order.
std::span<const TTextLayoutDef> TextLayoutTable();

struct tagTXTLAYOUT;

// Gives layout the row's name, grid, spacing, colours and frame place, in the
// font named fontName at the row's size; the frame image is the caller's.
void ApplyLayoutDef(tagTXTLAYOUT& layout, const TTextLayoutDef& row, const char* fontName);
