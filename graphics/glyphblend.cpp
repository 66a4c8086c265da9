#include "graphics/glyphblend.h"

#include <algorithm>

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

}  // namespace
#endif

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
