// The TX04 decoder over arbitrary streams, into an output of the declared
// size plus the spare bytes callers give (bounded, to keep runs fast).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/dibunit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t capacity = 1024;
    if (size >= 8) {
        const auto w = static_cast<std::int16_t>(data[4] | (data[5] << 8));
        const auto h = static_cast<std::int16_t>(data[6] | (data[7] << 8));
        const std::int64_t n = std::int64_t {w} * h;
        if (n > 0) capacity = static_cast<std::size_t>(std::min<std::int64_t>(n, 1 << 20)) + 255;
    }
    std::vector<std::uint8_t> out(capacity);
    TDIBUnit::DecodeTX04({data, size}, out);
    // A capacity smaller than the stream asks for must hold as well.
    std::vector<std::uint8_t> small(size % 17);
    TDIBUnit::DecodeTX04({data, size}, small);
    return 0;
}
