#include "graphics/glyphblend.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLYPHBLEND_X86 1
#endif

namespace glyphblend {

namespace {

void blendRow24(std::uint8_t* dst, const std::uint8_t* levels, int count, const std::uint8_t* colour,
                const std::uint8_t* edge, const TMulTable& mul) {
    for (int i = 0; i < count; ++i, dst += 3) {
        const int level = std::min<int>(levels[i], 63);
        if (level <= 1) {
            if (level == 1 && edge) {
                dst[0] = edge[0];
                dst[1] = edge[1];
                dst[2] = edge[2];
            }
            continue;
        }
        const int a = level * 4;
        const auto& mine = mul[static_cast<std::size_t>(a)];
        const auto& theirs = mul[static_cast<std::size_t>(255 - a)];
        dst[0] = static_cast<std::uint8_t>(mine[colour[0]] + theirs[dst[0]]);
        dst[1] = static_cast<std::uint8_t>(mine[colour[1]] + theirs[dst[1]]);
        dst[2] = static_cast<std::uint8_t>(mine[colour[2]] + theirs[dst[2]]);
    }
}

}  // namespace

void BlendMap24Scalar(const MapBlend& job, const TMulTable& mul) {
    for (int r = 0; r < job.h; ++r)
        blendRow24(job.dst + r * job.dstStep, job.map + static_cast<std::ptrdiff_t>(r) * job.pitch, job.w, job.colour,
                   job.edge, mul);
}

#if GLYPHBLEND_X86
namespace {

#define SSSE3_FN __attribute__((target("ssse3")))

// (i x j + 127) / 255 for 16-bit lanes, exact for products up to 255 x 255:
// t / 255 = (t + 1 + (t >> 8)) >> 8 for every t up to 65152.
SSSE3_FN inline __m128i mulDiv255(__m128i i, __m128i j) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(i, j), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
}

// Mul[a][c] + Mul[255 - a][d] over 16 bytes.
SSSE3_FN inline __m128i blend16(__m128i a, __m128i c, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i aLo = _mm_unpacklo_epi8(a, zero);
    const __m128i aHi = _mm_unpackhi_epi8(a, zero);
    const __m128i lo = _mm_add_epi16(mulDiv255(aLo, _mm_unpacklo_epi8(c, zero)),
                                     mulDiv255(_mm_sub_epi16(k255, aLo), _mm_unpacklo_epi8(d, zero)));
    const __m128i hi = _mm_add_epi16(mulDiv255(aHi, _mm_unpackhi_epi8(c, zero)),
                                     mulDiv255(_mm_sub_epi16(k255, aHi), _mm_unpackhi_epi8(d, zero)));
    return _mm_packus_epi16(lo, hi);
}

// The vectors one blend uses over and over: per-byte colour and edge colour
// of the three 16-byte thirds of sixteen pixels, and the shuffles that spread
// sixteen levels over those thirds.
struct GroupConstants {
    __m128i spread[3];
    __m128i colours[3];
    __m128i edges[3];
    bool edged;
};

// Sixteen pixels (48 bytes) from sixteen levels; lanes outside keep are left alone.
SSSE3_FN __attribute__((always_inline)) inline void blendGroup(const GroupConstants& g, std::uint8_t* dst,
                                                              const std::uint8_t* levels, __m128i keep) {
    const __m128i one = _mm_set1_epi8(1);
    const __m128i lv = _mm_and_si128(
        _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)), _mm_set1_epi8(63)), keep);
    const __m128i covered = _mm_cmpgt_epi8(lv, one);
    const __m128i ring = g.edged ? _mm_cmpeq_epi8(lv, one) : _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_or_si128(covered, ring)) == 0) return;
    // Levels are at most 63, so four times a level stays inside its byte.
    const __m128i alpha = _mm_and_si128(_mm_slli_epi16(lv, 2), covered);
    for (int k = 0; k < 3; ++k) {
        auto* p = reinterpret_cast<__m128i*>(dst + 16 * k);
        __m128i out = blend16(_mm_shuffle_epi8(alpha, g.spread[k]), g.colours[k], _mm_loadu_si128(p));
        if (g.edged) {
            const __m128i r = _mm_shuffle_epi8(ring, g.spread[k]);
            out = _mm_or_si128(_mm_and_si128(r, g.edges[k]), _mm_andnot_si128(r, out));
        }
        _mm_storeu_si128(p, out);
    }
}

// Whole groups of sixteen pixels go the vector way, the rest of a row the
// scalar one, so nothing is read or written past the row.
SSSE3_FN void blendMap24SSSE3(const MapBlend& job, const TMulTable& mul) {
    if (job.w < 16) {
        BlendMap24Scalar(job, mul);
        return;
    }
    GroupConstants g;
    g.spread[0] = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    g.spread[1] = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    g.spread[2] = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    alignas(16) std::uint8_t colourBytes[48];
    alignas(16) std::uint8_t edgeBytes[48] = {};
    for (int k = 0; k < 48; ++k) {
        colourBytes[k] = job.colour[k % 3];
        if (job.edge) edgeBytes[k] = job.edge[k % 3];
    }
    for (int k = 0; k < 3; ++k) {
        g.colours[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(colourBytes + 16 * k));
        g.edges[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(edgeBytes + 16 * k));
    }
    g.edged = job.edge != nullptr;
    const __m128i all = _mm_set1_epi8(-1);
    const int whole = job.w / 16 * 16;
    for (int r = 0; r < job.h; ++r) {
        std::uint8_t* dst = job.dst + r * job.dstStep;
        const std::uint8_t* levels = job.map + static_cast<std::ptrdiff_t>(r) * job.pitch;
        for (int i = 0; i < whole; i += 16) blendGroup(g, dst + 3 * i, levels + i, all);
        if (whole < job.w) blendRow24(dst + 3 * whole, levels + whole, job.w - whole, job.colour, job.edge, mul);
    }
}

#define AVX2_FN __attribute__((target("avx2")))

// Mul[a][c] + Mul[255 - a][d] over sixteen 16-bit lanes.
AVX2_FN inline __m256i blend16x16(__m256i a, __m256i c, __m256i d) {
    const __m256i k127 = _mm256_set1_epi16(127);
    const __m256i k8081 = _mm256_set1_epi16(static_cast<short>(0x8081));
    // t / 255 = (t x 0x8081) >> 23 for every 16-bit t.
    const __m256i mine = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, c), k127), k8081), 7);
    const __m256i theirs = _mm256_srli_epi16(
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), a), d), k127),
                           k8081),
        7);
    return _mm256_add_epi16(mine, theirs);
}

// The five passes over sixteen pixels (48 bytes at dst). levels points at the
// padded level copy, at the group's first pixel; rowStep is its pitch.
struct OutlinedConstants {
    __m128i spread[3];
    __m256i outline[3];
    __m256i colour[3];
    __m128i edges[3];
    bool edged;
};

AVX2_FN inline __m128i loadLevels(const std::uint8_t* p) {
    return _mm_min_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(63));
}

// Up to 16 bytes at p into a vector, the rest zero; and back.
AVX2_FN inline __m128i loadBytes(const std::uint8_t* p, int bytes) {
    if (bytes == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (bytes == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    alignas(16) std::uint8_t part[16] = {};
    std::memcpy(part, p, static_cast<std::size_t>(bytes));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(part));
}

AVX2_FN inline void storeBytes(std::uint8_t* p, __m128i v, int bytes) {
    if (bytes == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    } else if (bytes == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    } else {
        alignas(16) std::uint8_t part[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), v);
        std::memcpy(p, part, static_cast<std::size_t>(bytes));
    }
}

// Shuffles that slide bytes by n (1..15) lanes: 16 from kSlide + m give lane
// i the source lane i + m - 16, or zero outside 0..15.
alignas(16) constexpr std::uint8_t kSlide[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

AVX2_FN inline __m128i slide(__m128i v, int m) {
    return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSlide + m)));
}

// The last n (1..15) bytes of a group that has 16 bytes of its own before
// them: one 16-byte load ending with them, slid down; and one store ending
// with them, the 16 - n bytes before them being before's last.
AVX2_FN inline __m128i loadAfter(const std::uint8_t* p, int n) {
    return slide(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), 32 - n);
}

AVX2_FN inline void storeAfter(std::uint8_t* p, __m128i before, __m128i v, int n) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), _mm_or_si128(slide(before, 16 + n), slide(v, n)));
}

// Only the first bytes (1..48) of the 48 are read and drawn, in kThirds
// vectors of 16 (the last one partly); lanes past them must read empty levels
// in every pass. The thirds are a constant so that the pixels stay in
// registers through the five passes.
template <int kThirds>
AVX2_FN inline void blendOutlinedGroup(const OutlinedConstants& g, std::uint8_t* dst, const std::uint8_t* levels,
                                       std::ptrdiff_t rowStep, int bytes) {
    const __m128i one = _mm_set1_epi8(1);
    // Right, below, left, above: the map pixel that lands here in each pass.
    const __m128i passes[5] = {loadLevels(levels - 1), loadLevels(levels - rowStep), loadLevels(levels + 1),
                               loadLevels(levels + rowStep), loadLevels(levels)};
    const __m128i ring = g.edged ? _mm_cmpeq_epi8(passes[4], one) : _mm_setzero_si128();
    __m128i any = ring;
    for (const __m128i& lv : passes) any = _mm_or_si128(any, _mm_cmpgt_epi8(lv, one));
    if (_mm_movemask_epi8(any) == 0) return;
    __m256i d[kThirds];
#pragma GCC unroll 3
    for (int k = 0; k < kThirds; ++k) {
        const int n = std::min(bytes - 16 * k, 16);
        const __m128i v = n == 16 || k == 0 ? loadBytes(dst + 16 * k, n) : loadAfter(dst + 16 * k, n);
        d[k] = _mm256_cvtepu8_epi16(v);
    }
#pragma GCC unroll 5
    for (int p = 0; p < 5; ++p) {
        const __m128i covered = _mm_cmpgt_epi8(passes[p], one);
        if (_mm_movemask_epi8(covered) == 0) continue;
        // Levels are at most 63, so four times a level stays inside its byte;
        // a lane left at alpha 0 gives its pixel back unchanged.
        const __m128i alpha = _mm_and_si128(_mm_slli_epi16(passes[p], 2), covered);
        const __m256i* colour = p < 4 ? g.outline : g.colour;
#pragma GCC unroll 3
        for (int k = 0; k < kThirds; ++k)
            d[k] = blend16x16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(alpha, g.spread[k])), colour[k], d[k]);
    }
    __m128i out[kThirds];
#pragma GCC unroll 3
    for (int k = 0; k < kThirds; ++k) {
        out[k] = _mm_packus_epi16(_mm256_castsi256_si128(d[k]), _mm256_extracti128_si256(d[k], 1));
        if (g.edged) {
            const __m128i r = _mm_shuffle_epi8(ring, g.spread[k]);
            out[k] = _mm_or_si128(_mm_and_si128(r, g.edges[k]), _mm_andnot_si128(r, out[k]));
        }
        const int n = std::min(bytes - 16 * k, 16);
        if (n == 16 || k == 0)
            storeBytes(dst + 16 * k, out[k], n);
        else
            storeAfter(dst + 16 * k, out[k - 1], out[k], n);
    }
}

// The last group of a row, of fewer than 48 bytes.
AVX2_FN inline void blendOutlinedTail(const OutlinedConstants& g, std::uint8_t* dst, const std::uint8_t* levels,
                                      std::ptrdiff_t rowStep, int bytes) {
    if (bytes > 32)
        blendOutlinedGroup<3>(g, dst, levels, rowStep, bytes);
    else if (bytes > 16)
        blendOutlinedGroup<2>(g, dst, levels, rowStep, bytes);
    else
        blendOutlinedGroup<1>(g, dst, levels, rowStep, bytes);
}

AVX2_FN void blendOutlined24AVX2(const OutlinedBlend& job, std::vector<std::uint8_t>& scratch) {
    const MapBlend& f = job.face;
    if (f.w <= 0 || f.h <= 0) return;
    // The levels with two empty rows and columns around them and room for a
    // whole group past the right end, so every load stays inside.
    constexpr int kBorder = 2;
    const int padPitch = (f.w + 2 * kBorder + 16 + 15) & ~15;
    const int padRows = f.h + 2 * kBorder;
    scratch.assign(static_cast<std::size_t>(padPitch) * static_cast<std::size_t>(padRows), 0);
    for (int r = 0; r < f.h; ++r)
        std::memcpy(scratch.data() + static_cast<std::size_t>((r + kBorder) * padPitch + kBorder),
                    f.map + static_cast<std::ptrdiff_t>(r) * f.pitch, static_cast<std::size_t>(f.w));

    OutlinedConstants g;
    g.spread[0] = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    g.spread[1] = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    g.spread[2] = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    alignas(16) std::uint8_t outlineBytes[48];
    alignas(16) std::uint8_t colourBytes[48];
    alignas(16) std::uint8_t edgeBytes[48] = {};
    for (int k = 0; k < 48; ++k) {
        outlineBytes[k] = job.outline[k % 3];
        colourBytes[k] = f.colour[k % 3];
        if (f.edge) edgeBytes[k] = f.edge[k % 3];
    }
    for (int k = 0; k < 3; ++k) {
        g.outline[k] = _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(outlineBytes + 16 * k)));
        g.colour[k] = _mm256_cvtepu8_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(colourBytes + 16 * k)));
        g.edges[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(edgeBytes + 16 * k));
    }
    g.edged = f.edge != nullptr;

    // The area drawn: the map and one pixel around it.
    const int width = f.w + 2;
    const int whole = width / 16 * 16;
    for (int v = -1; v <= f.h; ++v) {
        std::uint8_t* dst = f.dst + static_cast<std::ptrdiff_t>(v) * f.dstStep - 3;
        const std::uint8_t* levels = scratch.data() + static_cast<std::size_t>((v + kBorder) * padPitch + kBorder - 1);
        for (int i = 0; i < whole; i += 16) blendOutlinedGroup<3>(g, dst + 3 * i, levels + i, padPitch, 48);
        // The rest of the row reads and writes only its own bytes; its lanes
        // past the row read empty levels in every pass.
        if (whole < width) blendOutlinedTail(g, dst + 3 * whole, levels + whole, padPitch, 3 * (width - whole));
    }
}

}  // namespace
#endif

OutlinedKernel BlendOutlined24Vector() {
#if GLYPHBLEND_X86
    if (plat::cpuFeatures().avx2) return blendOutlined24AVX2;
#endif
    return nullptr;
}

Kernel BlendMap24Vector() {
#if GLYPHBLEND_X86
    if (plat::cpuFeatures().ssse3) return blendMap24SSSE3;
#endif
    return nullptr;
}

Kernel BlendMap24() {
    static const Kernel best = [] {
        const Kernel vector = BlendMap24Vector();
        return vector ? vector : BlendMap24Scalar;
    }();
    return best;
}

}  // namespace glyphblend
