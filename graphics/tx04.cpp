// The TX04 decoder: literal runs, back references into the recent output and
// copies from the row above or two rows above with a small column offset.
#include <cstring>

#include "graphics/dibunit.h"
#include "platform/bytes.h"

namespace {

constexpr std::size_t kHeaderBytes = 10;

// Copies count bytes from from to pos of out one byte at a time, so an
// overlapping source repeats what was just written. The copy stops at the end
// of out; false when the source lies outside out.
inline bool copyWithin(std::span<std::uint8_t> out, std::size_t& pos, std::ptrdiff_t from, std::size_t count) {
    if (from < 0 || static_cast<std::size_t>(from) >= out.size()) return false;
    const auto source = static_cast<std::size_t>(from);
    const std::size_t room = out.size() - pos;
    if (count > room) count = room;
    if (source >= pos) {
        // A row-above code in a very narrow image can point at bytes not
        // written yet; read them as they stand, inside out.
        if (count > out.size() - source) count = out.size() - source;
    }
    std::uint8_t* d = out.data() + pos;
    const std::uint8_t* s = out.data() + source;
    if (source >= pos || count <= 16) {
        for (std::size_t i = 0; i < count; ++i) d[i] = s[i];
    } else {
        // The byte-by-byte copy from distance pos - source repeats the bytes
        // before pos with that period; build the same bytes in doubling
        // blocks that never overlap.
        const std::size_t period = pos - source;
        std::size_t done = count < period ? count : period;
        std::memcpy(d, s, done);
        while (done < count) {
            const std::size_t block = done < count - done ? done : count - done;
            std::memcpy(d + done, d, block);
            done += block;
        }
    }
    pos += count;
    return true;
}

}  // namespace

int TDIBUnit::DecodeTX04(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    plat::ByteReader header(src);
    if (!header.match("TX0")) return -1;
    if (!header.match("4")) return 0;
    const std::int32_t width = header.i16();
    const std::int32_t height = header.i16();
    if (!header.ok()) return 0;
    const std::int32_t total = width * height;

    // The two first bytes are stored as they are, whatever the size.
    for (std::size_t i = 0; i < 2 && i < dst.size() && 8 + i < src.size(); ++i) dst[i] = src[8 + i];
    std::size_t pos = 2;
    std::size_t in = kHeaderBytes;
    const std::ptrdiff_t row = width;

    // The end of the output is tested between codes only: the last code may
    // run past it into the caller's spare bytes (up to the end of dst).
    while (static_cast<std::int64_t>(pos) < total && pos < dst.size() && in < src.size()) {
        const std::uint8_t c = src[in++];
        const auto at = static_cast<std::ptrdiff_t>(pos);
        // A count byte follows when the short count field is all ones.
        auto countOf = [&](unsigned field, unsigned allOnes, std::size_t& count) {
            if (field != allOnes) {
                count = field + 2;
                return true;
            }
            if (in >= src.size()) return false;
            count = src[in++];
            return true;
        };
        std::size_t count = 0;
        bool ok = false;
        if ((c & 0xE0) == 0xE0) {
            count = (c & 0x1Fu) + 1;
            if (count > src.size() - in) count = src.size() - in;
            if (count > dst.size() - pos) count = dst.size() - pos;
            std::memcpy(dst.data() + pos, src.data() + in, count);
            in += count;
            pos += count;
            ok = true;
        } else if ((c & 0xE0) == 0xC0) {
            // c, b1, b2: the middle byte takes no part in the distance.
            if (src.size() - in >= 2) {
                count = src[in + 1];
                in += 2;
                ok = copyWithin(dst, pos, at - ((c & 0x1F) + 1), count);
            }
        } else if ((c & 0xC0) == 0x00) {
            ok = countOf(c & 7u, 7, count) && copyWithin(dst, pos, at - (((c >> 3) & 7) + 1), count);
        } else {
            const std::ptrdiff_t rows = (c & 0xC0) == 0x40 ? 1 : 2;
            const std::ptrdiff_t column = ((c >> 2) & 0x0F) - 8;
            ok = countOf(c & 3u, 3, count) && copyWithin(dst, pos, at - rows * row + column, count);
        }
        if (!ok) break;  // damaged: the operands ran out or the source precedes the output
    }
    return total;
}
