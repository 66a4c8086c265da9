// The header of a TX0 frame animation: frame count, frame size, a 256-entry
// palette and a table of 256 frames, each a TX04 stream of palette indices.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct TTx0Frame {
    std::uint32_t Offset = 0;    // of the frame's stream, from the entry's first byte
    std::uint32_t Size = 0;      // of the stream in bytes
    std::uint32_t Duration = 0;  // delay before the frame is shown, in 33 ms units
};

struct TTx0Header {
    static constexpr std::size_t kBytes = 5228;
    static constexpr int kMaxFrames = 256;
    // Field offsets; the bytes between them are not read.
    static constexpr std::size_t kFrameCountAt = 8;
    static constexpr std::size_t kWidthAt = 68;
    static constexpr std::size_t kHeightAt = 72;
    static constexpr std::size_t kPaletteAt = 108;
    static constexpr std::size_t kFramesAt = 1132;
    static constexpr std::size_t kFrameBytes = 16;

    std::uint32_t FrameCount = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::array<std::uint8_t, 1024> Palette {};  // blue, green, red, unused
    std::array<TTx0Frame, kMaxFrames> Frames {};

    // Reads the fields from the first kBytes of an entry; false when fewer are given.
    static bool Read(std::span<const std::uint8_t> bytes, TTx0Header& out);
};
