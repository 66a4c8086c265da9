// Writes MPEG-1 movies (MPEG-1 video and MPEG audio layer II in an MPEG
// program stream), for test and benchmark fixtures.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace plat {

struct MovieEncodeSettings {
    int width = 320;
    int height = 240;
    int framesPerSecond = 25;
    int sampleRate = 44100;  // 0: no sound stream
    int videoBitRate = 2'000'000;
};

class MovieEncoder {
public:
    // Creates the file at a real path; null when it cannot be set up.
    static std::unique_ptr<MovieEncoder> create(const std::string& path, const MovieEncodeSettings& settings);
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    // One picture of width x height BGR24 pixels, rows top-down, stride bytes
    // apart. Each frame follows the last one unless at (a frame time, counted
    // in frames, later than the last one's) places it further on.
    bool addFrame(std::span<const std::uint8_t> bgr, int stride, std::int64_t at = -1);
    // Interleaved 16-bit stereo samples; buffered until a whole codec frame is ready.
    bool addSound(std::span<const std::int16_t> stereo);
    // Flushes the encoders and finishes the file.
    bool finish();

private:
    struct Impl;
    explicit MovieEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
