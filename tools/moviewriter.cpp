/*
 * Makes test movies whose frames carry their own number as a picture, and reads the number back
 * from a shown frame. The picture is a 3 x 3 grid: a red marker cell, then eight light or dark
 * cells for the low eight bits. Drawing and reading share the cell order and must change together.
 * Thresholds lie well away from the drawn colours, leaving room for compression and scaling.
 */
#include "tools/moviewriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/movieencode.h"

namespace tools {
namespace {

constexpr int kGrid = 3;
constexpr std::uint8_t kOn = 240;
constexpr std::uint8_t kOff = 16;

struct Bgr {
    std::uint8_t b, g, r;
};

// Cell 1 holds the lowest bit, so number 5 lights cells 1 and 3. Numbers repeat after 256: 256
// looks like 0.
Bgr cellColour(int cell, int number) {
    if (cell == 0) return {0, 0, 220};  // the red marker
    const bool on = (number >> (cell - 1)) & 1;
    const std::uint8_t v = on ? kOn : kOff;
    return {v, v, v};
}

}  // namespace

void drawFrameNumber(std::span<std::uint8_t> bgr, int width, int height, int stride, int number) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bgr.data() + static_cast<std::size_t>(y) * stride;
        const int cellY = y * kGrid / height;
        for (int x = 0; x < width; ++x) {
            const Bgr c = cellColour(cellY * kGrid + x * kGrid / width, number);
            row[x * 3] = c.b;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.r;
        }
    }
}

// Returns 0 to 255, or -1 if the marker or a cell does not fit. A negative rowStep reads a picture
// stored bottom-up.
int readFrameNumber(const std::uint8_t* topRow, std::ptrdiff_t rowStep, int width, int height) {
    if (!topRow || width < kGrid || height < kGrid) return -1;
    // Mean of a small square at the middle of a cell, per channel.
    auto sample = [&](int cell) {
        // The middle of the cell: at 320 x 240, cell 0 is sampled around (53, 40) with r = 10, a
        // square of 21 x 21 pixels well inside its borders.
        const int cx = (cell % kGrid * 2 + 1) * width / (kGrid * 2);
        const int cy = (cell / kGrid * 2 + 1) * height / (kGrid * 2);
        const int r = std::max(1, std::min(width, height) / (kGrid * 8));
        int sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y) {
            const std::uint8_t* row = topRow + y * rowStep;
            for (int x = cx - r; x <= cx + r; ++x, ++n)
                for (int k = 0; k < 3; ++k) sum[k] += row[x * 3 + k];
        }
        return Bgr {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
                    static_cast<std::uint8_t>(sum[2] / n)};
    };
    const Bgr marker = sample(0);
    if (marker.r < 160 || marker.g > 80 || marker.b > 80) return -1;
    int number = 0;
    for (int cell = 1; cell < kGrid * kGrid; ++cell) {
        const Bgr c = sample(cell);
        const int grey = (c.b + c.g + c.r) / 3;
        if (grey > 80 && grey < 176) return -1;  // neither on nor off: not our picture
        if (grey >= 176) number |= 1 << (cell - 1);
    }
    return number;
}

bool writeNumberedMovie(const std::string& path, const NumberedMovie& movie) {
    plat::MovieEncodeSettings settings;
    settings.width = movie.width;
    settings.height = movie.height;
    settings.framesPerSecond = movie.framesPerSecond;
    // A rate of 0 goes with a movie without a tone, for which the loop below adds no sound.
    settings.sampleRate = movie.toneHz > 0 ? movie.sampleRate : 0;
    settings.videoBitRate = movie.videoBitRate;
    auto encoder = plat::MovieEncoder::create(path, settings);
    if (!encoder) return false;

    const int stride = movie.width * 3;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(stride) * movie.height);
    std::vector<std::int16_t> tone;
    std::int64_t samplesDone = 0;
    for (int n = 0; n < movie.frames; ++n) {
        drawFrameNumber(picture, movie.width, movie.height, stride, n);
        const bool jump = n == movie.jumpAtFrame;
        // Only the jump frame gets a position: frame 10 with a jump of 5 seconds at 25 frames per
        // second gets 135. The others pass -1.
        const std::int64_t at = jump ? n + std::int64_t {movie.jumpSeconds} * movie.framesPerSecond : -1;
        if (!encoder->addFrame(picture, stride, at)) return false;
        if (movie.toneHz <= 0) continue;
        // The sound up to the end of this frame.
        const std::int64_t until = std::int64_t {n + 1} * movie.sampleRate / movie.framesPerSecond;
        tone.clear();
        for (; samplesDone < until; ++samplesDone) {
            // The phase comes from the running sample number, so the sine goes on without a break
            // from frame to frame.
            const double phase = 2.0 * std::numbers::pi * movie.toneHz * static_cast<double>(samplesDone) / movie.sampleRate;
            const auto v = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(phase)));
            // The same value goes in twice, once for each of two interleaved channels.
            tone.push_back(v);
            tone.push_back(v);
        }
        if (!encoder->addSound(tone)) return false;
    }
    return encoder->finish();
}

}  // namespace tools
