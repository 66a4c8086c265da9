// The TX04 decoder over arbitrary streams, into an output of the declared
// size plus the spare bytes callers give (bounded, to keep runs fast). Every
// decoder this processor runs must give the reference decoder's bytes, and
// when told to zero what it does not write, those of a decode into zeroes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/dibunit.h"
#include "graphics/tx04.h"

namespace {

// The decode by each decoder into dst's size, checked against the reference's.
void decodeAndCompare(std::span<const std::uint8_t> src, std::size_t capacity) {
    std::vector<std::uint8_t> expected(capacity, 0xEE);
    const int expectedResult = tx04::decode(tx04::Decoder::Bytewise, src, expected);
    for (const tx04::Decoder decoder : tx04::availableDecoders()) {
        std::vector<std::uint8_t> out(capacity, 0xEE);
        if (tx04::decode(decoder, src, out) != expectedResult || out != expected) __builtin_trap();
    }
    // Told to zero the rest, each decoder gives the bytes of a decode into zeroes.
    std::vector<std::uint8_t> zeroes(capacity, 0);
    tx04::decode(tx04::Decoder::Bytewise, src, zeroes);
    for (const tx04::Decoder decoder : tx04::availableDecoders()) {
        std::vector<std::uint8_t> out(capacity, 0xEE);
        if (tx04::decode(decoder, src, out, {}, tx04::Rest::Zeroed) != expectedResult || out != zeroes) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t capacity = 1024;
    if (size >= 8) {
        const auto w = static_cast<std::int16_t>(data[4] | (data[5] << 8));
        const auto h = static_cast<std::int16_t>(data[6] | (data[7] << 8));
        const std::int64_t n = std::int64_t {w} * h;
        if (n > 0) capacity = static_cast<std::size_t>(std::min<std::int64_t>(n, 1 << 20)) + 255;
    }
    decodeAndCompare({data, size}, capacity);
    // A capacity smaller than the stream asks for must hold as well.
    decodeAndCompare({data, size}, size % 17);
    // The entry point callers use.
    std::vector<std::uint8_t> out(capacity);
    TDIBUnit::DecodeTX04({data, size}, out);
    return 0;
}
