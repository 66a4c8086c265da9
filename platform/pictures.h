// JPEG (JFIF) pictures over libjpeg-turbo, as 24-bit blue, green, red rows.
// Damaged data gives nothing back; no error path ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat {

// A decoded picture: rows from the top, Width x 3 bytes each, no padding.
struct Picture24 {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    const std::uint8_t* row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Width * 3; }
};

// Decodes a JPEG. A picture cut short decodes as far as its data goes (the
// rest is filled as the library does); nullopt when the data cannot be
// decoded at all or the picture would exceed maxPixelBytes.
std::optional<Picture24> decodeJpeg(std::span<const std::uint8_t> data, std::size_t maxPixelBytes);

// Encodes rows from the top of blue, green, red pixels, pitch bytes apart, as
// a baseline JFIF file of the given quality (1..100); empty on failure.
std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* bgr, int width, int height, int pitch, int quality);

}  // namespace plat
