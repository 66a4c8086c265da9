/*
 * Produces TX04 streams, either code by code through Tx04Writer or from plain bytes through
 * encodeTX04. Each writer method checks its arguments, then appends one code and its operands to
 * the shared byte buffer, so the order of calls is the order of the stream. encodeTX04 walks the
 * input once, compares earlier bytes with those at the current position and issues the copy that
 * gains most, gathering bytes without a useful copy into literal runs. The writer does not track
 * how many bytes its codes produce, so a caller that uses it directly must see to that.
 */
#include "tools/tx04writer.h"

#include <algorithm>
#include <stdexcept>

namespace tools {
namespace {

// Throws std::invalid_argument. The methods call it before they append anything, so a rejected
// call leaves the stream as it was.
void require(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(what);
}

}  // namespace

Tx04Writer::Tx04Writer(std::int16_t width, std::int16_t height, std::uint8_t first0, std::uint8_t first1) {
    bytes_ = {'T', 'X', '0', '4'};
    for (const std::int16_t v : {width, height}) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        // Low byte first: 640 is 0x0280 and is stored as 80 02. With the signature and the two
        // first bytes the header takes 10 bytes.
        bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    bytes_.push_back(first0);
    bytes_.push_back(first1);
}

void Tx04Writer::literal(std::span<const std::uint8_t> bytes) {
    require(!bytes.empty() && bytes.size() <= 32, "literal runs hold 1 to 32 bytes");
    // The low five bits hold the length less one, so 3 bytes are written as 0xE2 followed by the
    // bytes. An empty run has no code and is refused.
    bytes_.push_back(static_cast<std::uint8_t>(0xE0 | (bytes.size() - 1)));
    raw(bytes);
}

void Tx04Writer::farCopy(int distance, int count, std::uint8_t middle) {
    require(distance >= 1 && distance <= 32 && count >= 0 && count <= 255, "far copy out of range");
    // Distance 9 with count 20 becomes 0xC8, the middle byte and 0x14. There is no short form, so
    // a far copy always costs 3 bytes.
    bytes_.push_back(static_cast<std::uint8_t>(0xC0 | (distance - 1)));
    bytes_.push_back(middle);
    bytes_.push_back(static_cast<std::uint8_t>(count));
}

void Tx04Writer::nearCopy(int distance, int count) {
    require(distance >= 1 && distance <= 8, "near distance out of range");
    // The low three bits hold count - 2. Counts 2 to 8 use the values 0 to 6, and 7 is kept as the
    // mark of the long form. Distance 1 with count 5 is the single byte 0x03.
    if (count >= 2 && count <= 8) {
        bytes_.push_back(static_cast<std::uint8_t>(((distance - 1) << 3) | (count - 2)));
        return;
    }
    nearCopyLong(distance, count);
}

void Tx04Writer::nearCopyLong(int distance, int count) {
    require(distance >= 1 && distance <= 8 && count >= 0 && count <= 255, "near copy out of range");
    // Also accepts counts that would fit the short form: distance 1 with count 5 becomes 07 05.
    bytes_.push_back(static_cast<std::uint8_t>(((distance - 1) << 3) | 7));
    bytes_.push_back(static_cast<std::uint8_t>(count));
}

void Tx04Writer::rowCopy(std::uint8_t kind, int column, int count, bool forceLong) {
    require(column >= -8 && column <= 7 && count >= 0 && count <= 255, "row copy out of range");
    // Shifts the column to 0..15 and places it in bits 2 to 5, clear of the kind bits above and
    // the count bits below. Column 0 gives 0x20.
    const auto field = static_cast<std::uint8_t>((column + 8) << 2);
    // With kind 0x40 and column 0, count 3 is the one byte 0x61, while count 10 takes 0x63 and
    // 0x0A. The value 3 in the low two bits marks the long form, which is why the short one ends
    // at 4.
    if (!forceLong && count >= 2 && count <= 4) {
        bytes_.push_back(static_cast<std::uint8_t>(kind | field | (count - 2)));
        return;
    }
    bytes_.push_back(static_cast<std::uint8_t>(kind | field | 3));
    bytes_.push_back(static_cast<std::uint8_t>(count));
}

void Tx04Writer::raw(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

namespace {

enum class Kind { Near, Far, Above, TwoAbove };

struct Candidate {
    Kind kind = Kind::Near;
    int param = 0;  // distance or column offset
    // Number of bytes the copy yields, while cost is the number of bytes its code takes in the
    // stream.
    std::size_t length = 0;
    int cost = 0;
};

}  // namespace

std::vector<std::uint8_t> encodeTX04(std::span<const std::uint8_t> bytes, int rowBytes, int rows) {
    require(rowBytes >= 0 && rowBytes <= 32767 && rows >= 0 && rows <= 32767, "size out of range");
    const std::size_t total = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(rows);
    require(bytes.size() >= total, "fewer bytes than rows x rowBytes");
    // The header needs two bytes even when the image has fewer, so zeros stand in for those.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < total ? bytes[i] : 0; };
    Tx04Writer out(static_cast<std::int16_t>(rowBytes), static_cast<std::int16_t>(rows), at(0), at(1));

    // Length of the copy from source to pos, byte by byte as the decoder
    // runs it (an overlapping source repeats what was just written).
    auto matchLength = [&](std::size_t source, std::size_t pos) {
        // A count byte holds at most 255, and the match must not run past the end of the image.
        const std::size_t limit = std::min<std::size_t>(255, total - pos);
        std::size_t n = 0;
        while (n < limit && bytes[source + n] == bytes[pos + n]) ++n;
        return n;
    };

    std::vector<std::uint8_t> pending;
    auto flush = [&] {
        if (!pending.empty()) out.literal(pending);
        pending.clear();
    };

    // The first two bytes are already in the header. For a single row of 10 zeros the other 8
    // match at distance 1, so the whole stream is the header plus the byte 0x06.
    std::size_t pos = 2;
    while (pos < total) {
        Candidate best;
        int bestGain = 0;
        auto consider = [&](Kind kind, int param, std::ptrdiff_t source, int shortMax) {
            // A source must lie before pos. With narrow rows a positive column offset can reach
            // pos or beyond, for example 4 bytes per row and column 7.
            if (source < 0 || static_cast<std::size_t>(source) >= pos) return;
            const std::size_t n = matchLength(static_cast<std::size_t>(source), pos);
            if (n < 2) return;
            const int cost = kind == Kind::Far ? 3 : (static_cast<int>(n) <= shortMax ? 1 : 2);
            const int gain = static_cast<int>(n) - cost;
            // Only a strictly larger gain replaces the best, so among equals the one tried first
            // stays. A run of 10 gains 8 as a near copy and 7 as a far one.
            if (gain > bestGain) {
                bestGain = gain;
                best = Candidate {kind, param, n, cost};
            }
        };
        const auto p = static_cast<std::ptrdiff_t>(pos);
        for (int d = 1; d <= 8; ++d) consider(Kind::Near, d, p - d, 8);
        for (int d = 9; d <= 32; ++d) consider(Kind::Far, d, p - d, 0);
        for (int col = -8; col <= 7; ++col) {
            consider(Kind::Above, col, p - rowBytes + col, 4);
            consider(Kind::TwoAbove, col, p - 2 * static_cast<std::ptrdiff_t>(rowBytes) + col, 4);
        }
        if (bestGain < 1) {
            pending.push_back(bytes[pos++]);
            // A literal code holds at most 32 bytes, so a full run is written out at once.
            if (pending.size() == 32) flush();
            continue;
        }
        // Waiting literals come before the copy in the output, so they must be written first.
        flush();
        const int n = static_cast<int>(best.length);
        switch (best.kind) {
        case Kind::Near: out.nearCopy(best.param, n); break;
        case Kind::Far: out.farCopy(best.param, n); break;
        case Kind::Above: out.aboveCopy(best.param, n); break;
        case Kind::TwoAbove: out.twoAboveCopy(best.param, n); break;
        }
        pos += best.length;
    }
    flush();
    return out.take();
}

}  // namespace tools
