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

void ruleWipe24Scalar(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule,
                      int count, std::uint32_t threshold, bool above) {
    RuleWipeRow(dst, a, b, rule, count, threshold, above, 3, 3, 3);
}

constexpr Kernels kScalar {fadeTableScalar, fadeMMXScalar,   checkerTableScalar, checkerMMXScalar, alphaTo24Scalar,
                           alphaTo32Scalar, halveScalar,     ruleFade24Scalar,   ruleWipe24Scalar};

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
    if (i < count) alphaTo24SSSE3(dst + i * 3, src32 + i * 4, count - i);
}

// One 16-byte chunk of a 24-bit destination row, widened to sixteen 16-bit
// lanes; the source colours and alphas of its bytes are picked into the same
// lanes from eight source pixels permuted so each 128-bit lane sees its own.
AVX2_FN inline void alphaChunk24(std::uint8_t* d, const std::uint8_t* s, __m256i perm, __m256i colours,
                                 __m256i alphas) {
    const __m256i px = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), perm);
    const __m256i r = blendLanesx(_mm256_shuffle_epi8(px, colours),
                                  _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d))),
                                  _mm256_shuffle_epi8(px, alphas));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1)));
}

// Sixteen pixels a step: the 48 destination bytes as three full chunks
// (from source pixels 0, 5 and 8 on), every lane a colour byte.
AVX2_FN void alphaTo24AVX2(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    const __m256i perm0 = _mm256_setr_epi32(0, 1, 2, 2, 2, 3, 4, 5);
    const __m256i perm1 = _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5);
    const __m256i perm2 = _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7);
    const __m256i colours0 = LANES16X(0, 1, 2, 4, 5, 6, 8, 9, 2, 4, 5, 6, 8, 9, 10, 12);
    const __m256i alphas0 = LANES16X(3, 3, 3, 7, 7, 7, 11, 11, 3, 7, 7, 7, 11, 11, 11, 15);
    const __m256i colours1 = LANES16X(1, 2, 4, 5, 6, 8, 9, 10, 0, 1, 2, 4, 5, 6, 8, 9);
    const __m256i alphas1 = LANES16X(3, 3, 7, 7, 7, 11, 11, 11, 3, 3, 3, 7, 7, 7, 11, 11);
    const __m256i colours2 = LANES16X(2, 4, 5, 6, 8, 9, 10, 12, 1, 2, 4, 5, 6, 8, 9, 10);
    const __m256i alphas2 = LANES16X(3, 7, 7, 7, 11, 11, 11, 15, 3, 3, 7, 7, 7, 11, 11, 11);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const std::uint8_t* s = src32 + i * 4;
        std::uint8_t* d = dst + i * 3;
        alphaChunk24(d, s, perm0, colours0, alphas0);
        alphaChunk24(d + 16, s + 5 * 4, perm1, colours1, alphas1);
        alphaChunk24(d + 32, s + 8 * 4, perm2, colours2, alphas2);
    }
    if (i < count) alphaTo24AVX2x8(dst + i * 3, src32 + i * 4, count - i);
}

AVX2_FN void alphaTo32AVX2(std::uint8_t* dst, const std::uint8_t* src32, int count) {
    const __m256i alphasLow = LANES16(3, 3, 3, -1, 7, 7, 7, -1);  // alpha 0 keeps the fourth byte
    const __m256i alphasHigh = LANES16(11, 11, 11, -1, 15, 15, 15, -1);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src32 + i * 4));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        const __m256i lo = blendLanesx(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero),
                                       _mm256_shuffle_epi8(s, alphasLow));
        const __m256i hi = blendLanesx(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero),
                                       _mm256_shuffle_epi8(s, alphasHigh));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_packus_epi16(lo, hi));
    }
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
            ruleWipe24Scalar};
}

constexpr Kernels kAVX2 {fadeAVX2<false>, fadeAVX2<true>, checkerAVX2<false>, checkerAVX2<true>, alphaTo24AVX2,
                         alphaTo32AVX2,   halveAVX2,      ruleFade24AVX2,     ruleWipe24AVX2};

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
