// Builds BAL0 animation files in memory: the animation table in any of its
// versions, the cell bank in either entry layout, and the BMP cells inside it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/bal.h"

namespace tools {

// An animation table ("ANM" and the version digit). Names are cut to their
// field; a name that fills its field is written without a NUL. Versions 0
// and 1 store part cells (at most 255) in the high byte; versions 0 to 2 store
// frame operations and arguments in single bytes.
std::vector<std::uint8_t> writeAnmTable(int version, std::span<const TAnmGroupRec> groups,
                                        std::span<const TAnmSeqRec> sequences);

struct DbCell {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Flags = 0;
    std::vector<std::uint8_t> Image;  // a BMP file; empty: the cell has no image
};

// A cell bank ("DB0" and the version digit): 16-byte entries in version 0,
// 32-byte entries from version 1 on.
std::vector<std::uint8_t> writeDbBank(int version, std::span<const DbCell> cells);

// Offsets of the parts of a built bank, for tests that damage them.
constexpr std::size_t dbEntryBytes(int version) { return version == 0 ? 16 : 32; }
constexpr std::size_t dbEntryAt(int version, std::size_t i) { return 16 + i * dbEntryBytes(version); }

// A BMP cell of 8 bits: a 256-entry palette (blue, green, red, 0) and one
// index per pixel, rows given top first.
std::vector<std::uint8_t> cellImage8(int width, int height, std::span<const std::uint8_t> palette,
                                     std::span<const std::uint8_t> indices);
// A BMP cell of 32 bits (blue, green, red, alpha per pixel, rows top first)
// with 12 bytes of colour masks.
std::vector<std::uint8_t> cellImage32(int width, int height, std::span<const std::uint8_t> pixels);

// A whole file: the 32-byte header, then the table, then the bank.
std::vector<std::uint8_t> writeBal(std::span<const std::uint8_t> table, std::span<const std::uint8_t> bank);
// A whole file of one cell and one sequence `name` that shows it `shows`
// times, `wait` ticks each, and starts again: a looping icon.
std::vector<std::uint8_t> writeLoopingCell(std::string_view name, const DbCell& cell, int shows, std::uint16_t wait);

// The header's offsets of the two sections in a file built by writeBal.
constexpr std::size_t kBalAnmOffsetAt = 8;
constexpr std::size_t kBalDbOffsetAt = 16;

}  // namespace tools
