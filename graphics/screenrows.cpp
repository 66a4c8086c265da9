#include "graphics/screenrows.h"

#include <algorithm>
#include <array>

#include "graphics/pixelrows_simd.h"

namespace {

// A shuffled unit turns 12 bytes (four pixels) into 16; it reads 16.
constexpr int kUnitPixels = 4;
constexpr int kUnitsPerCall = 256;

// The unit tables for kUnitsPerCall units of one row: unit u starts at byte
// 12 u, and its pad bytes repeat the pixel's red byte.
struct ExpandTables {
    std::array<int, kUnitsPerCall> bases {};
    std::array<std::uint8_t, 16 * kUnitsPerCall> masks {};
    ExpandTables() {
        for (int u = 0; u < kUnitsPerCall; ++u) {
            bases[static_cast<std::size_t>(u)] = 3 * kUnitPixels * u;
            for (int b = 0; b < 16; ++b) {
                const int pixel = b / 4;
                masks[static_cast<std::size_t>(16 * u + b)] = static_cast<std::uint8_t>(3 * pixel + std::min(b % 4, 2));
            }
        }
    }
};

const ExpandTables& expandTables() {
    static const ExpandTables tables;
    return tables;
}

}  // namespace

void ExpandRow24To32(std::uint8_t* dst, const std::uint8_t* src, int count) {
    if (count <= 0) return;
    const ExpandTables& tables = expandTables();
    const simd::Kernels& k = simd::kernels();
    // Units whose 16-byte read stays inside the row's 3 x count bytes; the
    // pixels after them are copied one by one.
    int units = std::max((3 * count - 4) / (3 * kUnitPixels), 0);
    while (units > 0) {
        const int n = std::min(units, kUnitsPerCall);
        k.shuffleUnits(dst, src, tables.bases.data(), tables.masks.data(), n, 16);
        dst += 16 * n;
        src += 3 * kUnitPixels * n;
        count -= kUnitPixels * n;
        units -= n;
    }
    for (int i = 0; i < count; ++i, dst += 4, src += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[2];
    }
}
