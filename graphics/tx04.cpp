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

// The wide decoder moves 16 bytes at a time; its loop of single codes lets
// each code write on past its end, where the next code writes over those
// bytes. So that a decode that stops early leaves the rest of dst as it found
// it, the bytes ahead are saved in chunks before any write can reach them, and
// put back at the end. A decode that zeroes the rest of dst saves nothing: it
// zeroes from where it stopped.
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

// What the loop of single codes needs of a code byte, so that it need not branch on the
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

// The block loop keeps the last 16 bytes of the output in a register, so that
// a code with its source 16 bytes back or less takes its bytes from there and
// not from stores that may not have reached memory yet. A code of up to 16
// bytes makes the new last 16 bytes from the old and its source's first bytes
// with two shuffles, and stores them ending where its bytes end (the bytes
// before that are stored again as they were).
constexpr std::size_t kRegisterBack = 16;
constexpr std::size_t kRegisterCount = 16;

// The two shuffles of a source class and count: class 0 takes its bytes from
// the 16 bytes at its source, class k from k bytes back in the register.
struct RegisterMove {
    std::array<std::uint8_t, 16> fromLast;
    std::array<std::uint8_t, 16> fromSource;
};

using RegisterMoves = std::array<RegisterMove, (kRegisterBack + 1) * (kRegisterCount + 1)>;

constexpr RegisterMoves makeRegisterMoves() {
    RegisterMoves moves {};
    for (std::size_t back = 0; back <= kRegisterBack; ++back)
        for (std::size_t count = 0; count <= kRegisterCount; ++count) {
            RegisterMove& m = moves[back * (kRegisterCount + 1) + count];
            for (std::size_t i = 0; i < 16; ++i) {
                const std::size_t kept = 16 - count;  // bytes of the old last 16 that stay
                std::uint8_t fromLast = 0x80;
                std::uint8_t fromSource = 0x80;
                if (i < kept) {
                    fromLast = static_cast<std::uint8_t>(i + count);
                } else if (back == 0) {
                    fromSource = static_cast<std::uint8_t>(i - kept);
                } else {
                    // A copy from back bytes back repeats those bytes.
                    fromLast = static_cast<std::uint8_t>(16 - back + (i - kept) % back);
                }
                m.fromLast[i] = fromLast;
                m.fromSource[i] = fromSource;
            }
        }
    return moves;
}

alignas(16) constexpr RegisterMoves kRegisterMoves = makeRegisterMoves();

// What the block loop needs of a code byte.
struct RegisterCode {
    std::uint32_t sourceBack = 0;  // the source's distance behind the output; 0 when not read from memory
    std::uint16_t movesAt = 0;     // where its class's moves begin in kRegisterMoves, in bytes
};

std::array<RegisterCode, 256> registerCodes(const CodeTable& table) {
    std::array<RegisterCode, 256> codes {};
    for (std::size_t c = 0; c < 256; ++c) {
        const std::uint32_t back = table.info[c].back;
        const std::size_t sourceClass = back != 0 && back <= kRegisterBack ? back : 0;
        codes[c].sourceBack = sourceClass == 0 ? back : 0;
        codes[c].movesAt = static_cast<std::uint16_t>(sourceClass * (kRegisterCount + 1) * sizeof(RegisterMove));
    }
    return codes;
}

// The wide loops' limits for one stream.
struct WideRun {
    CodeTable table;
    std::array<RegisterCode, 256> registerCodes;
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
// Bytes past a window's end that the scans read or write, rounded up to whole
// 64-byte moves.
constexpr std::size_t kWindowSpare = 128;

// What the block loop needs of the code that would begin at each byte of a
// window of the stream. The loop runs its codes in pairs: the step from one
// pair to the next waits on one load and one add.
struct CodeWindow {
    alignas(64) std::array<std::uint8_t, kLengthWindow + kWindowSpare> lengths;  // codeLength
    alignas(64) std::array<std::uint8_t, kLengthWindow + kWindowSpare> counts;   // the bytes it moves
    // Bytes from the code to the one after the next.
    alignas(64) std::array<std::uint8_t, kLengthWindow + kWindowSpare> pairLengths;
};

// Bytes of a code window scan, W at a time, as GCC's generic vectors: the
// scans of every width are this one code, made for each width's instructions
// where it is inlined.
template <std::size_t W>
struct ScanBytes {
    // The attribute takes on a typedef, not on a template's alias.
    typedef std::uint8_t Type __attribute__((vector_size(W)));
};

// The lengths and counts of the W codes that would begin at the W bytes from
// bytes on; reads W + 2 bytes. Each lane's kind by comparisons.
template <std::size_t W>
__attribute__((always_inline)) inline void scanCodes(const std::uint8_t* bytes, std::uint8_t* lengths,
                                                     std::uint8_t* counts) {
    using V = typename ScanBytes<W>::Type;
    V c, next, afterNext;
    std::memcpy(&c, bytes, W);
    std::memcpy(&next, bytes + 1, W);
    std::memcpy(&afterNext, bytes + 2, W);
    const V zero {};
    const auto literal = c >= 0xE0;
    const auto literalOrFar = c >= 0xC0;
    // The short count field, 7 or 3, is all ones when a count byte follows.
    const V field = c <= 0x3F ? zero + 7 : zero + 3;
    const V shortCount = c & field;
    const auto countByte = shortCount == field;
    const V literalCount = (c & 0x1F) + 1;
    const V length = literalOrFar ? (literal ? literalCount + 1 : zero + 3) : (countByte ? zero + 2 : zero + 1);
    const V count = literalOrFar ? (literal ? literalCount : afterNext) : (countByte ? next : shortCount + 2);
    std::memcpy(lengths, &length, W);
    std::memcpy(counts, &count, W);
}

// Every byte's length and count in the window from n bytes of the stream (a
// count 0 where the count byte lies past n), and zero lengths in the spare
// bytes after n. The last bytes are scanned from a copy with zeros after them.
template <std::size_t W>
__attribute__((always_inline)) inline void scanWindow(const std::uint8_t* bytes, std::size_t n, CodeWindow& w) {
    std::size_t i = 0;
    for (; i + W + 2 <= n; i += W) scanCodes<W>(bytes + i, w.lengths.data() + i, w.counts.data() + i);
    for (; i < n; i += W) {
        std::array<std::uint8_t, W + 2> last {};
        std::memcpy(last.data(), bytes + i, std::min(n - i, last.size()));
        scanCodes<W>(last.data(), w.lengths.data() + i, w.counts.data() + i);
    }
    std::fill_n(w.lengths.begin() + static_cast<std::ptrdiff_t>(n), kWindowSpare, std::uint8_t {0});
}

// Every byte's pair length (valid where the code after it begins before n),
// 16 bytes at a time: a table lookup of the length lengths[lane] bytes further
// in the 64 lengths from the lane's block.
__attribute__((target("ssse3"))) inline void findPairLengths(std::size_t n, CodeWindow& w) {
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (std::size_t i = 0; i < n; i += 16) {
        const std::uint8_t* lengths = w.lengths.data() + i;
        const __m128i first = load16(lengths);
        const __m128i at = _mm_add_epi8(lanes, first);  // at most 15 + 33
        __m128i second = _mm_setzero_si128();
        for (int part = 0; part < 4; ++part) {
            // An index with its top bit set, as every lane outside this
            // part's 16 bytes gets, looks up 0.
            const __m128i index = _mm_adds_epu8(_mm_sub_epi8(at, _mm_set1_epi8(static_cast<char>(16 * part))),
                                                _mm_set1_epi8(0x70));
            second = _mm_or_si128(second, _mm_shuffle_epi8(load16(lengths + 16 * part), index));
        }
        store16(w.pairLengths.data() + i, _mm_add_epi8(first, second));
    }
}

// Fills the window from n bytes of the stream, scanning 16, 32 or 64 bytes at
// a time.
__attribute__((target("ssse3"))) void fillWindow(const std::uint8_t* bytes, std::size_t n, CodeWindow& w) {
    scanWindow<16>(bytes, n, w);
    findPairLengths(n, w);
}

__attribute__((target("avx2"))) void fillWindowAvx2(const std::uint8_t* bytes, std::size_t n, CodeWindow& w) {
    scanWindow<32>(bytes, n, w);
    _mm256_zeroupper();  // before the 16-byte code
    findPairLengths(n, w);
}

__attribute__((target("avx512f,avx512bw"))) void fillWindowAvx512(const std::uint8_t* bytes, std::size_t n,
                                                                  CodeWindow& w) {
    scanWindow<64>(bytes, n, w);
    _mm256_zeroupper();
    findPairLengths(n, w);
}

// Moves count bytes (up to 16) of the class whose moves begin at movesAt, from
// `from` where the class reads memory, writing at d with last the 16 bytes
// before d; returns the 16 bytes before the move's end.
__attribute__((target("ssse3"))) inline __m128i registerMove(std::size_t movesAt, std::size_t count,
                                                             const std::uint8_t* from, std::uint8_t* d, __m128i last) {
    const auto* move = reinterpret_cast<const std::uint8_t*>(kRegisterMoves.data()) + movesAt +
                       count * sizeof(RegisterMove);
    const __m128i kept = _mm_shuffle_epi8(last, _mm_load_si128(reinterpret_cast<const __m128i*>(move)));
    const __m128i taken = _mm_shuffle_epi8(load16(from), _mm_load_si128(reinterpret_cast<const __m128i*>(move + 16)));
    const __m128i next = _mm_or_si128(kept, taken);
    store16(d + count - 16, next);
    return next;
}

// A code of more than 16 bytes. One that reads memory moves 16 bytes a step,
// each step reading bytes final by then (its source is more than 16 bytes
// back), the last step ending where the code ends; one 16 bytes back or less
// repeats from the register, 16 bytes a step. Out of line, to keep the block
// loop's codes short.
__attribute__((target("ssse3"), noinline)) __m128i longRegisterCode(std::size_t movesAt, const std::uint8_t* from,
                                                                    std::size_t count, std::uint8_t* d,
                                                                    __m128i last) {
    if (movesAt == 0) {
        for (std::size_t i = 0; i + 16 < count; i += 16) store16(d + i, load16(from + i));
        const __m128i end = load16(from + count - 16);
        store16(d + count - 16, end);
        return end;
    }
    // A whole step of the repeat takes nothing from memory: one shuffle.
    const auto* moves = reinterpret_cast<const std::uint8_t*>(kRegisterMoves.data()) + movesAt;
    const __m128i repeat = _mm_load_si128(reinterpret_cast<const __m128i*>(moves + 16 * sizeof(RegisterMove)));
    for (; count > kRegisterCount; count -= 16, d += 16) {
        last = _mm_shuffle_epi8(last, repeat);
        store16(d, last);
    }
    return registerMove(movesAt, count, from, d, last);
}

// The code r found at code, which moves count bytes, writing at d with last the
// 16 bytes before d; returns the 16 bytes before its end.
__attribute__((target("ssse3"))) inline __m128i registerCode(const RegisterCode& r, const std::uint8_t* code,
                                                             std::size_t count, std::uint8_t* d, __m128i last) {
    // A literal's bytes follow its code byte; a code that takes its bytes from
    // the register reads them too, and takes none.
    const std::uint8_t* from = r.sourceBack == 0 ? code + 1 : d - r.sourceBack;
    if (count > kRegisterCount) [[unlikely]] {
        // Up to 32 bytes, as most longer codes are, in two moves.
        if (count > 2 * kRegisterCount) return longRegisterCode(r.movesAt, from, count, d, last);
        last = registerMove(r.movesAt, 16, from, d, last);
        from += r.movesAt == 0 ? 16 : 0;  // a code that reads the register reads no further
        d += 16;
        count -= 16;
    }
    return registerMove(r.movesAt, count, from, d, last);
}

using WindowFill = void (*)(const std::uint8_t*, std::size_t, CodeWindow&);

// Codes in blocks of kBlockCodes, once every source lies inside the output,
// each block checked once: its codes' reads stay inside src, its writes inside
// the saved chunks, and none of its codes can complete the output. A block's
// codes begin kMaxRead bytes or more before the window's end, and so does the
// code after each pair's first, so their lengths, counts and pair lengths are
// the window's.
constexpr std::size_t kBlockCodes = 8;
static_assert(kBlockCodes % 2 == 0);

#define SSSE3_INLINE __attribute__((target("ssse3"), always_inline))

__attribute__((target("ssse3"))) void codeBlocks(const WideRun& run, Decode& s, SavedAhead& saved,
                                                 const FinalBytes& onFinal, WindowFill fill) {
    constexpr std::size_t kBlockCount = kBlockCodes * 255;
    constexpr std::size_t kBlockRead = kBlockCodes * kMaxRead;
    // The block's codes write no further than where they end.
    constexpr std::size_t kBlockWrite = kBlockCount;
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
    __m128i last = load16(dst + pos - 16);
    const auto runCode = [&](std::size_t offset) SSSE3_INLINE {
        const std::uint8_t* code = src + windowStart + offset;
        const std::size_t count = codes.counts[offset];
        last = registerCode(run.registerCodes[*code], code, count, dst + pos, last);
        pos += count;
    };
    while (pos <= stop && windowStart + at <= inEnd) {
        if (!roomAhead(run, s.dst, saved, pos, kBlockWrite, onFinal)) break;
        if (windowStart + at + kBlockRead > windowEnd) {
            windowStart += at;
            at = 0;
            windowEnd = std::min(s.src.size(), windowStart + kLengthWindow);
            fill(src + windowStart, windowEnd - windowStart, codes);
        }
        for (std::size_t k = 0; k < kBlockCodes; k += 2) {
            const std::size_t first = at;
            const std::size_t second = first + codes.lengths[first];
            at = first + codes.pairLengths[first];
            runCode(first);
            runCode(second);
        }
    }
    s.pos = pos;
    s.in = windowStart + at;
}

// Runs the codes while each one's reads and writes stay inside src and dst, its
// source lies inside the output, and the saved chunks reach its writes; stops
// before the first code where any of that fails, for the bytewise loop.
// Needs rows of at least 8 bytes, so that no source lies at or after the output.
void decodeWide(Decode& s, SavedAhead& saved, const FinalBytes& onFinal, WindowFill fill) {
    if (s.src.size() < kMaxRead) return;
    const std::size_t posEnd = static_cast<std::size_t>(std::min<std::int64_t>(s.total, s.dst.size()));
    const CodeTable table = codeTable(s.width);
    const WideRun run {table, registerCodes(table), s.src.size() - kMaxRead, posEnd,
                       std::max<std::size_t>(32, 2 * static_cast<std::size_t>(s.width) + 8)};
    singleCodes(run, s, saved, std::min(run.posEnd, run.maxBack), onFinal);
    codeBlocks(run, s, saved, onFinal, fill);
    singleCodes(run, s, saved, run.posEnd, onFinal);
}

#endif

bool available(Decoder decoder) {
#if ENGINE_X86_SIMD
    const plat::CpuFeatures& cpu = plat::cpuFeatures();
    switch (decoder) {
    case Decoder::Bytewise: return true;
    case Decoder::Wide: return cpu.ssse3;
    case Decoder::WideAvx2: return cpu.ssse3 && cpu.avx2;
    case Decoder::WideAvx512: return cpu.ssse3 && cpu.avx512bw;
    }
    return false;
#else
    return decoder == Decoder::Bytewise;
#endif
}

Decoder bestDecoder() {
    for (const Decoder d : {Decoder::WideAvx512, Decoder::WideAvx2, Decoder::Wide})
        if (available(d)) return d;
    return Decoder::Bytewise;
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
    std::vector<Decoder> decoders;
    for (const Decoder d : {Decoder::Bytewise, Decoder::Wide, Decoder::WideAvx2, Decoder::WideAvx512})
        if (available(d)) decoders.push_back(d);
    return decoders;
}

int decode(Decoder decoder, std::span<const std::uint8_t> src, std::span<std::uint8_t> dst, const FinalBytes& onFinal,
           Rest rest) {
    if (!available(decoder)) decoder = bestDecoder();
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
    if (decoder != Decoder::Bytewise && s.width >= 8 && s.total >= static_cast<std::int64_t>(kChunk)) {
        // Rows of 8 bytes or more read no byte at or after the output, so
        // only the bytes the decode does not write need zeroing: the first
        // two where the stream lacks them, and those after where it stops.
        if (zeroRest) std::fill_n(dst.begin(), std::min<std::size_t>(2, dst.size()), std::uint8_t {0});
        storeFirstBytes(s);
        SavedAhead saved(s.pos, !zeroRest);
        const WindowFill fill = decoder == Decoder::WideAvx512 ? fillWindowAvx512
                                : decoder == Decoder::WideAvx2 ? fillWindowAvx2
                                                               : fillWindow;
        decodeWide(s, saved, onFinal, fill);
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
    return decode(bestDecoder(), src, dst, onFinal, rest);
}

}  // namespace tx04

int TDIBUnit::DecodeTX04(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    return tx04::decode(src, dst);
}
