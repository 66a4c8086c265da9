// The per-row byte delta of BC pictures: each byte of pixel x is stored as its
// difference from the same byte of pixel x - 1. Undone by a scalar kernel or
// vector ones (chosen at run time) that give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace rowdelta {

enum class Level { Scalar, SSSE3, Avx512Vbmi };

// The levels this processor can run, Scalar first.
std::vector<Level> availableLevels();

// Adds the bytes back, left to right, in rows firstRow .. endRow - 1 of width
// pixels of bytesPerPixel bytes (2, 3 or 4; other sizes are left as they are),
// each row stride bytes after the one before. Touches only the pixels' bytes.
void undo(Level level, std::uint8_t* bits, int width, int firstRow, int endRow, int stride, int bytesPerPixel);

// With the best level.
void undo(std::uint8_t* bits, int width, int firstRow, int endRow, int stride, int bytesPerPixel);

}  // namespace rowdelta
