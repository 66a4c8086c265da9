// Conversion of non-PCM WAVE data (whatever codec its format tag names) to
// PCM, through libavcodec and libswresample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio.h"

namespace plat {

class WaveConverter {
public:
    // A converter from the data described by a WAVE "fmt " chunk payload to
    // PCM in out (8 or 16 bits). Null when no decoder handles the format.
    static std::unique_ptr<WaveConverter> open(std::span<const std::uint8_t> formatChunk, AudioFormat out);
    ~WaveConverter();
    WaveConverter(const WaveConverter&) = delete;
    WaveConverter& operator=(const WaveConverter&) = delete;

    // Decodes a piece of the data and appends the PCM it yields to out.
    // Damaged packets yield nothing; false only when the conversion breaks.
    bool convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);
    // Appends what the decoder and resampler still hold at the end of the
    // data, and readies them for the data's start again.
    bool finish(std::vector<std::uint8_t>& out);
    // An upper bound of the PCM bytes that convert yields for in bytes.
    std::size_t outputBound(std::size_t inBytes) const;

private:
    struct State;
    explicit WaveConverter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace plat
