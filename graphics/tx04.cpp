// The TX04 decoder: literal runs, back references into the recent output and
// copies from the row above or two rows above with a small column offset.
#include "graphics/tx04.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/dibunit.h"
#include "platform/bytes.h"
#include "platform/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ENGINE_X86_SIMD 1
#endif

namespace tx04 {
namespace {

constexpr std::size_t kHeaderBytes = 10;

// A stream whose header has been read, and where its decode stands.
struct Decode {
    std::span<const std::uint8_t> src;
    std::span<std::uint8_t> dst;
    std::int32_t width = 0;  // bytes per row
    std::int64_t total = 0;  // width x height
    std::size_t pos = 2;     // the next output byte
    std::size_t in = kHeaderBytes;  // the next code
};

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

// The reference: every code as it stands, each bound checked, from where the
// decode stands to its end.
void decodeBytewise(Decode& s) {
    const std::span<const std::uint8_t> src = s.src;
    const std::span<std::uint8_t> dst = s.dst;
    std::size_t pos = s.pos;
    std::size_t in = s.in;
    const std::ptrdiff_t row = s.width;

    // The end of the output is tested between codes only: the last code may
    // run past it into the caller's spare bytes (up to the end of dst).
    while (static_cast<std::int64_t>(pos) < s.total && pos < dst.size() && in < src.size()) {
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
    s.pos = pos;
    s.in = in;
}

#if ENGINE_X86_SIMD

// The wide decoder moves 16 bytes at a time and lets each code write on past
// its end: the next code writes over those bytes. So that a decode that stops
// early leaves the rest of dst as it found it, the bytes ahead are saved in
// chunks before any write can reach them, and put back at the end.
constexpr std::size_t kChunk = 4096;
// Bytes past its start that one code may write: a count of 255 rounded up to
// whole 32-byte moves.
constexpr std::size_t kMaxWrite = 288;
// Bytes a literal reads: the code byte and 32 more.
constexpr std::size_t kMaxRead = 33;

class SavedAhead {
public:
    explicit SavedAhead(std::size_t from) : end_(from) {}

    // Where writes may go up to.
    std::size_t end() const { return end_; }

    // Saves the next chunk of dst (less at its end); false when nothing is left.
    bool advance(std::span<const std::uint8_t> dst) {
        const std::size_t n = std::min(kChunk, dst.size() - end_);
        if (n == 0) return false;
        newest_ ^= 1;
        Chunk& c = chunks_[newest_];
        std::memcpy(c.bytes.data(), dst.data() + end_, n);
        c.start = end_;
        c.length = n;
        end_ += n;
        return true;
    }

    // Puts back what was saved from position from on. The two chunks reach back
    // more than one code's writes from end(), and from lies within that reach.
    void restore(std::span<std::uint8_t> dst, std::size_t from) const {
        for (const Chunk& c : chunks_) {
            const std::size_t lo = std::max(from, c.start);
            const std::size_t hi = c.start + c.length;
            if (lo < hi) std::memcpy(dst.data() + lo, c.bytes.data() + (lo - c.start), hi - lo);
        }
    }

private:
    struct Chunk {
        std::array<std::uint8_t, kChunk> bytes;
        std::size_t start = 0;
        std::size_t length = 0;
    };
    std::array<Chunk, 2> chunks_;
    int newest_ = 1;
    std::size_t end_;
};

// What the wide loop needs of a code byte, so that it need not branch on the
// kind of code.
struct CodeInfo {
    std::uint32_t back = 0;    // the source's distance behind the output; 0 for literals
    std::uint8_t count = 0;    // the count of the short forms and literals
    std::uint8_t countAt = 0;  // where the count byte is, from the code byte; 0 without one
    std::uint8_t pattern = 0;  // back when it is below 16, else 0
};

struct CodeTable {
    std::array<CodeInfo, 256> info;
    std::array<std::uint8_t, 256> length;  // bytes of the code and its operands
};

CodeTable codeTable(std::int32_t width) {
    CodeTable table {};
    for (unsigned c = 0; c < 256; ++c) {
        CodeInfo& e = table.info[c];
        std::uint8_t& length = table.length[c];
        if ((c & 0xE0) == 0xE0) {
            e.count = static_cast<std::uint8_t>((c & 0x1F) + 1);
            length = static_cast<std::uint8_t>(1 + e.count);
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            e.back = (c & 0x1F) + 1;
            e.countAt = 2;
            length = 3;
        } else {
            const bool near = (c & 0xC0) == 0;
            const unsigned field = near ? c & 7 : c & 3;
            const unsigned allOnes = near ? 7 : 3;
            if (near) {
                e.back = ((c >> 3) & 7) + 1;
            } else {
                const std::int32_t rows = (c & 0xC0) == 0x40 ? 1 : 2;
                const std::int32_t column = static_cast<std::int32_t>((c >> 2) & 0x0F) - 8;
                e.back = static_cast<std::uint32_t>(rows * width - column);
            }
            e.count = field == allOnes ? 0 : static_cast<std::uint8_t>(field + 2);
            e.countAt = field == allOnes ? 1 : 0;
            length = field == allOnes ? 2 : 1;
        }
        e.pattern = e.back < 16 ? static_cast<std::uint8_t>(e.back) : 0;
    }
    return table;
}

// How a code fills its first 16-byte blocks from the block at its source: a
// copy from d < 16 bytes back repeats the source's first d bytes (the shuffle)
// in a block that repeats itself every step bytes; any other code moves its
// bytes as they are, 16 at a time (entry 0).
struct Pattern {
    alignas(16) std::array<std::uint8_t, 16> shuffle;
    alignas(16) std::array<std::uint8_t, 16> second;  // all ones: the second block is the first again
    std::size_t step;
};

constexpr std::array<Pattern, 16> makePatterns() {
    std::array<Pattern, 16> patterns {};
    for (std::size_t d = 0; d < 16; ++d) {
        for (std::size_t i = 0; i < 16; ++i) {
            patterns[d].shuffle[i] = static_cast<std::uint8_t>(d == 0 ? i : i % d);
            patterns[d].second[i] = d == 0 ? 0 : 0xFF;
        }
        patterns[d].step = d == 0 ? 16 : 16 - 16 % d;
    }
    return patterns;
}

constexpr std::array<Pattern, 16> kPatterns = makePatterns();

inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Runs the codes while each one's reads and writes stay inside src and dst, its
// source lies inside the output, and the saved chunks reach its writes; stops
// before the first code where any of that fails, for the bytewise loop.
// Needs rows of at least 8 bytes, so that no source lies at or after the output.
__attribute__((target("ssse3"))) void decodeWide(Decode& s, SavedAhead& saved, const FinalBytes& onFinal) {
    if (s.src.size() < kMaxRead) return;
    const CodeTable table = codeTable(s.width);
    const std::uint8_t* src = s.src.data();
    std::uint8_t* dst = s.dst.data();
    const std::size_t inEnd = s.src.size() - kMaxRead;
    const std::size_t posEnd = static_cast<std::size_t>(std::min<std::int64_t>(s.total, s.dst.size()));
    // The farthest back a code reads: two rows and 8 columns, or a far copy.
    const std::size_t maxBack = std::max<std::size_t>(32, 2 * static_cast<std::size_t>(s.width) + 8);
    std::size_t pos = s.pos;
    std::size_t in = s.in;
    while (pos < posEnd && in <= inEnd) {
        if (pos + kMaxWrite > saved.end()) {
            if (!saved.advance(s.dst) || pos + kMaxWrite > saved.end()) break;
            if (onFinal && pos > maxBack) onFinal(pos - maxBack);
        }
        const std::uint8_t c = src[in];
        const CodeInfo e = table.info[c];
        const std::size_t countByte = src[in + e.countAt];
        const std::size_t count = e.countAt ? countByte : e.count;
        if (e.back > pos) break;  // before the output's start: damaged
        std::uint8_t* d = dst + pos;
        // A literal's bytes follow its code byte.
        const std::uint8_t* from = e.back == 0 ? src + in + 1 : d - e.back;
        const Pattern& p = kPatterns[e.pattern];
        const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(p.shuffle.data()));
        const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(p.second.data()));
        const __m128i first = _mm_shuffle_epi8(load16(from), shuffle);
        store16(d, first);
        // Read after the store: a source 16 to 31 bytes back reaches into it.
        const __m128i next = load16(from + 16);
        store16(d + p.step, _mm_or_si128(_mm_and_si128(second, first), _mm_andnot_si128(second, next)));
        if (count > 2 * p.step) {
            if (e.pattern != 0) {
                for (std::size_t k = 2 * p.step; k < count; k += p.step) store16(d + k, first);
            } else {
                // From 16 or more back: each block reads only bytes already final.
                for (std::size_t i = 32; i < count; i += 16) store16(d + i, load16(from + i));
            }
        }
        in += table.length[c];
        pos += count;
    }
    s.pos = pos;
    s.in = in;
}

#endif

bool wideAvailable() {
#if ENGINE_X86_SIMD
    return plat::cpuFeatures().ssse3;
#else
    return false;
#endif
}

}  // namespace

std::vector<Decoder> availableDecoders() {
    std::vector<Decoder> decoders {Decoder::Bytewise};
    if (wideAvailable()) decoders.push_back(Decoder::Wide);
    return decoders;
}

int decode(Decoder decoder, std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, const FinalBytes& onFinal) {
    plat::ByteReader header(src);
    if (!header.match("TX0")) return -1;
    if (!header.match("4")) return 0;
    Decode s {src, dst};
    s.width = header.i16();
    const std::int32_t height = header.i16();
    if (!header.ok()) return 0;
    s.total = std::int64_t {s.width} * height;

    // The two first bytes are stored as they are, whatever the size.
    for (std::size_t i = 0; i < 2 && i < dst.size() && 8 + i < src.size(); ++i) dst[i] = src[8 + i];

#if ENGINE_X86_SIMD
    // Small pictures are not worth the wide decoder's set-up.
    if (decoder == Decoder::Wide && wideAvailable() && s.width >= 8 && s.total >= static_cast<std::int64_t>(kChunk)) {
        SavedAhead saved(s.pos);
        decodeWide(s, saved, onFinal);
        decodeBytewise(s);
        saved.restore(dst, s.pos);
        return static_cast<int>(s.total);
    }
#endif
    decodeBytewise(s);
    return static_cast<int>(s.total);
}

int decode(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, const FinalBytes& onFinal) {
    return decode(wideAvailable() ? Decoder::Wide : Decoder::Bytewise, src, dst, onFinal);
}

}  // namespace tx04

int TDIBUnit::DecodeTX04(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    return tx04::decode(src, dst);
}
