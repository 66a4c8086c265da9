// Numbered test movies: every frame shows its own number as big cells, and
// the sound is a steady tone, so a player's output can be read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tools {

struct NumberedMovie {
    int width = 320;
    int height = 240;
    int framesPerSecond = 25;
    int frames = 75;
    int toneHz = 440;        // 0: a movie without sound
    int sampleRate = 44100;
    int videoBitRate = 2'000'000;
    // Damage: from this frame on the pictures' times jump forward by
    // jumpSeconds (the sound does not).
    int jumpAtFrame = -1;
    int jumpSeconds = 0;
};

// Writes the movie as MPEG-1 to a real path.
bool writeNumberedMovie(const std::string& path, const NumberedMovie& movie);

// The picture of frame number (0 to 255): a 3 x 3 grid of cells, the top-left
// one red as a marker, the other eight the number's bits from the top row
// on, white for 1 and near black for 0. BGR24, rows top-down.
void drawFrameNumber(std::span<std::uint8_t> bgr, int width, int height, int stride, int number);

// Reads the number back from the middle of each cell; -1 when the picture
// does not show one. rowStep is the distance from one row to the row below
// it (negative for bottom-up storage).
int readFrameNumber(const std::uint8_t* topRow, std::ptrdiff_t rowStep, int width, int height);

}  // namespace tools
