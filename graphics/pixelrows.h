// Row kernels: the per-pixel work of the blits and effects, over raw rows
// with no clipping. Counts are at least 1 (2 for BlendRowMMX). These are the
// reference forms; pixelrows_simd.h holds the vector forms of the kernels that
// run over whole screens, which give the same bytes.
#pragma once

#include <array>
#include <cstdint>

// Mul[i][j] = (i * j + 127) / 255: the product of two 8-bit values rounded to
// 8 bits. Every blend computes a * c + (255 - a) * d as Mul[a][c] + Mul[255 - a][d].
using TMulTable = std::array<std::array<std::uint8_t, 256>, 256>;
const TMulTable& blendTable();

// Copies byteCount bytes.
void CopyRow(std::uint8_t* dst, const std::uint8_t* src, int byteCount);
// Copies pixels between 3- and 4-byte layouts: 4 to 3 drops the fourth byte,
// 3 to 4 keeps the destination's, 4 to 4 copies all four.
void ConvertRow(std::uint8_t* dst, const std::uint8_t* src, int pixelCount, int dstBpp, int srcBpp);
// dst[k] = rowA[src1[k]] + rowB[src2[k]] for the three colour bytes of each
// pixel; rowA and rowB are rows of the blend table, normally Mul[a] and Mul[255 - a].
void BlendRowTables(const std::uint8_t* rowA, const std::uint8_t* rowB, const std::uint8_t* src1, std::uint8_t* dst,
                    const std::uint8_t* src2, int step1, int stepDst, int step2, int count);
// The processor-vector form of the constant-alpha blend, whose result differs:
// ((s1 * alpha) >> 8) + ((s2 * (255 - alpha)) >> 8), each product shifted alone.
void BlendRowMMX(const std::uint8_t* src1, std::uint8_t* dst, const std::uint8_t* src2, int step1, int stepDst,
                 int step2, int alpha, int count);
// Blends a 32-bit row by its own alpha into a row of 3 + dstExtra bytes per
// pixel; alpha 0 leaves the destination pixel alone, its fourth byte always.
void BlendRowAlpha(std::uint8_t* dst, const std::uint8_t* src32, int count, int dstExtra, const TMulTable& table);
// Halves the three colour bytes of each pixel (c >> 1).
void HalveRow(std::uint8_t* dst, const std::uint8_t* src, int count, int dstBpp, int srcBpp);

// Rule-steered rows: rule holds one byte per pixel.
// Fade: t = clamp(rule + level, 0, 255), each colour byte Mul[t][a] + Mul[255 - t][b].
void RuleFadeRow(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule, int count,
                 int level, int dstBpp, int aBpp, int bBpp);
// Wipe: a's colour bytes where rule < threshold (above: rule > threshold), else b's.
void RuleWipeRow(std::uint8_t* dst, const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* rule, int count,
                 std::uint32_t threshold, bool above, int dstBpp, int aBpp, int bBpp);
