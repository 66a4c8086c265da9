#include "graphics/rowdelta.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ENGINE_X86_SIMD 1
#endif

namespace rowdelta {
namespace {

// Pixels from..width - 1 of one row, each byte summed onto the same byte of the
// pixel before (from >= 1).
template <int kBytesPerPixel>
void undoRowFrom(std::uint8_t* row, int from, int width) {
    // Plain locals, not an array: stores through the byte pointer could
    // alias an array and force every sum back to memory.
    std::uint8_t* px = row + static_cast<std::size_t>(from - 1) * kBytesPerPixel;
    unsigned s0 = px[0];
    unsigned s1 = px[1];
    unsigned s2 = kBytesPerPixel > 2 ? px[2] : 0;
    unsigned s3 = kBytesPerPixel > 3 ? px[3] : 0;
    for (int x = from; x < width; ++x) {
        px += kBytesPerPixel;
        s0 = (s0 + px[0]) & 0xFF;
        s1 = (s1 + px[1]) & 0xFF;
        px[0] = static_cast<std::uint8_t>(s0);
        px[1] = static_cast<std::uint8_t>(s1);
        if constexpr (kBytesPerPixel > 2) {
            s2 = (s2 + px[2]) & 0xFF;
            px[2] = static_cast<std::uint8_t>(s2);
        }
        if constexpr (kBytesPerPixel > 3) {
            s3 = (s3 + px[3]) & 0xFF;
            px[3] = static_cast<std::uint8_t>(s3);
        }
    }
}

template <int kBytesPerPixel>
void undoScalar(std::uint8_t* bits, int width, int firstRow, int endRow, int stride) {
    for (int y = firstRow; y < endRow; ++y) undoRowFrom<kBytesPerPixel>(bits + static_cast<std::size_t>(y) * stride, 1, width);
}

#if ENGINE_X86_SIMD

// Prefix sums inside 16-byte blocks by doubling shifts, plus the running sum of
// the block before (its last pixel, repeated); the row's last pixels, where a
// block would read past the row, go through the scalar kernel. Two blocks a
// step, the second's sums completed from the first's before the running sum
// joins both, so that the running sum waits on one add and one shuffle a step.
#define SSSE3_FN __attribute__((target("ssse3")))

SSSE3_FN void undoRow32(std::uint8_t* row, int width) {
    auto sums = [](const std::uint8_t* p) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        return _mm_add_epi8(v, _mm_slli_si128(v, 8));
    };
    __m128i carry = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        const __m128i a = sums(p);
        const __m128i b = _mm_add_epi8(sums(p + 16), _mm_shuffle_epi32(a, 0xFF));
        const __m128i bDone = _mm_add_epi8(b, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi8(a, carry));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), bDone);
        carry = _mm_shuffle_epi32(bDone, 0xFF);
    }
    for (; x + 4 <= width; x += 4) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
        const __m128i a = _mm_add_epi8(sums(p), carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
        carry = _mm_shuffle_epi32(a, 0xFF);
    }
    if (x < width) undoRowFrom<4>(row, x > 0 ? x : 1, width);
}

SSSE3_FN void undoRow24(std::uint8_t* row, int width) {
    // Four pixels (12 bytes) a block; the block's last 4 bytes are the next
    // pixels', kept out of the sums and not stored.
    const __m128i pixels = _mm_setr_epi32(-1, -1, -1, 0);
    const __m128i lastPixel = _mm_setr_epi8(9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11, -1, -1, -1, -1);
    auto sums = [&](const std::uint8_t* p) {
        __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pixels);
        v = _mm_add_epi8(v, _mm_slli_si128(v, 3));
        return _mm_add_epi8(v, _mm_slli_si128(v, 6));
    };
    auto store12 = [](std::uint8_t* p, __m128i v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
        std::memcpy(p + 8, &high, 4);
    };
    __m128i carry = _mm_setzero_si128();
    int x = 0;
    // A block reads 16 bytes from its first pixel: stay inside the row.
    for (; x + 10 <= width; x += 8) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        const __m128i a = sums(p);
        const __m128i b = _mm_add_epi8(sums(p + 12), _mm_shuffle_epi8(a, lastPixel));
        const __m128i aDone = _mm_add_epi8(a, carry);
        const __m128i bDone = _mm_add_epi8(b, carry);
        store12(p, aDone);
        store12(p + 12, bDone);
        carry = _mm_shuffle_epi8(bDone, lastPixel);
    }
    for (; x + 6 <= width; x += 4) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        const __m128i a = _mm_add_epi8(sums(p), carry);
        store12(p, a);
        carry = _mm_shuffle_epi8(a, lastPixel);
    }
    if (x < width) undoRowFrom<3>(row, x > 0 ? x : 1, width);
}

SSSE3_FN void undoRow16(std::uint8_t* row, int width) {
    const __m128i lastPixel = _mm_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
    __m128i carry = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint8_t* p = row + static_cast<std::size_t>(x) * 2;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi8(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        carry = _mm_shuffle_epi8(v, lastPixel);
    }
    if (x < width) undoRowFrom<2>(row, x > 0 ? x : 1, width);
}

// Prefix sums in 64-byte blocks by doubling shifts across the block, a byte
// permute each, plus the running sum of the block before. A block need not
// begin at a pixel: the last bytes of the block before hold one sum of every
// byte of a pixel, each bytesPerPixel bytes before a place of the same byte.
// Whole 64-byte blocks, so that no block's load overlaps the store before it;
// the row's last block is read and written under a mask, so no scalar tail.
#define AVX512VBMI_FN __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define AVX512VBMI_LAMBDA __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline))

// Byte i takes byte i - n; the bytes below n are masked off.
constexpr std::array<std::uint8_t, 64> shiftIndex(int n) {
    std::array<std::uint8_t, 64> index {};
    for (int i = 0; i < 64; ++i) index[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i - n) & 63);
    return index;
}

template <int kBytesPerPixel>
AVX512VBMI_FN void undoRowAvx512(std::uint8_t* row, int width) {
    // Byte i takes the block's last byte of its own place in a pixel.
    alignas(64) static constexpr auto kCarryIndex = [] {
        std::array<std::uint8_t, 64> index {};
        for (int i = 0; i < 64; ++i)
            index[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(64 - kBytesPerPixel + i % kBytesPerPixel);
        return index;
    }();
    alignas(64) static constexpr std::array<std::array<std::uint8_t, 64>, 5> kShifts = {
        shiftIndex(kBytesPerPixel), shiftIndex(2 * kBytesPerPixel), shiftIndex(4 * kBytesPerPixel),
        shiftIndex(8 * kBytesPerPixel), shiftIndex(16 * kBytesPerPixel)};
    const __m512i carryIndex = _mm512_load_si512(kCarryIndex.data());
    const __mmask64 all = ~__mmask64 {0};
    __m512i carry = _mm512_setzero_si512();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    const auto sums = [&](__m512i v) AVX512VBMI_LAMBDA {
        for (std::size_t step = 0; step < kShifts.size() && (kBytesPerPixel << step) < 64; ++step) {
            const __mmask64 from = all << (kBytesPerPixel << step);
            v = _mm512_add_epi8(v, _mm512_maskz_permutexvar_epi8(from, _mm512_load_si512(kShifts[step].data()), v));
        }
        v = _mm512_add_epi8(v, carry);
        // The masked form: GCC 12 warns falsely on the plain one.
        carry = _mm512_maskz_permutexvar_epi8(all, carryIndex, v);
        return v;
    };
    std::size_t at = 0;
    for (; at + 64 <= rowBytes; at += 64) _mm512_storeu_si512(row + at, sums(_mm512_loadu_si512(row + at)));
    if (at < rowBytes) {
        const __mmask64 mask = (__mmask64 {1} << (rowBytes - at)) - 1;
        _mm512_mask_storeu_epi8(row + at, mask, sums(_mm512_maskz_loadu_epi8(mask, row + at)));
    }
    _mm256_zeroupper();
}

template <void (*kRow)(std::uint8_t*, int)>
void undoVector(std::uint8_t* bits, int width, int firstRow, int endRow, int stride) {
    for (int y = firstRow; y < endRow; ++y) kRow(bits + static_cast<std::size_t>(y) * stride, width);
}

#endif

bool available(Level level) {
#if ENGINE_X86_SIMD
    const plat::CpuFeatures& cpu = plat::cpuFeatures();
    switch (level) {
    case Level::Scalar: return true;
    case Level::SSSE3: return cpu.ssse3;
    case Level::Avx512Vbmi: return cpu.avx512vbmi;
    }
    return false;
#else
    return level == Level::Scalar;
#endif
}

Level bestLevel() {
    for (const Level level : {Level::Avx512Vbmi, Level::SSSE3})
        if (available(level)) return level;
    return Level::Scalar;
}

}  // namespace

std::vector<Level> availableLevels() {
    std::vector<Level> levels;
    for (const Level level : {Level::Scalar, Level::SSSE3, Level::Avx512Vbmi})
        if (available(level)) levels.push_back(level);
    return levels;
}

void undo(Level level, std::uint8_t* bits, int width, int firstRow, int endRow, int stride, int bytesPerPixel) {
    if (width < 2 || firstRow >= endRow) return;
#if ENGINE_X86_SIMD
    if (level == Level::Avx512Vbmi && available(level)) {
        switch (bytesPerPixel) {
        case 2: return undoVector<undoRowAvx512<2>>(bits, width, firstRow, endRow, stride);
        case 3: return undoVector<undoRowAvx512<3>>(bits, width, firstRow, endRow, stride);
        case 4: return undoVector<undoRowAvx512<4>>(bits, width, firstRow, endRow, stride);
        default: return;
        }
    }
    if (level != Level::Scalar && available(Level::SSSE3)) {
        switch (bytesPerPixel) {
        case 2: return undoVector<undoRow16>(bits, width, firstRow, endRow, stride);
        case 3: return undoVector<undoRow24>(bits, width, firstRow, endRow, stride);
        case 4: return undoVector<undoRow32>(bits, width, firstRow, endRow, stride);
        default: return;
        }
    }
#endif
    switch (bytesPerPixel) {
    case 2: return undoScalar<2>(bits, width, firstRow, endRow, stride);
    case 3: return undoScalar<3>(bits, width, firstRow, endRow, stride);
    case 4: return undoScalar<4>(bits, width, firstRow, endRow, stride);
    default: return;
    }
}

void undo(std::uint8_t* bits, int width, int firstRow, int endRow, int stride, int bytesPerPixel) {
    undo(bestLevel(), bits, width, firstRow, endRow, stride, bytesPerPixel);
}

}  // namespace rowdelta
