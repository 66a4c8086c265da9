// Every vector kernel against the reference formulas, over every input pair
// (constant-level blends, per-pixel alpha) or a large random sample.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/pixelrows.h"
#include "graphics/pixelrows_simd.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each product is rounded to the nearest 255th on its own before the two are added. The weights
// add up to 255, so the sum stays within a byte: level 128 with s = o = 255 gives 128 + 127 = 255.
std::uint8_t tableFormula(int level, int s, int o) { return static_cast<std::uint8_t>((level * s + 127) / 255 + ((255 - level) * o + 127) / 255); }
// Shifting by 8 divides by 256 and drops the fraction of each product separately, so equal inputs
// come out darker. Level 128 with s = o = 255 gives 127 + 126 = 253, where the table form gives
// 255.
std::uint8_t mmxFormula(int level, int s, int o) { return static_cast<std::uint8_t>(((s * level) >> 8) + ((o * (255 - level)) >> 8)); }

// These strings become the suffix of the parameterised test names, where GoogleTest accepts
// letters, digits and underscores.
std::string name(simd::Level level) {
    switch (level) {
    case simd::Level::Scalar: return "scalar";
    case simd::Level::SSE2: return "sse2";
    case simd::Level::AVX2: return "avx2";
    }
    return "?";
}

// Takes the low eight bits of each draw. The generator is passed by reference, so successive calls
// continue one sequence, and the fixed seeds in the tests make a failing row repeat on the next
// run.
Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(RowKernels, ReferenceEdges) {
    std::uint8_t s[6] = {255, 255, 255, 0, 0, 0}, o[6] = {0, 0, 0, 255, 255, 255}, d[6] = {};
    // Level 255 gives s its full weight and o none, yet the shift by 8 still costs one step of
    // brightness.
    BlendRowMMX(s, d, o, 3, 3, 3, 255, 2);
    EXPECT_EQ(d[0], 254);  // (255 * 255) >> 8
    EXPECT_EQ(d[3], 0);
    BlendRowMMX(s, d, o, 3, 3, 3, 0, 2);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[3], 254);
    const TMulTable& mul = blendTable();
    // The caller picks the two table rows: the first weighs s, the second weighs o. Like the level
    // formulas above, the pair has to add up to 255, here 255 and 0.
    BlendRowTables(mul[255].data(), mul[0].data(), s, d, o, 3, 3, 3, 2);
    EXPECT_EQ(d[0], 255);  // the table form is exact at the ends
    EXPECT_EQ(d[3], 0);
    BlendRowTables(mul[0].data(), mul[255].data(), s, d, o, 3, 3, 3, 2);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[3], 255);
}

// The parameter is an instruction level, and k() fetches that level's set of kernel pointers, so
// one test body runs against each vector form the machine offers.
class VectorKernels : public ::testing::TestWithParam<simd::Level> {
protected:
    const simd::Kernels& k() const { return simd::kernels(GetParam()); }
};

// The first 65536 bytes hold each (s, o) pair once; byte 0x1234 pairs s = 0x34 with o = 0x12. The
// 21 bytes after them wrap round to pairs already seen and leave a remainder of 5 for 16-byte
// vectors and 21 for 32-byte ones, which reaches the tail code.
TEST_P(VectorKernels, ConstantLevelBlendsOverEveryPair) {
    // Byte i pairs s = i & 255 with o = i >> 8; the row ends off a vector boundary.
    const int bytes = 65536 + 3 * 7;
    Bytes s1(bytes), s2(bytes), dst(bytes);
    for (int i = 0; i < bytes; ++i) {
        s1[i] = static_cast<std::uint8_t>(i);
        s2[i] = static_cast<std::uint8_t>(i >> 8);
    }
    for (int level = 0; level < 256; ++level) {
        k().fadeTable(dst.data(), s1.data(), s2.data(), bytes, level);
        for (int i = 0; i < bytes; ++i)
            ASSERT_EQ(dst[i], tableFormula(level, s1[i], s2[i])) << "table level " << level << " byte " << i;
        // The same buffer is overwritten, so the table results must be checked before this call.
        k().fadeMMX(dst.data(), s1.data(), s2.data(), bytes, level);
        for (int i = 0; i < bytes; ++i)
            ASSERT_EQ(dst[i], mmxFormula(level, s1[i], s2[i])) << "mmx level " << level << " byte " << i;
    }
}

// Pixels whose index has the parity of phase are blended and the others keep what the target held.
// A single pixel with phase 1 therefore writes nothing at all.
TEST_P(VectorKernels, CheckerboardWritesOnlyItsPixels) {
    std::mt19937 rng(7);
    const auto& scalar = simd::kernels(simd::Level::Scalar);
    for (int pixels : {1, 2, 3, 5, 16, 31, 32, 33, 64, 97, 800}) {
        for (int phase : {0, 1}) {
            for (bool mmx : {false, true}) {
                const std::size_t n = static_cast<std::size_t>(pixels) * 3;
                // The target has 8 random bytes beyond the row. They take part in the whole-buffer
                // comparison, so a store past the last pixel shows up as a difference.
                const Bytes s1 = randomBytes(rng, n), s2 = randomBytes(rng, n), start = randomBytes(rng, n + 8);
                const int level = static_cast<int>(rng() % 256);
                Bytes got = start, want = start;
                (mmx ? k().checkerMMX : k().checkerTable)(got.data(), s1.data(), s2.data(), pixels, level, phase);
                (mmx ? scalar.checkerMMX : scalar.checkerTable)(want.data(), s1.data(), s2.data(), pixels, level,
                                                                phase);
                ASSERT_EQ(got, want) << pixels << " pixels, phase " << phase << ", mmx " << mmx;
                // Agreement with the scalar kernel would not reveal a mistake both share, so
                // skipped pixels are also compared with the starting bytes. With phase 0, bytes 3
                // to 5 are pixel 1 and must be unchanged.
                for (std::size_t b = 0; b < n; ++b) {
                    const bool written = (b / 3) % 2 == static_cast<std::size_t>(phase);
                    if (!written) {
                        ASSERT_EQ(got[b], start[b]);
                    }
                }
            }
        }
    }
}

TEST_P(VectorKernels, AlphaRowsOverEveryTriple) {
    const TMulTable& mul = blendTable();
    // Pixel p carries colour bytes s = p & 255 and d = p >> 8 for every pair, at each alpha.
    const int count = 65536 + 5;
    Bytes src(static_cast<std::size_t>(count) * 4);
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int p = 0; p < count; ++p) {
            const auto s = static_cast<std::uint8_t>(p);
            src[p * 4] = src[p * 4 + 1] = src[p * 4 + 2] = s;
            src[p * 4 + 3] = static_cast<std::uint8_t>(alpha);
        }
        Bytes d24(static_cast<std::size_t>(count) * 3 + 16), d32(static_cast<std::size_t>(count) * 4 + 16);
        for (int p = 0; p < count; ++p) {
            // The three channels get different target values, so a kernel that mixed up channels
            // would be caught. Pixel 0x1234 has source bytes 0x34 over 0x12, 0x13 and 0x14; the
            // cast wraps past 255, so each channel still meets all pairs.
            for (int c = 0; c < 3; ++c) d24[p * 3 + c] = d32[p * 4 + c] = static_cast<std::uint8_t>((p >> 8) + c);
            d32[p * 4 + 3] = 0x5A;
        }
        // Sixteen guard bytes follow each row. They are copied into the expected rows as well, so
        // a vector store that runs over the end fails the comparison.
        std::fill(d24.end() - 16, d24.end(), 0xEE);
        std::fill(d32.end() - 16, d32.end(), 0xEE);
        Bytes want24 = d24, want32 = d32;
        // The fourth argument selects the target's pixel size: 0 for three bytes, 1 for four.
        BlendRowAlpha(want24.data(), src.data(), count, 0, mul);
        BlendRowAlpha(want32.data(), src.data(), count, 1, mul);
        k().alphaTo24(d24.data(), src.data(), count);
        k().alphaTo32(d32.data(), src.data(), count);
        ASSERT_EQ(d24, want24) << "alpha " << alpha;
        ASSERT_EQ(d32, want32) << "alpha " << alpha;
    }
    // The reference itself at the edges.
    std::uint8_t px[4] = {200, 100, 50, 255}, d[3] = {1, 2, 3};
    BlendRowAlpha(d, px, 1, 0, mul);
    EXPECT_EQ(d[0], 200);
    EXPECT_EQ(d[2], 50);
}

// Sprites hold long runs of clear and opaque pixels, which the kernels may
// take whole: runs of alpha 0, 255 and anything else at every length and
// offset, and runs spoilt by one pixel of another alpha, against the reference.
TEST_P(VectorKernels, AlphaRowsWithClearAndOpaqueRuns) {
    std::mt19937 rng(23);
    const int count = 4000;
    for (int round = 0; round < 40; ++round) {
        Bytes src = randomBytes(rng, static_cast<std::size_t>(count) * 4);
        for (int p = 0; p < count;) {
            // Runs last 1 to 80 pixels, so they start and end at varying places within a vector
            // block.
            const int run = 1 + static_cast<int>(rng() % 80);
            const int kind = static_cast<int>(rng() % 3);
            for (int q = p; q < std::min(count, p + run); ++q)
                src[q * 4 + 3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<std::uint8_t>(rng());
            // About one run in four gets a stray alpha, which a test for a uniform block must
            // notice. The last run may reach past the row, so the index wraps: p = 3990 plus 20
            // lands on pixel 10.
            if (rng() % 4 == 0) src[(p + rng() % run) % count * 4 + 3] = static_cast<std::uint8_t>(rng());
            p += run;
        }
        const Bytes base24 = randomBytes(rng, static_cast<std::size_t>(count) * 3 + 16);
        const Bytes base32 = randomBytes(rng, static_cast<std::size_t>(count) * 4 + 16);
        // Starting later in the source moves the runs against the kernel's blocks while the target
        // stays put. The count shrinks by the same offset, which keeps reads inside src.
        for (const int offset : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", from pixel " << offset);
            const std::uint8_t* from = src.data() + offset * 4;
            Bytes got24 = base24, want24 = base24, got32 = base32, want32 = base32;
            k().alphaTo24(got24.data(), from, count - offset);
            BlendRowAlpha(want24.data(), from, count - offset, 0, blendTable());
            k().alphaTo32(got32.data(), from, count - offset);
            BlendRowAlpha(want32.data(), from, count - offset, 1, blendTable());
            ASSERT_EQ(got24, want24);
            ASSERT_EQ(got32, want32);
        }
    }
}

TEST_P(VectorKernels, ShortRowsAndTails) {
    std::mt19937 rng(11);
    const auto& scalar = simd::kernels(simd::Level::Scalar);
    // Lengths from 1 to 70 pixels cover rows shorter than one vector as well as many different
    // remainders after whole vectors.
    for (int count = 1; count <= 70; ++count) {
        const Bytes src32 = randomBytes(rng, static_cast<std::size_t>(count) * 4);
        const Bytes base24 = randomBytes(rng, static_cast<std::size_t>(count) * 3 + 4);
        Bytes got = base24, want = base24;
        k().alphaTo24(got.data(), src32.data(), count);
        scalar.alphaTo24(want.data(), src32.data(), count);
        ASSERT_EQ(got, want) << count;
        const Bytes a = randomBytes(rng, static_cast<std::size_t>(count) * 3);
        const Bytes b = randomBytes(rng, static_cast<std::size_t>(count) * 3);
        Bytes h1(a.size() + 4, 0xEE), h2(a.size() + 4, 0xEE);
        // Halving and fading treat a row as plain bytes and take a byte count, three times the
        // pixel count that alphaTo24 takes.
        k().halve(h1.data(), a.data(), static_cast<int>(a.size()));
        scalar.halve(h2.data(), a.data(), static_cast<int>(a.size()));
        ASSERT_EQ(h1, h2);
        Bytes f1(a.size() + 4, 0xEE), f2(a.size() + 4, 0xEE);
        const int level = static_cast<int>(rng() % 256);
        k().fadeMMX(f1.data(), a.data(), b.data(), static_cast<int>(a.size()), level);
        scalar.fadeMMX(f2.data(), a.data(), b.data(), static_cast<int>(a.size()), level);
        ASSERT_EQ(f1, f2);
    }
}

TEST_P(VectorKernels, RuleRowsAtEveryLevelAndThreshold) {
    std::mt19937 rng(5);
    for (int count : {1, 7, 8, 9, 11, 13, 33, 800}) {
        const std::size_t n = static_cast<std::size_t>(count) * 3;
        const Bytes a = randomBytes(rng, n), b = randomBytes(rng, n), rule = randomBytes(rng, count);
        // The level is signed, and all 511 values are tried, both ends included.
        for (int level = -255; level <= 255; ++level) {
            Bytes got(n + 4, 0xEE), want(n + 4, 0xEE);
            k().ruleFade24(got.data(), a.data(), b.data(), rule.data(), count, level);
            RuleFadeRow(want.data(), a.data(), b.data(), rule.data(), count, level, 3, 3, 3);
            ASSERT_EQ(got, want) << count << " pixels, level " << level;
        }
        // The limit is an unsigned 32-bit value, so -1 becomes 4294967295. That, 256 and 1000 lie
        // above any rule byte, and a kernel that cut the limit to a byte would turn 256 into 0 and
        // choose the wrong side.
        for (std::int64_t threshold : {-1LL, 0LL, 1LL, 2LL, 100LL, 254LL, 255LL, 256LL, 1000LL}) {
            for (bool above : {false, true}) {
                Bytes got(n + 4, 0xEE), want(n + 4, 0xEE);
                const auto limit = static_cast<std::uint32_t>(threshold);
                k().ruleWipe24(got.data(), a.data(), b.data(), rule.data(), count, limit, above);
                RuleWipeRow(want.data(), a.data(), b.data(), rule.data(), count, limit, above, 3, 3, 3);
                ASSERT_EQ(got, want) << count << " pixels, threshold " << threshold << ", above " << above;
            }
        }
    }
}

// Output byte b of unit u is in[bases[u] + masks[16u + b]]. The largest base, 256, plus the
// largest mask, 15, is 271, the last byte of the input.
TEST_P(VectorKernels, ShuffledUnitsTakeTheirWindowsBytes) {
    std::mt19937 rng(11);
    const Bytes in = randomBytes(rng, 256 + 16);
    // Masks stay 16 apart for both steps. At step 12 a 16-byte store covers the next unit's first
    // 4 bytes, which that unit must then overwrite.
    for (const int step : {12, 16}) {
        const int units = 37;
        std::vector<int> bases(units);
        Bytes masks(16 * units);
        for (auto& b : bases) b = static_cast<int>(rng() % 257);
        for (auto& m : masks) m = static_cast<std::uint8_t>(rng() % 16);
        // The vector forms store 16 bytes a unit: room for the last one's spill.
        Bytes out(static_cast<std::size_t>(units * step + 16), 0xEE);
        k().shuffleUnits(out.data(), in.data(), bases.data(), masks.data(), units, step);
        for (int u = 0; u < units; ++u)
            for (int b = 0; b < step; ++b)
                ASSERT_EQ(out[static_cast<std::size_t>(u * step + b)],
                          in[static_cast<std::size_t>(bases[u] + masks[static_cast<std::size_t>(16 * u + b)])])
                    << "step " << step << " unit " << u << " byte " << b;
    }
}

// Scalar is left out because it is what the others are measured against. A list without entries
// would leave the suite with no tests to run, hence the fallback.
std::vector<simd::Level> vectorLevels() {
    std::vector<simd::Level> levels;
    for (simd::Level l : simd::availableLevels())
        if (l != simd::Level::Scalar) levels.push_back(l);
    if (levels.empty()) levels.push_back(simd::Level::Scalar);  // still checks the reference
    return levels;
}

INSTANTIATE_TEST_SUITE_P(Levels, VectorKernels, ::testing::ValuesIn(vectorLevels()),
                         [](const auto& info) { return name(info.param); });

}  // namespace
