// Writes TX0 frame animations: the 5228-byte header (frame count, size,
// palette, frame table) followed by each frame as a TX04 stream of palette
// indices, rows stored bottom first and padded to a multiple of 4 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

class Tx0Writer {
public:
    Tx0Writer(int width, int height);

    void setColour(int index, std::uint8_t blue, std::uint8_t green, std::uint8_t red);
    // A frame of width x height palette indices, top row first; returns its index.
    int addFrame(std::span<const std::uint8_t> indices, std::uint32_t duration);
    // A frame of one index everywhere.
    int addSolidFrame(std::uint8_t index, std::uint32_t duration);
    // A frame given as the bytes of its stream, as they are.
    int addStream(std::vector<std::uint8_t> stream, std::uint32_t duration);
    // The frame count written in the header; the number of frames unless set.
    void setFrameCount(std::uint32_t count) { frameCount_ = count; }

    std::vector<std::uint8_t> build() const;

    static constexpr std::size_t kHeaderBytes = 5228;
    static constexpr int kMaxFrames = 256;

private:
    struct Frame {
        std::vector<std::uint8_t> stream;
        std::uint32_t duration = 0;
    };
    int width_;
    int height_;
    std::array<std::uint8_t, 1024> palette_ {};
    std::vector<Frame> frames_;
    std::int64_t frameCount_ = -1;
};

}  // namespace tools
