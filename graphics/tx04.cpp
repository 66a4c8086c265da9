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
// chunks before any write can reach them, and put back at the end. A decode
// that zeroes the rest of dst saves nothing: it zeroes from where it stopped.
constexpr std::size_t kChunk = 4096;
// Bytes past its start that one code may write: a count of 255 rounded up to
// whole 32-byte moves.
constexpr std::size_t kMaxWrite = 288;
// Bytes a literal reads: the code byte and 32 more.
constexpr std::size_t kMaxRead = 33;

class SavedAhead {
public:
    // Without saves, only the limit moves on.
    SavedAhead(std::size_t from, bool saves) : end_(from), saves_(saves) {}

    // Where writes may go up to.
    std::size_t end() const { return end_; }

    // Saves the next chunk of dst (less at its end); false when nothing is left.
    bool advance(std::span<const std::uint8_t> dst) {
        const std::size_t n = std::min(kChunk, dst.size() - end_);
        if (n == 0) return false;
        if (!saves_) {
            end_ += n;
            return true;
        }
        newest_ ^= 1;
        Chunk& c = chunks_[newest_];
        std::memcpy(c.bytes.data(), dst.data() + end_, n);
        c.start = end_;
        c.length = n;
        end_ += n;
        return true;
    }

    // Puts back what was saved from position from on. The two chunks reach back
    // more than one block of codes writes from end(), and from lies within that
    // reach.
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
    bool saves_;
};

// What the wide loop needs of a code byte, so that it need not branch on the
// kind of code. A code fills its first 16-byte block from its source, and a
// second when its count needs it: a copy from back < 16 bytes repeats the
// source's first back bytes (a shuffle) in a block that repeats itself every
// step bytes, so its second block is its first again, read back from where it
// was just stored; any other code moves its bytes as they are, 16 at a time.
struct alignas(16) CodeInfo {
    std::uint32_t back = 0;      // the source's distance behind the output; 0 for literals
    std::uint8_t count = 0;      // the count of the short forms and literals
    std::uint8_t countAt = 0;    // where the count byte is, from the code byte; 0 without one
    std::uint8_t countMask = 0;  // all ones with a count byte
    std::uint8_t shuffleAt = 0;  // 16 x back when back is below 16, else 0: the shuffle's bytes
    std::uint8_t step = 16;      // where the second block goes
    std::uint8_t secondAt = 16;  // where the second block is read, from the source
    std::uint8_t moreAbove = 32;  // counts above this need further blocks
};

// Bytes of the code c and its operands.
constexpr std::size_t codeLength(unsigned c) {
    if ((c & 0xE0) == 0xE0) return (c & 0x1F) + 2;
    if ((c & 0xE0) == 0xC0) return 3;
    const unsigned allOnes = (c & 0xC0) == 0 ? 7 : 3;
    return (c & allOnes) == allOnes ? 2 : 1;
}

struct CodeTable {
    std::array<CodeInfo, 256> info;
    std::array<std::uint8_t, 256> length;  // codeLength
};

CodeTable codeTable(std::int32_t width) {
    CodeTable table {};
    for (unsigned c = 0; c < 256; ++c) {
        CodeInfo& e = table.info[c];
        table.length[c] = static_cast<std::uint8_t>(codeLength(c));
        if ((c & 0xE0) == 0xE0) {
            e.count = static_cast<std::uint8_t>((c & 0x1F) + 1);
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            e.back = (c & 0x1F) + 1;
            e.countAt = 2;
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
        }
        e.countMask = e.countAt != 0 ? 0xFF : 0;
        if (e.back < 16) {
            e.shuffleAt = static_cast<std::uint8_t>(16 * e.back);
            e.step = static_cast<std::uint8_t>(16 - 16 % e.back);
            e.secondAt = static_cast<std::uint8_t>(e.back);
            e.moreAbove = static_cast<std::uint8_t>(2 * e.step);
        }
    }
    return table;
}

// The shuffles of CodeInfo::shuffleAt, 16 bytes each: the one for back d
// repeats the first d bytes; the first leaves the bytes as they are.
constexpr std::array<std::uint8_t, 256> makeShuffles() {
    std::array<std::uint8_t, 256> shuffles {};
    for (std::size_t d = 0; d < 16; ++d)
        for (std::size_t i = 0; i < 16; ++i) shuffles[16 * d + i] = static_cast<std::uint8_t>(d == 0 ? i : i % d);
    return shuffles;
}

alignas(16) constexpr std::array<std::uint8_t, 256> kShuffles = makeShuffles();

inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Carries out the code e found at code, which moves count bytes, writing from d
// on. The caller has made sure its operands, its source and up to kMaxWrite bytes
// from d lie inside src and dst.
__attribute__((target("ssse3"))) inline void wideCode(const CodeInfo& e, const std::uint8_t* code, std::size_t count,
                                                       std::uint8_t* d) {
    // A literal's bytes follow its code byte.
    const std::uint8_t* from = e.back == 0 ? code + 1 : d - e.back;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.data() + e.shuffleAt));
    const __m128i first = _mm_shuffle_epi8(load16(from), shuffle);
    store16(d, first);
    // Most codes in grainy pictures end within the first block; a store they
    // do not need costs more than the branch.
    if (count <= 16) return;
    // Read after the store: a source 16 to 31 bytes back reaches into it, and
    // a repeating pattern reads its first block back.
    store16(d + e.step, load16(from + e.secondAt));
    if (count > e.moreAbove) {
        if (e.shuffleAt != 0) {
            for (std::size_t k = e.moreAbove; k < count; k += e.step) store16(d + k, first);
        } else {
            // From 16 or more back: each block reads only bytes already final.
            for (std::size_t i = 32; i < count; i += 16) store16(d + i, load16(from + i));
        }
    }
}

// The count of the code e found at code.
inline std::size_t countOf(const CodeInfo& e, const std::uint8_t* code) {
    // Masks, not selections, so that the compiler makes no branch of them.
    return e.count | (code[e.countAt] & e.countMask);
}

// The wide loops' limits for one stream.
struct WideRun {
    CodeTable table;
    std::size_t inEnd;    // the last code position whose reads stay inside src
    std::size_t posEnd;   // where the output is complete
    std::size_t maxBack;  // the farthest back a code reads: two rows and 8 columns, or a far copy
};

// Makes sure the saved chunks reach reach bytes past pos, telling onFinal
// what the decode has left behind; false when dst has no room for them.
inline bool roomAhead(const WideRun& run, std::span<std::uint8_t> dst, SavedAhead& saved, std::size_t pos,
                      std::size_t reach, const FinalBytes& onFinal) {
    if (pos + reach <= saved.end()) return true;
    if (!saved.advance(dst) || pos + reach > saved.end()) return false;
    if (onFinal && pos > run.maxBack) onFinal(pos - run.maxBack);
    return true;
}

// One code a step, up to output position stop; each step checks that the code's
// source lies inside the output.
__attribute__((target("ssse3"))) void singleCodes(const WideRun& run, Decode& s, SavedAhead& saved,
                                                  std::size_t stop, const FinalBytes& onFinal) {
    const std::uint8_t* src = s.src.data();
    std::size_t pos = s.pos;
    std::size_t in = s.in;
    while (pos < stop && in <= run.inEnd) {
        if (!roomAhead(run, s.dst, saved, pos, kMaxWrite, onFinal)) break;
        const std::uint8_t c = src[in];
        const CodeInfo& e = run.table.info[c];
        if (e.back > pos) break;  // before the output's start: damaged
        const std::size_t count = countOf(e, src + in);
        wideCode(e, src + in, count, s.dst.data() + pos);
        pos += count;
        in += run.table.length[c];
    }
    s.pos = pos;
    s.in = in;
}

constexpr std::size_t kLengthWindow = 4096;

// What the block loop needs of the code that would begin at each byte of a
// window of the stream, found 16 bytes at a time.
struct CodeWindow {
    // Where the next code begins, from the window's start: one load, no add,
    // on the chain from one code to the next.
    alignas(16) std::array<std::uint16_t, kLengthWindow> next;
    alignas(16) std::array<std::uint8_t, kLengthWindow> counts;   // the bytes it moves
};

// Stores where the codes at the 16 bytes from i on end, given their lengths.
__attribute__((target("ssse3"))) inline void storeNext(std::uint16_t* next, std::size_t i, __m128i lengths) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i first = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(i)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    const __m128i second = _mm_add_epi16(first, _mm_set1_epi16(8));
    _mm_store_si128(reinterpret_cast<__m128i*>(next), _mm_add_epi16(_mm_unpacklo_epi8(lengths, zero), first));
    _mm_store_si128(reinterpret_cast<__m128i*>(next + 8), _mm_add_epi16(_mm_unpackhi_epi8(lengths, zero), second));
}

// Fills the window from n bytes of the stream. The counts are found for the
// first n - 17 bytes at least; the rest are left 0. The block loop starts no
// code there: its last code of a block begins kMaxRead bytes or more before
// the window's end.
static_assert(kMaxRead >= 18);

__attribute__((target("ssse3"))) void fillWindow(const std::uint8_t* bytes, std::size_t n, CodeWindow& w) {
    const auto bytes16 = [](int v) { return _mm_set1_epi8(static_cast<char>(v)); };
    const auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    std::size_t i = 0;
    for (; i + 18 <= n; i += 16) {
        const __m128i c = load16(bytes + i);
        const __m128i literal = _mm_cmpeq_epi8(_mm_max_epu8(c, bytes16(0xE0)), c);
        const __m128i literalOrFar = _mm_cmpeq_epi8(_mm_max_epu8(c, bytes16(0xC0)), c);
        const __m128i near = _mm_cmpeq_epi8(_mm_min_epu8(c, bytes16(0x3F)), c);
        // The short count field, 7 or 3, is all ones when a count byte follows.
        const __m128i field = _mm_or_si128(bytes16(3), _mm_and_si128(near, bytes16(4)));
        const __m128i shortCount = _mm_and_si128(c, field);
        const __m128i countByte = _mm_cmpeq_epi8(shortCount, field);
        const __m128i literalCount = _mm_add_epi8(_mm_and_si128(c, bytes16(0x1F)), bytes16(1));
        const __m128i copyLength = _mm_sub_epi8(bytes16(1), countByte);
        const __m128i longerLength = select(literal, _mm_add_epi8(literalCount, bytes16(1)), bytes16(3));
        storeNext(w.next.data() + i, i, select(literalOrFar, longerLength, copyLength));
        const __m128i copyCount = select(countByte, load16(bytes + i + 1), _mm_add_epi8(shortCount, bytes16(2)));
        const __m128i longerCount = select(literal, literalCount, load16(bytes + i + 2));
        store16(w.counts.data() + i, select(literalOrFar, longerCount, copyCount));
    }
    for (; i < n; ++i) {
        w.next[i] = static_cast<std::uint16_t>(i + codeLength(bytes[i]));
        w.counts[i] = 0;
    }
}

// Codes in blocks of kBlockCodes, once every source lies inside the output,
// each block checked once: its codes' reads stay inside src, its writes inside
// the saved chunks, and none of its codes can complete the output. The next
// code's place waits on one load: for each byte of the stream, where the code
// after one beginning there would begin is found ahead, a window at a time.
constexpr std::size_t kBlockCodes = 8;

__attribute__((target("ssse3"))) void codeBlocks(const WideRun& run, Decode& s, SavedAhead& saved,
                                                 const FinalBytes& onFinal) {
    constexpr std::size_t kBlockCount = kBlockCodes * 255;
    constexpr std::size_t kBlockRead = kBlockCodes * kMaxRead;
    constexpr std::size_t kBlockWrite = (kBlockCodes - 1) * 255 + kMaxWrite;
    if (s.pos < run.maxBack || run.posEnd < kBlockCount || s.src.size() < kBlockRead) return;
    const std::size_t stop = run.posEnd - kBlockCount;
    const std::size_t inEnd = s.src.size() - kBlockRead;
    const std::uint8_t* src = s.src.data();
    std::uint8_t* dst = s.dst.data();
    CodeWindow codes;
    std::size_t windowStart = s.in;
    std::size_t windowEnd = s.in;
    std::size_t pos = s.pos;
    std::size_t at = 0;  // the next code, from windowStart
    while (pos <= stop && windowStart + at <= inEnd) {
        if (!roomAhead(run, s.dst, saved, pos, kBlockWrite, onFinal)) break;
        if (windowStart + at + kBlockRead > windowEnd) {
            windowStart += at;
            at = 0;
            windowEnd = std::min(s.src.size(), windowStart + kLengthWindow);
            fillWindow(src + windowStart, windowEnd - windowStart, codes);
        }
        const std::uint8_t* window = src + windowStart;
        for (std::size_t k = 0; k < kBlockCodes; ++k) {
            const std::size_t count = codes.counts[at];
            wideCode(run.table.info[window[at]], window + at, count, dst + pos);
            pos += count;
            at = codes.next[at];
        }
    }
    s.pos = pos;
    s.in = windowStart + at;
}

// Runs the codes while each one's reads and writes stay inside src and dst, its
// source lies inside the output, and the saved chunks reach its writes; stops
// before the first code where any of that fails, for the bytewise loop.
// Needs rows of at least 8 bytes, so that no source lies at or after the output.
void decodeWide(Decode& s, SavedAhead& saved, const FinalBytes& onFinal) {
    if (s.src.size() < kMaxRead) return;
    const std::size_t posEnd = static_cast<std::size_t>(std::min<std::int64_t>(s.total, s.dst.size()));
    const WideRun run {codeTable(s.width), s.src.size() - kMaxRead, posEnd,
                       std::max<std::size_t>(32, 2 * static_cast<std::size_t>(s.width) + 8)};
    singleCodes(run, s, saved, std::min(run.posEnd, run.maxBack), onFinal);
    codeBlocks(run, s, saved, onFinal);
    singleCodes(run, s, saved, run.posEnd, onFinal);
}

#endif

bool wideAvailable() {
#if ENGINE_X86_SIMD
    return plat::cpuFeatures().ssse3;
#else
    return false;
#endif
}

// The two first bytes are stored as they are, whatever the size.
void storeFirstBytes(const Decode& s) {
    for (std::size_t i = 0; i < 2 && i < s.dst.size() && 8 + i < s.src.size(); ++i) s.dst[i] = s.src[8 + i];
}

void zeroFrom(std::span<std::uint8_t> dst, std::size_t from) {
    if (from < dst.size()) std::fill(dst.begin() + static_cast<std::ptrdiff_t>(from), dst.end(), std::uint8_t {0});
}

}  // namespace

std::vector<Decoder> availableDecoders() {
    std::vector<Decoder> decoders {Decoder::Bytewise};
    if (wideAvailable()) decoders.push_back(Decoder::Wide);
    return decoders;
}

int decode(Decoder decoder, std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, const FinalBytes& onFinal,
           Rest rest) {
    const bool zeroRest = rest == Rest::Zeroed;
    const auto zeroed = [&](int result) {
        if (zeroRest) zeroFrom(dst, 0);
        return result;
    };
    plat::ByteReader header(src);
    if (!header.match("TX0")) return zeroed(-1);
    if (!header.match("4")) return zeroed(0);
    Decode s {src, dst};
    s.width = header.i16();
    const std::int32_t height = header.i16();
    if (!header.ok()) return zeroed(0);
    s.total = std::int64_t {s.width} * height;

#if ENGINE_X86_SIMD
    // Small pictures are not worth the wide decoder's set-up.
    if (decoder == Decoder::Wide && wideAvailable() && s.width >= 8 && s.total >= static_cast<std::int64_t>(kChunk)) {
        // Rows of 8 bytes or more read no byte at or after the output, so
        // only the bytes the decode does not write need zeroing: the first
        // two where the stream lacks them, and those after where it stops.
        if (zeroRest) std::fill_n(dst.begin(), std::min<std::size_t>(2, dst.size()), std::uint8_t {0});
        storeFirstBytes(s);
        SavedAhead saved(s.pos, !zeroRest);
        decodeWide(s, saved, onFinal);
        decodeBytewise(s);
        if (zeroRest) {
            zeroFrom(dst, s.pos);
        } else {
            saved.restore(dst, s.pos);
        }
        return static_cast<int>(s.total);
    }
#endif
    // A row-above code of a very narrow picture reads bytes not written yet.
    if (zeroRest) zeroFrom(dst, 0);
    storeFirstBytes(s);
    decodeBytewise(s);
    return static_cast<int>(s.total);
}

int decode(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, const FinalBytes& onFinal, Rest rest) {
    return decode(wideAvailable() ? Decoder::Wide : Decoder::Bytewise, src, dst, onFinal, rest);
}

}  // namespace tx04

int TDIBUnit::DecodeTX04(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    return tx04::decode(src, dst);
}
