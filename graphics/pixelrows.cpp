/*
 * Portable per-pixel loops that copy, convert, blend, halve and wipe single rows of pixels held as
 * raw bytes. Callers pass pointers and the byte step between pixels, and the loops check no
 * bounds. The rounded blends share one lazily built product table: the rule fade fetches it
 * itself, while the other table blends take it, or two of its rows, as arguments.
 */
#include "graphics/pixelrows.h"

#include <algorithm>
#include <cstring>

const TMulTable& blendTable() {
    static const TMulTable table = [] {
        TMulTable t {};
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j) t[i][j] = static_cast<std::uint8_t>((i * j + 127) / 255);
        return t;
    }();
    return table;
}

void CopyRow(std::uint8_t* dst, const std::uint8_t* src, int byteCount) {
    std::memcpy(dst, src, static_cast<std::size_t>(byteCount));
}

void ConvertRow(std::uint8_t* dst, const std::uint8_t* src, int pixelCount, int dstBpp, int srcBpp) {
    if (dstBpp == srcBpp) {
        std::memcpy(dst, src, static_cast<std::size_t>(pixelCount) * static_cast<std::size_t>(dstBpp));
        return;
    }
    for (int i = 0; i < pixelCount; ++i) {
        std::memcpy(dst, src, 3);
        dst += dstBpp;
        src += srcBpp;
    }
}

void BlendRowTables(const std::uint8_t* rowA, const std::uint8_t* rowB, const std::uint8_t* src1, std::uint8_t* dst,
                    const std::uint8_t* src2, int step1, int stepDst, int step2, int count) {
    for (int i = 0; i < count; ++i) {
        // The cast wraps sums over 255, so the two rows' weights must not add up to more than 255.
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>(rowA[src1[k]] + rowB[src2[k]]);
        src1 += step1;
        dst += stepDst;
        src2 += step2;
    }
}

void BlendRowMMX(const std::uint8_t* src1, std::uint8_t* dst, const std::uint8_t* src2, int step1, int stepDst,
                 int step2, int alpha, int count) {
    const int a = alpha & 0xFF;
    const int b = 255 - a;
    for (int i = 0; i < count; ++i) {
        // Shifting each product alone loses brightness: at alpha 255 a source byte of 255 becomes
        // 65025 >> 8 = 254.
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>(((src1[k] * a) >> 8) + ((src2[k] * b) >> 8));
        src1 += step1;
        dst += stepDst;
        src2 += step2;
    }
}

void BlendRowAlpha(std::uint8_t* dst, const std::uint8_t* src32, int count, int dstExtra, const TMulTable& table) {
    const int stepDst = 3 + dstExtra;
    for (int i = 0; i < count; ++i) {
        const int a = src32[3];
        // Skipping changes no result, since Mul[0][c] + Mul[255][d] is d.
        if (a != 0) {
            const auto& mulA = table[a];
            const auto& mulB = table[255 - a];
            for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>(mulA[src32[k]] + mulB[dst[k]]);
        }
        src32 += 4;
        dst += stepDst;
    }
}

void HalveRow(std::uint8_t* dst, const std::uint8_t* src, int count, int dstBpp, int srcBpp) {
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>(src[k] >> 1);
        dst += dstBpp;
        src += srcBpp;
    }
}

void RuleFadeRow(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule, int count,
                 int level, int dstBpp, int aBpp, int bBpp) {
    const TMulTable& mul = blendTable();
    for (int i = 0; i < count; ++i, dst += dstBpp, a += aBpp, b += bBpp) {
        // With level -255 every pixel takes b, with 255 every pixel takes a.
        const int t = std::clamp(rule[i] + level, 0, 255);
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>(mul[t][a[k]] + mul[255 - t][b[k]]);
    }
}

void RuleWipeRow(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule, int count,
                 std::uint32_t threshold, bool above, int dstBpp, int aBpp, int bBpp) {
    for (int i = 0; i < count; ++i, dst += dstBpp, a += aBpp, b += bBpp) {
        const std::uint32_t v = rule[i];
        // A rule byte equal to the threshold picks b in both directions.
        std::memcpy(dst, (above ? v > threshold : v < threshold) ? a : b, 3);
    }
}
