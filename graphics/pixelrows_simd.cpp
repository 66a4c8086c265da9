#include "graphics/pixelrows_simd.h"

#include <algorithm>
#include <array>

#include <cstring>

#include "graphics/pixelrows.h"
#include "platform/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ENGINE_X86_SIMD 1
#endif

namespace simd {

namespace {

// ---- Scalar: the reference kernels themselves ------------------------------

void fadeTableScalar(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level) {
    const TMulTable& mul = blendTable();
    BlendRowTables(mul[level].data(), mul[255 - level].data(), s1, dst, s2, 3, 3, 3, byteCount / 3);
}

void fadeMMXScalar(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level) {
    BlendRowMMX(s1, dst, s2, 3, 3, 3, level, byteCount / 3);
}

// The constant-level blends byte by byte, for the tails of the vector rows
// (which need not end on a pixel).
void fadeTableBytes(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level) {
    const TMulTable& mul = blendTable();
    for (int k = 0; k < byteCount; ++k) dst[k] = static_cast<std::uint8_t>(mul[level][s1[k]] + mul[255 - level][s2[k]]);
}

void fadeMMXBytes(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level) {
    for (int k = 0; k < byteCount; ++k)
        dst[k] = static_cast<std::uint8_t>(((s1[k] * level) >> 8) + ((s2[k] * (255 - level)) >> 8));
}

void checkerTableScalar(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int pixelCount, int level,
                        int phase) {
    const int count = (pixelCount - phase + 1) / 2;
    if (count <= 0) return;
    const TMulTable& mul = blendTable();
    const int at = phase * 3;
    BlendRowTables(mul[level].data(), mul[255 - level].data(), s1 + at, dst + at, s2 + at, 6, 6, 6, count);
}

void checkerMMXScalar(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int pixelCount, int level,
                      int phase) {
    const int count = (pixelCount - phase + 1) / 2;
    if (count <= 0) return;
    const int at = phase * 3;
    BlendRowMMX(s1 + at, dst + at, s2 + at, 6, 6, 6, level, count);
}

void alphaTo24Scalar(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    BlendRowAlpha(dst, src32, count, 0, blendTable());
}

void alphaTo32Scalar(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    BlendRowAlpha(dst, src32, count, 1, blendTable());
}

void halveScalar(std::uint8_t* dst, const std::uint8_t* src, int byteCount) {
    for (int i = 0; i < byteCount; ++i) dst[i] = static_cast<std::uint8_t>(src[i] >> 1);
}

void ruleFade24Scalar(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                      int count, int level) {
    RuleFadeRow(dst, a, b, rule, count, level, 3, 3, 3);
}

void shuffleUnitsScalar(std::uint8_t* out, const std::uint8_t* in, const int* bases, const std::uint8_t* masks,
                        int unitCount, int step) {
    for (int u = 0; u < unitCount; ++u, out += step, masks += 16)
        for (int b = 0; b < step; ++b) out[b] = in[bases[u] + masks[b]];
}

void ruleWipe24Scalar(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                      int count, std::uint32_t threshold, bool above) {
    RuleWipeRow(dst, a, b, rule, count, threshold, above, 3, 3, 3);
}

constexpr Kernels kScalar {fadeTableScalar, fadeMMXScalar,   checkerTableScalar, checkerMMXScalar, alphaTo24Scalar,
                           alphaTo32Scalar, halveScalar,     ruleFade24Scalar,   ruleWipe24Scalar,
                           shuffleUnitsScalar};

// Byte k of a row of 3-byte pixels is written by the checkerboard of phase p
// when its pixel's parity is p. The pattern repeats every 96 bytes (a multiple
// of 6, 16 and 32); 32 more bytes let a vector load start anywhere in a period.
struct CheckerMasks {
    std::array<std::array<std::uint8_t, 128>, 2> bytes {};
    CheckerMasks() {
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 128; ++k) bytes[p][k] = ((k / 3) % 2 == p) ? 0xFF : 0x00;
    }
};
const CheckerMasks& checkerMasks() {
    static const CheckerMasks masks;
    return masks;
}

// Bytes from `from` on that the checkerboard writes, one by one.
template <bool Mmx>
void checkerTail(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int from, int byteCount,
                 int level, int phase) {
    const TMulTable& mul = blendTable();
    for (int k = from; k < byteCount; ++k) {
        if ((k / 3) % 2 != phase) continue;
        dst[k] = Mmx ? static_cast<std::uint8_t>(((s1[k] * level) >> 8) + ((s2[k] * (255 - level)) >> 8))
                     : static_cast<std::uint8_t>(mul[level][s1[k]] + mul[255 - level][s2[k]]);
    }
}

#if ENGINE_X86_SIMD

// For each level a, a 15-bit weight w with (s * w + 2^14) >> 15 = Mul[a][s]
// for every byte s; one lies within a few units of a * 2^15 / 255, and the
// search proves it against every byte.
struct FadeWeights {
    std::array<short, 256> w {};
    FadeWeights() {
        const TMulTable& mul = blendTable();
        for (int a = 0; a < 256; ++a) {
            const int centre = (a * 32768 + 127) / 255;
            for (int v = std::max(centre - 64, 0); v <= std::min(centre + 64, 32767); ++v) {
                bool exact = true;
                for (int s = 0; s < 256 && exact; ++s) exact = ((s * v + 16384) >> 15) == mul[a][s];
                if (exact) {
                    w[a] = static_cast<short>(v);
                    break;
                }
            }
        }
    }
};
const FadeWeights& fadeWeights() {
    static const FadeWeights weights;
    return weights;
}

// ---- SSE2 (SSSE3 for the byte shuffles of the alpha rows) -------------------

// Mul[a][c] = (a * c + 127) / 255 = ((a * c + 128) * 257) >> 16, for 16-bit lanes.
inline __m128i mulRound(__m128i c, __m128i a) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

template <bool Mmx>
inline __m128i fade16(__m128i s1, __m128i s2, __m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s1lo = _mm_unpacklo_epi8(s1, zero), s1hi = _mm_unpackhi_epi8(s1, zero);
    const __m128i s2lo = _mm_unpacklo_epi8(s2, zero), s2hi = _mm_unpackhi_epi8(s2, zero);
    __m128i lo, hi;
    if constexpr (Mmx) {
        lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s1lo, a), 8), _mm_srli_epi16(_mm_mullo_epi16(s2lo, b), 8));
        hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s1hi, a), 8), _mm_srli_epi16(_mm_mullo_epi16(s2hi, b), 8));
    } else {
        lo = _mm_add_epi16(mulRound(s1lo, a), mulRound(s2lo, b));
        hi = _mm_add_epi16(mulRound(s1hi, a), mulRound(s2hi, b));
    }
    return _mm_packus_epi16(lo, hi);
}

template <bool Mmx>
void fadeSSE2(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level) {
    const __m128i a = _mm_set1_epi16(static_cast<short>(level));
    const __m128i b = _mm_set1_epi16(static_cast<short>(255 - level));
    int i = 0;
    for (; i + 16 <= byteCount; i += 16) {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), fade16<Mmx>(v1, v2, a, b));
    }
    (Mmx ? fadeMMXBytes : fadeTableBytes)(dst + i, s1 + i, s2 + i, byteCount - i, level);
}

template <bool Mmx>
void checkerSSE2(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int pixelCount, int level,
                 int phase) {
    const __m128i a = _mm_set1_epi16(static_cast<short>(level));
    const __m128i b = _mm_set1_epi16(static_cast<short>(255 - level));
    const std::uint8_t* mask = checkerMasks().bytes[phase].data();
    const int byteCount = pixelCount * 3;
    int i = 0;
    for (; i + 16 <= byteCount; i += 16) {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i % 96));
        const __m128i r = fade16<Mmx>(v1, v2, a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(m, r), _mm_andnot_si128(m, d)));
    }
    checkerTail<Mmx>(dst, s1, s2, i, byteCount, level, phase);
}

// Mul[a][c] + Mul[255 - a][d] per byte, a per byte.
inline __m128i blendBytes(__m128i c, __m128i d, __m128i a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
    const __m128i lo = _mm_add_epi16(mulRound(_mm_unpacklo_epi8(c, zero), alo),
                                     mulRound(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alo)));
    const __m128i hi = _mm_add_epi16(mulRound(_mm_unpackhi_epi8(c, zero), ahi),
                                     mulRound(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, ahi)));
    return _mm_packus_epi16(lo, hi);
}

// Four pixels a step. The 16-byte load of the 24-bit destination reaches 4
// bytes into the next pixels (alpha 0 there keeps them); exactly the 12 bytes
// of the four pixels are stored, so no load waits on a partly matching store.
__attribute__((target("ssse3"))) void alphaTo24SSSE3(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    const __m128i colours = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i alphas = _mm_setr_epi8(3, 3, 3, 7, 7, 7, 11, 11, 11, 15, 15, 15, -1, -1, -1, -1);
    int i = 0;
    for (; i * 3 + 16 <= count * 3 && i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src32 + i * 4));
        std::uint8_t* d = dst + i * 3;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        const __m128i r = blendBytes(_mm_shuffle_epi8(s, colours), old, _mm_shuffle_epi8(s, alphas));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), r);
        const std::uint32_t last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(r, 8)));
        std::memcpy(d + 8, &last, 4);
    }
    if (i < count) alphaTo24Scalar(dst + i * 3, src32 + i * 4, count - i);
}

__attribute__((target("ssse3"))) void alphaTo32SSSE3(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    const __m128i alphas = _mm_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src32 + i * 4));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), blendBytes(s, d, _mm_shuffle_epi8(s, alphas)));
    }
    if (i < count) alphaTo32Scalar(dst + i * 4, src32 + i * 4, count - i);
}

__attribute__((target("ssse3"))) void shuffleUnitsSSSE3(std::uint8_t* out, const std::uint8_t* in, const int* bases,
                                                        const std::uint8_t* masks, int unitCount, int step) {
    for (int u = 0; u < unitCount; ++u, out += step) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + bases[u]));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + 16 * u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, m));
    }
}

void halveSSE2(std::uint8_t* dst, const std::uint8_t* src, int byteCount) {
    const __m128i low7 = _mm_set1_epi8(0x7F);
    int i = 0;
    for (; i + 16 <= byteCount; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_srli_epi16(v, 1), low7));
    }
    halveScalar(dst + i, src + i, byteCount - i);
}

// ---- AVX2 -------------------------------------------------------------------

#define AVX2_FN __attribute__((target("avx2")))

// Called before an AVX2 kernel hands the rest of its row to SSE code: with
// the upper halves of the vector registers left dirty, every legacy SSE
// instruction after it, in that code and anywhere later in the process,
// pays for the mixed state. GCC does not clear them before every tail call.
AVX2_FN inline void cleanUpperHalves() { _mm256_zeroupper(); }

AVX2_FN inline __m256i mulRoundx(__m256i c, __m256i a) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// Both blend forms with one multiply per product. The MMX form: the high
// half of (s << 8) * a is (s * a) >> 8. The table form: for every level a a
// weight w exists with (s * w + 2^14) >> 15 = Mul[a][s] for all bytes s
// (fadeWeights), which the rounding multiply-high computes.
template <bool Mmx>
AVX2_FN inline __m256i fade32(__m256i s1, __m256i s2, __m256i a, __m256i b) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo, hi;
    if constexpr (Mmx) {
        lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s1), a),
                              _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s2), b));
        hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s1), a),
                              _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s2), b));
    } else {
        lo = _mm256_add_epi16(_mm256_mulhrs_epi16(_mm256_unpacklo_epi8(s1, zero), a),
                              _mm256_mulhrs_epi16(_mm256_unpacklo_epi8(s2, zero), b));
        hi = _mm256_add_epi16(_mm256_mulhrs_epi16(_mm256_unpackhi_epi8(s1, zero), a),
                              _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(s2, zero), b));
    }
    return _mm256_packus_epi16(lo, hi);  // lane-wise, matching the lane-wise unpacks
}

// The multipliers of level a and 255 - a for fade32.
template <bool Mmx>
AVX2_FN inline void fadeFactors(int level, __m256i& a, __m256i& b) {
    if constexpr (Mmx) {
        a = _mm256_set1_epi16(static_cast<short>(level));
        b = _mm256_set1_epi16(static_cast<short>(255 - level));
    } else {
        a = _mm256_set1_epi16(fadeWeights().w[level]);
        b = _mm256_set1_epi16(fadeWeights().w[255 - level]);
    }
}

template <bool Mmx>
AVX2_FN void fadeAVX2(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int byteCount, int level) {
    __m256i a, b;
    fadeFactors<Mmx>(level, a, b);
    int i = 0;
    for (; i + 32 <= byteCount; i += 32) {
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s2 + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), fade32<Mmx>(v1, v2, a, b));
    }
    cleanUpperHalves();
    fadeSSE2<Mmx>(dst + i, s1 + i, s2 + i, byteCount - i, level);
}

template <bool Mmx>
AVX2_FN void checkerAVX2(std::uint8_t* dst, const std::uint8_t* s1, const std::uint8_t* s2, int pixelCount, int level,
                         int phase) {
    __m256i a, b;
    fadeFactors<Mmx>(level, a, b);
    const std::uint8_t* mask = checkerMasks().bytes[phase].data();
    const int byteCount = pixelCount * 3;
    int i = 0;
    for (; i + 32 <= byteCount; i += 32) {
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s2 + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i % 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d, fade32<Mmx>(v1, v2, a, b), m));
    }
    cleanUpperHalves();
    checkerTail<Mmx>(dst, s1, s2, i, byteCount, level, phase);
}

// Mul[a][c] + Mul[255 - a][d] over 16-bit lanes holding zero-extended bytes.
AVX2_FN inline __m256i blendLanesx(__m256i c, __m256i d, __m256i a) {
    const __m256i b = _mm256_xor_si256(a, _mm256_set1_epi16(255));
    return _mm256_add_epi16(mulRoundx(c, a), mulRoundx(d, b));
}

// Byte-shuffle masks that zero-extend chosen source bytes straight into the
// 16-bit lanes (-1 gives 0), sparing the unpacks: LANES16 the same for both
// 128-bit lanes, LANES16X each its own.
#define LANES16(a0, a1, a2, a3, a4, a5, a6, a7)                                                                    \
    _mm256_setr_epi8(a0, -1, a1, -1, a2, -1, a3, -1, a4, -1, a5, -1, a6, -1, a7, -1, a0, -1, a1, -1, a2, -1, a3, \
                     -1, a4, -1, a5, -1, a6, -1, a7, -1)

#define LANES16X(a0, a1, a2, a3, a4, a5, a6, a7, b0, b1, b2, b3, b4, b5, b6, b7)                                \
    _mm256_setr_epi8(a0, -1, a1, -1, a2, -1, a3, -1, a4, -1, a5, -1, a6, -1, a7, -1, b0, -1, b1, -1, b2, -1, b3, \
                     -1, b4, -1, b5, -1, b6, -1, b7, -1)

// Eight pixels a step (the tail of alphaTo24AVX2): each 128-bit lane holds four source pixels and the
// destination bytes from their first pixel on (lane 1 starts 12 bytes in);
// lanes past the 12 colour bytes get alpha 0. The 24 result bytes are
// collected and stored exactly.
AVX2_FN void alphaTo24AVX2x8(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    const __m256i coloursLow = LANES16(0, 1, 2, 4, 5, 6, 8, 9);
    const __m256i coloursHigh = LANES16(10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i alphasLow = LANES16(3, 3, 3, 7, 7, 7, 11, 11);
    const __m256i alphasHigh = LANES16(11, 15, 15, 15, -1, -1, -1, -1);
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i collect = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i * 3 + 32 <= count * 3 && i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src32 + i * 4));
        std::uint8_t* d0 = dst + i * 3;
        const __m256i d = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d0)), spread);
        const __m256i lo = blendLanesx(_mm256_shuffle_epi8(s, coloursLow), _mm256_unpacklo_epi8(d, zero),
                                       _mm256_shuffle_epi8(s, alphasLow));
        const __m256i hi = blendLanesx(_mm256_shuffle_epi8(s, coloursHigh), _mm256_unpackhi_epi8(d, zero),
                                       _mm256_shuffle_epi8(s, alphasHigh));
        const __m256i r = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), collect);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d0), _mm256_castsi256_si128(r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d0 + 16), _mm256_extracti128_si256(r, 1));
    }
    cleanUpperHalves();
    if (i < count) alphaTo24SSSE3(dst + i * 3, src32 + i * 4, count - i);
}

// Runs of pixels whose alpha needs no arithmetic: alpha 0 keeps the
// destination, alpha 255 gives the source colours (Mul[255][c] + Mul[0][d] = c).
enum class Span { Mixed, Clear, Opaque };

// The kind of 32 source pixels. Only a first alpha of 0 or 255 has the rest
// looked at, so that mixed alphas cost one byte test.
AVX2_FN inline Span spanOf32(const std::uint8_t* s) {
    const std::uint8_t first = s[3];
    if (first != 0 && first != 255) return Span::Mixed;
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64));
    const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 96));
    if (first == 0) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(v0, v1), _mm256_or_si256(v2, v3));
        return _mm256_testz_si256(any, alphaBytes) ? Span::Clear : Span::Mixed;
    }
    const __m256i all = _mm256_and_si256(_mm256_and_si256(v0, v1), _mm256_and_si256(v2, v3));
    return _mm256_testc_si256(all, alphaBytes) ? Span::Opaque : Span::Mixed;
}

// The colours of 32 opaque pixels into a 24-bit row, eight pixels (24 bytes) a store.
AVX2_FN inline void opaqueTo24(std::uint8_t* d, const std::uint8_t* s) {
    const __m256i colours =
        _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14,
                         -1, -1, -1, -1);
    const __m256i collect = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    for (int k = 0; k < 4; ++k) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k * 32));
        const __m256i r = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, colours), collect);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k * 24), _mm256_castsi256_si128(r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + k * 24 + 16), _mm256_extracti128_si256(r, 1));
    }
}

// The 96 destination bytes of 32 pixels go as three groups of 32 bytes, each
// widened by the two byte unpacks: the low half holds bytes 0-7 and 16-23 of
// the group, the high half bytes 8-15 and 24-31, so that packing the two
// halves back gives the group in order. Each 128-bit lane of a half picks the
// colours and alphas of its 8 bytes from four source pixels loaded together.
struct AlphaLanes24 {
    // Per group and half: the first source pixel of each 128-bit lane, and
    // the byte shuffles of both lanes (-1 gives 0, the high byte of a lane).
    std::array<std::array<std::array<int, 2>, 2>, 3> pixel {};
    std::array<std::array<std::array<std::int8_t, 32>, 2>, 3> colours {};
    std::array<std::array<std::array<std::int8_t, 32>, 2>, 3> alphas {};
};

constexpr AlphaLanes24 makeAlphaLanes24() {
    AlphaLanes24 t;
    for (int g = 0; g < 3; ++g)
        for (int half = 0; half < 2; ++half)
            for (int lane = 0; lane < 2; ++lane) {
                const int first = 32 * g + 8 * half + 16 * lane;
                // Four pixels from this one on hold the lane's bytes and stay
                // inside the 32 (the last lane needs only pixels 29 to 31).
                const int pixel = std::min(first / 3, 28);
                t.pixel[g][half][lane] = pixel;
                for (int j = 0; j < 8; ++j) {
                    const int byte = first + j;
                    const int at = (byte / 3 - pixel) * 4;
                    t.colours[g][half][lane * 16 + 2 * j] = static_cast<std::int8_t>(at + byte % 3);
                    t.colours[g][half][lane * 16 + 2 * j + 1] = -1;
                    t.alphas[g][half][lane * 16 + 2 * j] = static_cast<std::int8_t>(at + 3);
                    t.alphas[g][half][lane * 16 + 2 * j + 1] = -1;
                }
            }
    return t;
}

constexpr AlphaLanes24 kAlphaLanes24 = makeAlphaLanes24();

// The rounding constants of mulRoundx, kept in registers across a row.
struct RoundConstants {
    __m256i bias;
    __m256i scale;
};

AVX2_FN inline RoundConstants roundConstants() { return {_mm256_set1_epi16(128), _mm256_set1_epi16(257)}; }

// Mul[a][c] in 16-bit lanes, as mulRoundx.
AVX2_FN inline __m256i mulLanes(__m256i c, __m256i a, const RoundConstants& k) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(c, a), k.bias), k.scale);
}

// One group: Mul[a][s] + Mul[255 - a][d] taken as d - Mul[a][d] + Mul[a][s]
// (the same, as a * d / 255 is never half an integer), the two products per
// byte rounded in 16-bit lanes, the sum in bytes.
template <int G>
AVX2_FN inline void alphaGroup24(std::uint8_t* d, const std::uint8_t* s, const RoundConstants& k) {
    constexpr const AlphaLanes24& t = kAlphaLanes24;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    __m256i mc[2];
    __m256i md[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i px = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + t.pixel[G][half][0] * 4))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + t.pixel[G][half][1] * 4)), 1);
        const __m256i a =
            _mm256_shuffle_epi8(px, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.alphas[G][half].data())));
        const __m256i c =
            _mm256_shuffle_epi8(px, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.colours[G][half].data())));
        mc[half] = mulLanes(c, a, k);
        md[half] = mulLanes(half == 0 ? _mm256_unpacklo_epi8(dv, zero) : _mm256_unpackhi_epi8(dv, zero), a, k);
    }
    const __m256i mcBytes = _mm256_packus_epi16(mc[0], mc[1]);
    const __m256i mdBytes = _mm256_packus_epi16(md[0], md[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_add_epi8(_mm256_sub_epi8(dv, mdBytes), mcBytes));
}

// Thirty-two pixels a step, as three groups; each group's destination bytes
// are read before its own store and after the one before.
AVX2_FN void alphaTo24AVX2(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    const RoundConstants k = roundConstants();
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const std::uint8_t* s = src32 + i * 4;
        std::uint8_t* d = dst + i * 3;
        const Span span = spanOf32(s);
        if (span == Span::Clear) continue;
        if (span == Span::Opaque) {
            opaqueTo24(d, s);
            continue;
        }
        alphaGroup24<0>(d, s, k);
        alphaGroup24<1>(d + 32, s, k);
        alphaGroup24<2>(d + 64, s, k);
    }
    if (i < count) alphaTo24AVX2x8(dst + i * 3, src32 + i * 4, count - i);
}

// Eight pixels over a 32-bit row; alpha 0 keeps the fourth byte.
AVX2_FN inline void alphaTo32x8(std::uint8_t* d, const std::uint8_t* s) {
    const __m256i alphasLow = LANES16(3, 3, 3, -1, 7, 7, 7, -1);
    const __m256i alphasHigh = LANES16(11, 11, 11, -1, 15, 15, 15, -1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i lo = blendLanesx(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero),
                                   _mm256_shuffle_epi8(sv, alphasLow));
    const __m256i hi = blendLanesx(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero),
                                   _mm256_shuffle_epi8(sv, alphasHigh));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(lo, hi));
}

AVX2_FN void alphaTo32AVX2(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    // Opaque pixels take the source's colour bytes and keep the destination's fourth.
    const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const std::uint8_t* s = src32 + i * 4;
        std::uint8_t* d = dst + i * 4;
        const Span span = spanOf32(s);
        if (span == Span::Clear) continue;
        for (int k = 0; k < 4; ++k) {
            if (span == Span::Opaque) {
                const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k * 32));
                const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + k * 32));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k * 32), _mm256_blendv_epi8(dv, sv, colourBytes));
            } else {
                alphaTo32x8(d + k * 32, s + k * 32);
            }
        }
    }
    for (; i + 8 <= count; i += 8) alphaTo32x8(dst + i * 4, src32 + i * 4);
    cleanUpperHalves();
    if (i < count) alphaTo32SSSE3(dst + i * 4, src32 + i * 4, count - i);
}

// Rule rows, eight pixels a step in the lane layout of alphaTo24AVX2: the
// eight rule bytes sit in both lanes, lane 1 reading bytes 4 to 7.
#define RULE_LANES(a0, a1, a2, a3, a4, a5, a6, a7)                                                                 \
    _mm256_setr_epi8(a0, -1, a1, -1, a2, -1, a3, -1, a4, -1, a5, -1, a6, -1, a7, -1, (a0) + 4, -1, (a1) + 4, -1,  \
                     (a2) + 4, -1, (a3) + 4, -1, (a4) + 4, -1, (a5) + 4, -1, (a6) + 4, -1, (a7) + 4, -1)

AVX2_FN void ruleFade24AVX2x8(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                              int count, int level) {
    const __m256i weightsLow = RULE_LANES(0, 0, 0, 1, 1, 1, 2, 2);
    const __m256i weightsHigh = _mm256_setr_epi8(2, -1, 3, -1, 3, -1, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, 6, -1, 7,
                                                 -1, 7, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i collect = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i zero = _mm256_setzero_si256();
    // rule + level clamped to 0..255 is one saturating add or subtract.
    const __m256i up = _mm256_set1_epi8(static_cast<char>(level > 0 ? level : 0));
    const __m256i down = _mm256_set1_epi8(static_cast<char>(level < 0 ? -level : 0));
    int i = 0;
    for (; i * 3 + 32 <= count * 3 && i + 8 <= count; i += 8) {
        const __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rule + i)));
        const __m256i t = _mm256_subs_epu8(_mm256_adds_epu8(v, up), down);
        const __m256i pa = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 3)), spread);
        const __m256i pb = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 3)), spread);
        const __m256i lo = blendLanesx(_mm256_unpacklo_epi8(pa, zero), _mm256_unpacklo_epi8(pb, zero),
                                       _mm256_shuffle_epi8(t, weightsLow));
        const __m256i hi = blendLanesx(_mm256_unpackhi_epi8(pa, zero), _mm256_unpackhi_epi8(pb, zero),
                                       _mm256_shuffle_epi8(t, weightsHigh));
        const __m256i r = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), collect);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 3), _mm256_castsi256_si128(r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i * 3 + 16), _mm256_extracti128_si256(r, 1));
    }
    cleanUpperHalves();
    if (i < count) RuleFadeRow(dst + i * 3, a + i * 3, b + i * 3, rule + i, count - i, level, 3, 3, 3);
}

// Sixteen pixels a step, as alphaTo24AVX2: three full 16-byte chunks of a,
// b and dst, each byte's weight picked from the sixteen rule bytes.
AVX2_FN void ruleFade24AVX2(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                            int count, int level) {
    const __m256i picks[3] = {LANES16X(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
                              LANES16X(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
                              LANES16X(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
    const __m128i up = _mm_set1_epi8(static_cast<char>(level > 0 ? level : 0));
    const __m128i down = _mm_set1_epi8(static_cast<char>(level < 0 ? -level : 0));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rule + i));
        const __m256i t = _mm256_broadcastsi128_si256(_mm_subs_epu8(_mm_adds_epu8(v, up), down));
        for (int c = 0; c < 3; ++c) {
            const std::size_t at = static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c) * 16;
            const __m256i r = blendLanesx(
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at))),
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at))),
                _mm256_shuffle_epi8(t, picks[c]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at),
                             _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1)));
        }
    }
    if (i < count) ruleFade24AVX2x8(dst + i * 3, a + i * 3, b + i * 3, rule + i, count - i, level);
}

AVX2_FN void ruleWipe24AVX2(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                            int count, std::uint32_t threshold, bool above) {
    // Thresholds that decide every pixel alike copy a whole row.
    const bool allA = !above && threshold > 255;
    const bool allB = above ? threshold >= 255 : threshold == 0;
    if (allA || allB) {
        std::memcpy(dst, allA ? a : b, static_cast<std::size_t>(count) * 3);
        return;
    }
    // below: v <= threshold - 1, that is min(v, threshold - 1) == v;
    // above: v >= threshold + 1, that is max(v, threshold + 1) == v.
    const __m256i edge = _mm256_set1_epi8(static_cast<char>(above ? threshold + 1 : threshold - 1));
    const __m256i perPixel = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, -1, -1, -1, -1, 4, 4, 4, 5, 5, 5, 6, 6,
                                              6, 7, 7, 7, -1, -1, -1, -1);
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i collect = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    int i = 0;
    for (; i * 3 + 32 <= count * 3 && i + 8 <= count; i += 8) {
        const __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rule + i)));
        const __m256i takeA =
            _mm256_cmpeq_epi8(above ? _mm256_max_epu8(v, edge) : _mm256_min_epu8(v, edge), v);
        const __m256i pa = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 3)), spread);
        const __m256i pb = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 3)), spread);
        const __m256i r = _mm256_permutevar8x32_epi32(
            _mm256_blendv_epi8(pb, pa, _mm256_shuffle_epi8(takeA, perPixel)), collect);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 3), _mm256_castsi256_si128(r));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i * 3 + 16), _mm256_extracti128_si256(r, 1));
    }
    cleanUpperHalves();
    if (i < count) RuleWipeRow(dst + i * 3, a + i * 3, b + i * 3, rule + i, count - i, threshold, above, 3, 3, 3);
}

#undef RULE_LANES
#undef LANES16X
#undef LANES16

AVX2_FN void halveAVX2(std::uint8_t* dst, const std::uint8_t* src, int byteCount) {
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    int i = 0;
    for (; i + 32 <= byteCount; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_and_si256(_mm256_srli_epi16(v, 1), low7));
    }
    cleanUpperHalves();
    halveSSE2(dst + i, src + i, byteCount - i);
}

#undef AVX2_FN

Kernels makeSSE2() {
    const bool ssse3 = plat::cpuFeatures().ssse3;
    return {fadeSSE2<false>,
            fadeSSE2<true>,
            checkerSSE2<false>,
            checkerSSE2<true>,
            ssse3 ? alphaTo24SSSE3 : alphaTo24Scalar,
            ssse3 ? alphaTo32SSSE3 : alphaTo32Scalar,
            halveSSE2,
            ruleFade24Scalar,
            ruleWipe24Scalar,
            ssse3 ? shuffleUnitsSSSE3 : shuffleUnitsScalar};
}

constexpr Kernels kAVX2 {fadeAVX2<false>, fadeAVX2<true>, checkerAVX2<false>, checkerAVX2<true>, alphaTo24AVX2,
                         alphaTo32AVX2,   halveAVX2,      ruleFade24AVX2,     ruleWipe24AVX2,
                         shuffleUnitsSSSE3};

#endif  // ENGINE_X86_SIMD

}  // namespace

std::vector<Level> availableLevels() {
    std::vector<Level> levels {Level::Scalar};
#if ENGINE_X86_SIMD
    if (plat::cpuFeatures().sse2) levels.push_back(Level::SSE2);
    // AVX2 processors have SSSE3, which its tails use.
    if (plat::cpuFeatures().avx2 && plat::cpuFeatures().ssse3) levels.push_back(Level::AVX2);
#endif
    return levels;
}

const Kernels& kernels(Level level) {
#if ENGINE_X86_SIMD
    static const Kernels sse2 = makeSSE2();
    if (level == Level::AVX2) return kAVX2;
    if (level == Level::SSE2) return sse2;
#else
    (void)level;
#endif
    return kScalar;
}

const Kernels& kernels() {
    static const Kernels& best = kernels(availableLevels().back());
    return best;
}

}  // namespace simd
