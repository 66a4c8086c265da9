// The TX04 decoders behind TDIBUnit::DecodeTX04: the byte-by-byte reference,
// and wide ones (16-byte moves, chosen at run time) that give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tx04 {

// WideAvx2 and WideAvx512 are Wide with the stream read ahead 32 or 64 bytes
// at a time.
enum class Decoder { Bytewise, Wide, WideAvx2, WideAvx512 };

// The decoders this processor can run, Bytewise first.
std::vector<Decoder> availableDecoders();

// Told, now and then during a decode, a byte count below which the output is
// final: no later code reads or writes there any more.
using FinalBytes = std::function<void(std::size_t)>;

// What a decode leaves in the bytes of dst it does not write: Kept leaves them
// as they were; Zeroed sets them to 0, the same bytes as a decode into a
// zero-filled dst, so the caller need not zero dst first.
enum class Rest { Kept, Zeroed };

// Decodes as TDIBUnit::DecodeTX04 does, with the given decoder (one the
// processor lacks falls back to the best it has).
int decode(Decoder decoder, std::span<const std::uint8_t> src, std::span<std::uint8_t> dst,
           const FinalBytes& onFinal = {}, Rest rest = Rest::Kept);

// With the best decoder.
int decode(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, const FinalBytes& onFinal = {},
           Rest rest = Rest::Kept);

}  // namespace tx04
