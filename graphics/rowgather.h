// One scaled row of pixels gathered from a source row: output pixel k is the
// source pixel at byte offset offsets[k]. The plan is made once for a set of
// columns and then run over every row that uses them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class RowGather {
public:
    // bytes: pixel bytes moved (3 or 4); readable: bytes of a source row
    // that may be read, counted from its start. Every offset + bytes must lie
    // within readable.
    void plan(std::span<const int> offsets, int bytes, int readable);
    // Writes pixelCount() x bytes bytes to out, no more.
    void run(std::uint8_t* out, const std::uint8_t* in) const;
    int pixelCount() const { return static_cast<int>(offsets_.size()); }

private:
    // Pixels first .. first + count - 1: shuffled units of four pixels from
    // unit `unit` on when shuffled, otherwise copied pixel by pixel.
    struct Segment {
        int first = 0;
        int count = 0;
        bool shuffled = false;
        int unit = 0;
    };
    void copyPixels(std::uint8_t* out, const std::uint8_t* in, int first, int end) const;

    int bytes_ = 3;
    int readable_ = 0;
    std::vector<int> offsets_;
    std::vector<int> runs_;  // neighbouring source pixels from each pixel on
    std::vector<int> bases_;
    std::vector<std::uint8_t> masks_;
    std::vector<Segment> segments_;
};
