// Vector forms of the row kernels that run over whole screens. Each gives
// exactly the bytes of the reference kernels in pixelrows.h; the level is
// chosen at run time from what the processor offers.
#pragma once

#include <cstdint>
#include <vector>

namespace simd {

enum class Level { Scalar, SSE2, AVX2 };

struct Kernels {
    // Constant-level blends of two rows of 3-byte pixels over byteCount bytes:
    // table form Mul[level][s1] + Mul[255 - level][s2]; MMX form
    // ((s1 * level) >> 8) + ((s2 * (255 - level)) >> 8).
    void (*fadeTable)(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level);
    void (*fadeMMX)(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level);
    // The same over pixelCount 3-byte pixels of which only pixels phase,
    // phase + 2, ... are written (phase 0 or 1); the others keep dst's bytes.
    void (*checkerTable)(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int pixelCount,
                         int level, int phase);
    void (*checkerMMX)(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int pixelCount, int level,
                       int phase);
    // BlendRowAlpha into a 24-bit or a 32-bit row.
    void (*alphaTo24)(std::uint8_t* dst, const std::uint8_t* src32, int count);
    void (*alphaTo32)(std::uint8_t* dst, const std::uint8_t* src32, int count);
    // c >> 1 over byteCount bytes of equal layouts.
    void (*halve)(std::uint8_t* dst, const std::uint8_t* src, int byteCount);
    // RuleFadeRow (level within -255..255) and RuleWipeRow over rows of 3-byte pixels.
    void (*ruleFade24)(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                       int count, int level);
    void (*ruleWipe24)(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                       int count, std::uint32_t threshold, bool above);
    // unitCount units of step output bytes (12 or 16): byte b of unit u is
    // in[bases[u] + masks[16 u + b]] (masks 0..15). The vector forms store
    // 16 bytes a unit: with a step of 12 the caller owns the 4 bytes after
    // the last unit and writes them afterwards.
    void (*shuffleUnits)(std::uint8_t* out, const std::uint8_t* in, const int* bases, const std::uint8_t* masks,
                         int unitCount, int step);
};

// The levels this processor can run, Scalar first.
std::vector<Level> availableLevels();
const Kernels& kernels(Level level);
// The best level's kernels.
const Kernels& kernels();

}  // namespace simd
