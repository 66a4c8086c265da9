#include <gtest/gtest.h>

#include <random>
#include <string>

#include "graphics/dibunit.h"
#include "graphics/tx04.h"
#include "tools/tx04writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// No expected output in decodeCases contains this value, since a stray write of the same byte
// would go unseen.
constexpr std::uint8_t kUntouched = 0xEE;

Bytes raw(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Header of a stream: W, H, first bytes.
Bytes header(int w, int h, int first0, int first1) {
    // The result is 10 bytes: signature, W and H as 16-bit little-endian, then the two first
    // bytes. Codes therefore start at offset 10.
    return tools::Tx04Writer(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                             static_cast<std::uint8_t>(first0), static_cast<std::uint8_t>(first1))
        .take();
}

Bytes iota(int from, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(from + i));
    return out;
}

struct DecodeCase {
    const char* name;
    Bytes stream;
    // -1 without a signature, 0 for another version or a cut header, otherwise W x H from the
    // header, even if damage stopped the output earlier.
    int result;
    Bytes output;          // the bytes expected from dst[0] on
    std::size_t capacity;  // dst size; every byte past output must stay untouched
};

std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases;
    auto add = [&](const char* name, Bytes stream, int result, Bytes output, std::size_t capacity = 0) {
        // Capacity 0 asks for the default: the output, 255 for the largest count byte and 32 for
        // the longest literal. A 4-byte output gets 291 bytes, of which 287 must keep their fill.
        if (capacity == 0) capacity = output.size() + 255 + 32;
        cases.push_back({name, std::move(stream), result, std::move(output), capacity});
    };
    const Bytes version3 = raw({'T', 'X', '0', '3', 4, 0, 1, 0, 7, 9, 0x08});
    add("another version writes nothing", version3, 0, {});
    add("capital O is no signature", raw({'T', 'X', 'O', '4', 4, 0, 1, 0, 7, 9, 0x08}), -1, {});
    add("too short for a signature", raw({'T', 'X'}), -1, {});
    add("header cut short", raw({'T', 'X', '0', '4', 4, 0}), 0, {});

    // Below 0x40, bits 3 to 5 hold the distance less 1 and the low three bits the count less 2, so
    // 0x08 is distance 2, count 2. Low bits of 7 mean that a count byte follows, as in 0x07.
    add("near copy d2 n2", concat(header(4, 1, 7, 9), raw({0x08})), 4, raw({7, 9, 7, 9}));
    add("near copy with a count byte repeats the last byte", concat(header(6, 1, 1, 2), raw({0x07, 4})), 6,
        raw({1, 2, 2, 2, 2, 2}));
    // 0x17 is distance 3 with its count in the next byte. Six bytes from 3 back overlap the
    // output, so the copy must see bytes it has just written itself.
    add("near copy d3 repeats a pixel", concat(header(9, 1, 1, 2), raw({0xE0, 3, 0x17, 6})), 9,
        raw({1, 2, 3, 1, 2, 3, 1, 2, 3}));
    add("near copy of count 0 copies nothing", concat(header(3, 1, 1, 2), raw({0x07, 0, 0xE0, 5})), 3,
        raw({1, 2, 5}));
    for (int middle : {0x00, 0xFF, 0x1F})
        add("far copy ignores the middle byte", concat(header(9, 1, 1, 2), raw({0xE1, 3, 4, 0xC3, middle, 5})), 9,
            raw({1, 2, 3, 4, 1, 2, 3, 4, 1}));
    // The low five bits of 0xDF are 31, which means distance 32. With 34 bytes written the source
    // is offset 2, giving 2, 3.
    add("far copy from 32 back", concat(concat(header(36, 1, 0, 1), concat(raw({0xFF}), iota(2, 32))), raw({0xDF, 0xAA, 2})),
        36, concat(iota(0, 34), raw({2, 3})));
    // From 0x40 to 0x7F, bits 2 to 5 hold the column shift plus 8 and the low two bits the count
    // less 2, with 3 announcing a count byte. 0x61 is shift 0, count 3: source offset 4 - 4 = 0.
    add("row above, straight up", concat(header(4, 2, 1, 2), raw({0xE1, 3, 4, 0x61, 0xE0, 9})), 8,
        raw({1, 2, 3, 4, 1, 2, 3, 9}));
    // The source is 12 - 4 - 8 = 0: a shift wider than the row reaches past the row above, here to
    // the first row.
    add("row above, 8 columns left",
        concat(concat(header(4, 4, 0, 1), concat(raw({0xE9}), iota(2, 10))), raw({0x41, 0xE0, 0x63})), 16,
        concat(concat(iota(0, 12), raw({0, 1, 2})), raw({0x63})));
    // The first copy reads from 12 - 12 + 7 = 7. The second reads from 14 - 12 + 7 = 9, five bytes
    // back, so after 9, 10, 11 it meets the 7 and 8 just written.
    add("row above, 7 columns right", concat(concat(header(12, 2, 0, 1), concat(raw({0xE9}), iota(2, 10))),
                                             raw({0x7C, 0x7F, 10})),  // col +7, n 2; then col +7, n 10
        24, concat(iota(0, 12), raw({7, 8, 9, 10, 11, 7, 8, 9, 10, 11, 7, 8})));  // overlaps its own output
    add("two rows above", concat(header(3, 3, 1, 2), raw({0xE2, 3, 4, 5, 0xE0, 6, 0xA1})), 9,
        raw({1, 2, 3, 4, 5, 6, 1, 2, 3}));
    add("two rows above with a count byte", concat(header(2, 4, 1, 2), raw({0xE1, 3, 4, 0xA3, 4})), 8,
        raw({1, 2, 3, 4, 1, 2, 3, 4}));
    add("literal 0xE0 copies one byte", concat(header(3, 1, 1, 2), raw({0xE0, 3, 0xAA})), 3, raw({1, 2, 3}));
    add("literal 0xFF copies 32 bytes", concat(concat(header(34, 1, 1, 2), raw({0xFF})), iota(3, 32)), 34,
        concat(raw({1, 2}), iota(3, 32)));
    add("W x H = 2 reads no code", concat(header(2, 1, 5, 6), raw({0xFF, 1, 2, 3})), 2, raw({5, 6}));
    add("W x H below 2 still stores the first bytes", concat(header(1, 1, 5, 6), raw({0xE0, 1})), 1, raw({5, 6}));
    // Counts are not trimmed to W x H: the first bytes and a copy of 20 fill 22 bytes, while the
    // result stays 4.
    add("the last code runs on into the spare bytes", concat(header(4, 1, 7, 9), raw({0x07, 20})), 4,
        concat(raw({7}), Bytes(21, 9)));
    add("a literal runs on into the spare bytes", concat(header(3, 1, 1, 2), concat(raw({0xE4}), iota(3, 5))), 3,
        concat(raw({1, 2}), iota(3, 5)));

    // Damaged streams stop where the damage starts.
    add("distance beyond the start", concat(header(4, 2, 1, 2), raw({0x18, 0xE0, 3})), 8, raw({1, 2}));
    // The source would be 2 - 4 = -2, before the output begins. The result is still 8, so it does
    // not tell a caller about the damage.
    add("row above in the first row", concat(header(4, 2, 1, 2), raw({0x61})), 8, raw({1, 2}));
    add("two rows above in the second row", concat(header(4, 2, 1, 2), raw({0xE1, 3, 4, 0xA1})), 8,
        raw({1, 2, 3, 4}));
    // 0xE5 asks for 6 bytes and 2 are left; those 2 are stored before decoding stops.
    add("literal cut short", concat(header(8, 1, 1, 2), raw({0xE5, 3, 4})), 8, raw({1, 2, 3, 4}));
    add("count byte missing", concat(header(8, 1, 1, 2), raw({0x07})), 8, raw({1, 2}));
    add("far operands missing", concat(header(8, 1, 1, 2), raw({0xC0, 0})), 8, raw({1, 2}));
    add("codes run out", header(8, 1, 1, 2), 8, raw({1, 2}));
    add("first bytes missing", raw({'T', 'X', '0', '4', 8, 0, 1, 0, 5}), 8, raw({5}));
    add("output ends before W x H", concat(header(100, 100, 1, 2), raw({0x07, 255})), 10000, Bytes {1, 2, 2, 2, 2},
        5);
    add("a count past the end of dst", concat(header(4, 1, 1, 2), raw({0x07, 200})), 4, raw({1, 2, 2, 2, 2, 2}), 6);
    // The product -300 x -1 is a plausible 300, but the row above would lie at 2 + 300 = 302,
    // beyond the 289 bytes of dst.
    add("negative width points past dst", concat(header(-300, -1, 1, 2), raw({0x61})), 300, raw({1, 2}));
    return cases;
}

TEST(TX04, DecodesEachCodeAsStoredAndStopsAtDamage) {
    for (const auto& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        Bytes dst(c.capacity, kUntouched);
        EXPECT_EQ(TDIBUnit::DecodeTX04(c.stream, dst), c.result);
        // Must hold first, as the next check forms an iterator at output.size().
        ASSERT_LE(c.output.size(), dst.size());
        EXPECT_EQ(Bytes(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(c.output.size())), c.output);
        for (std::size_t i = c.output.size(); i < dst.size(); ++i) ASSERT_EQ(dst[i], kUntouched) << "byte " << i;
    }
}

TEST(TX04, WriterEmitsTheShortFormsOnlyWhereTheyFit) {
    tools::Tx04Writer w(1, 1, 0, 0);
    w.nearCopy(1, 2);
    w.nearCopy(8, 8);
    w.nearCopy(2, 9);
    w.aboveCopy(-8, 4);
    w.aboveCopy(7, 5);
    w.twoAboveCopy(0, 2);
    w.twoAboveCopyLong(0, 2);
    w.farCopy(32, 255, 0x12);
    // Distance 8, count 8 still fits one byte: 7 << 3 | 6 = 0x3E. Count 9 does not, so 0x0F is
    // followed by 9. Likewise shift 7, count 5 gives 0x40 | 15 << 2 | 3 = 0x7F, then 5.
    const Bytes expect = concat(header(1, 1, 0, 0), raw({0x00, 0x3E, 0x0F, 9, 0x42, 0x7F, 5, 0xA0, 0xA3, 2, 0xDF,
                                                          0x12, 255}));
    EXPECT_EQ(w.bytes(), expect);
    EXPECT_THROW(w.literal({}), std::invalid_argument);
    EXPECT_THROW(w.nearCopy(9, 2), std::invalid_argument);
    EXPECT_THROW(w.aboveCopy(8, 2), std::invalid_argument);
}

// Pictures of several kinds: noise, flat areas, gradients and repeated rows.
Bytes picture(int kind, int rowBytes, int rows, std::mt19937& rng) {
    Bytes out(static_cast<std::size_t>(rowBytes) * rows);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < rowBytes; ++x) {
            auto& b = out[static_cast<std::size_t>(y) * rowBytes + x];
            switch (kind) {
            case 0: b = static_cast<std::uint8_t>(byte(rng)); break;
            // Blocks of 7 by 5 bytes with the values 0, 40 and 80; x = 14, y = 5 gives (2 + 1) % 3
            // = 0.
            case 1: b = static_cast<std::uint8_t>((x / 7 + y / 5) % 3 * 40); break;
            // Three-byte pixels: the row number, a ramp along the row and a constant. Values wrap
            // at 256, so x = 130 gives 260 - 256 = 4.
            case 2: b = static_cast<std::uint8_t>(x % 3 == 0 ? y : x % 3 == 1 ? 2 * x : 7); break;
            // About 200 in 256 bytes repeat the one above; the others take a fresh draw reduced to
            // 0..3. The y > 0 test comes first and keeps the first row from reading before the
            // buffer.
            default: b = y > 0 && byte(rng) < 200 ? out[static_cast<std::size_t>(y - 1) * rowBytes + x]
                                                  : static_cast<std::uint8_t>(byte(rng) % 4); break;
            }
        }
    return out;
}

TEST(TX04, EncoderOutputDecodesToItsInput) {
    std::mt19937 rng(12345);
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 7}, {3, 3}, {12, 1}, {12, 9}, {33, 20}, {300, 40}};
    for (int kind = 0; kind < 4; ++kind)
        for (const auto& [rowBytes, rows] : sizes) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " " << rowBytes << "x" << rows);
            const Bytes in = picture(kind, rowBytes, rows, rng);
            const Bytes stream = tools::encodeTX04(in, rowBytes, rows);
            // The encoder never runs past the end: no spare bytes needed.
            Bytes out(in.size() < 2 ? 2 : in.size(), kUntouched);
            ASSERT_EQ(TDIBUnit::DecodeTX04(stream, out), rowBytes * rows);
            // The decoder stores both first bytes even for a 1x1 picture, so the buffer had at
            // least 2 bytes; the extra one goes before comparing.
            out.resize(in.size());
            ASSERT_EQ(out, in);
            // Among these sizes this holds for 300x40 alone, whose 12000 bytes must shrink below
            // 1500.
            if (kind == 1 && in.size() > 1000) {
                EXPECT_LT(stream.size(), in.size() / 8);
            }
        }
}

// Streams large enough for the wide decoder's path: the encoder's output for
// pictures of each kind, then the same cut short, with bytes changed, and
// random codes behind a valid header.
std::vector<std::pair<std::string, Bytes>> comparedStreams() {
    std::mt19937 rng(2024);
    std::vector<std::pair<std::string, Bytes>> streams;
    // In rows of 8 bytes, a row-above copy shifted 7 right reads 1 byte back; in rows of 7 that
    // distance is 0.
    const std::pair<int, int> sizes[] = {{300, 40}, {2400, 6}, {8, 900}, {9, 700}, {7, 600}, {40, 2}};
    for (int kind = 0; kind < 4; ++kind)
        for (const auto& [rowBytes, rows] : sizes) {
            const std::string name = testing::PrintToString(kind) + " " + testing::PrintToString(rowBytes) + "x" +
                                     testing::PrintToString(rows);
            const Bytes good = tools::encodeTX04(picture(kind, rowBytes, rows, rng), rowBytes, rows);
            streams.emplace_back(name, good);
            for (int cut = 1; cut < 8; ++cut) {
                Bytes shorter = good;
                // At least 11 bytes remain: the header, the first bytes and one code byte. A
                // 1000-byte stream at cut 3 keeps 375 + 3 = 378.
                shorter.resize(std::max<std::size_t>(11, good.size() * cut / 8 + cut));
                streams.emplace_back(name + " cut " + testing::PrintToString(cut), shorter);
            }
            for (int round = 0; round < 6; ++round) {
                Bytes damaged = good;
                // Offsets start at 10, so W and H stay intact for the test that sizes its buffers
                // from them. Round r makes r + 1 changes, which may hit the same byte twice.
                for (int i = 0; i <= round; ++i) damaged[10 + rng() % (damaged.size() - 10)] = static_cast<std::uint8_t>(rng());
                streams.emplace_back(name + " damaged " + testing::PrintToString(round), damaged);
            }
        }
    for (int round = 0; round < 12; ++round) {
        Bytes noise = header(round % 3 ? 64 : 13, 400, 1, 2);
        for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<std::uint8_t>(rng()));
        streams.emplace_back("random codes " + testing::PrintToString(round), noise);
    }
    return streams;
}

// W x H of a stream's header.
std::size_t streamTotal(const Bytes& stream) {
    return static_cast<std::size_t>(stream[4] | stream[5] << 8) * static_cast<std::size_t>(stream[6] | stream[7] << 8);
}

// Every decoder this processor has gives the reference's result and bytes for
// src into capacity bytes: with the rest kept, into bytes that held
// kUntouched, the reference's too; with the rest zeroed, the reference's
// decode into zeroes.
void expectEveryDecoderAgrees(std::span<const std::uint8_t> src, std::size_t capacity,
                              tx04::Rest rest = tx04::Rest::Kept) {
    Bytes expected(capacity, rest == tx04::Rest::Zeroed ? 0 : kUntouched);
    const int expectedResult = tx04::decode(tx04::Decoder::Bytewise, src, expected);
    for (const tx04::Decoder decoder : tx04::availableDecoders()) {
        Bytes got(capacity, kUntouched);
        ASSERT_EQ(tx04::decode(decoder, src, got, {}, rest), expectedResult) << "decoder " << static_cast<int>(decoder);
        ASSERT_EQ(got, expected) << "decoder " << static_cast<int>(decoder);
    }
}

TEST(TX04, EveryDecoderGivesTheReferenceBytes) {
    for (const auto& [name, stream] : comparedStreams()) {
        const std::size_t total = streamTotal(stream);
        // Room for the whole output and spare bytes, for exactly W x H, and for less.
        for (const std::size_t capacity : {total + 1024, total, total / 3 + 5}) {
            SCOPED_TRACE(testing::Message() << name << ", capacity " << capacity);
            expectEveryDecoderAgrees(stream, capacity);
        }
    }
}

TEST(TX04, BytesReportedFinalStayAsTheyWere) {
    std::mt19937 rng(7);
    const int rowBytes = 600;
    const int rows = 200;
    const Bytes in = picture(3, rowBytes, rows, rng);
    const Bytes stream = tools::encodeTX04(in, rowBytes, rows);
    for (const tx04::Decoder decoder : tx04::availableDecoders()) {
        SCOPED_TRACE(static_cast<int>(decoder));
        Bytes out(in.size() + 1024);
        std::vector<Bytes> snapshots;
        const tx04::FinalBytes onFinal = [&](std::size_t finalBytes) {
            ASSERT_TRUE(snapshots.empty() || finalBytes >= snapshots.back().size());
            snapshots.emplace_back(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(finalBytes));
        };
        ASSERT_EQ(tx04::decode(decoder, stream, out, onFinal), rowBytes * rows);
        EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
        if (decoder != tx04::Decoder::Bytewise) {
            EXPECT_GT(snapshots.size(), 10u);
        }
        for (const Bytes& s : snapshots) ASSERT_TRUE(std::equal(s.begin(), s.end(), out.begin()));
    }
}

// The wide decoder runs its codes in blocks, checked once a block against the
// stream's end, the output's end and dst's end, and falls back to checking each
// code near them: wherever the stream or dst ends, the bytes are the reference's.
TEST(TX04, WideDecoderAgreesWhereverTheStreamOrOutputEnds) {
    std::mt19937 rng(99);
    const int rowBytes = 300;
    // Pictures of a few heights, so that the blocks of codes end at other
    // places; noise gives blocks of long literals that reach the ends of the
    // windows of the stream the decoder reads ahead.
    for (const auto& [kind, rows] : {std::pair {3, 40}, {3, 41}, {3, 43}, {0, 40}, {0, 41}}) {
        const std::size_t total = static_cast<std::size_t>(rowBytes) * rows;
        const Bytes stream = tools::encodeTX04(picture(kind, rowBytes, rows, rng), rowBytes, rows);
        ASSERT_GT(stream.size(), 600u);
        for (std::size_t size = stream.size() - 400; size <= stream.size(); ++size)
            for (const std::size_t capacity : {total + 1024, total, total - 700}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << rows << " rows, stream of " << size
                                                << " bytes, capacity " << capacity);
                expectEveryDecoderAgrees(std::span(stream).first(size), capacity);
            }
        // Codes after the output is complete are never run.
        Bytes longer = stream;
        longer.insert(longer.end(), stream.begin() + 10, stream.end());
        for (std::size_t capacity = total - 2500; capacity <= total + 2500; ++capacity) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << rows << " rows, capacity " << capacity);
            expectEveryDecoderAgrees(longer, capacity);
        }
    }
    // Literals of 32 bytes after a run of single-byte codes: each run's length
    // puts the blocks of codes at another place against the windows' ends.
    std::uniform_int_distribution<int> byte(0, 255);
    const int literalRow = 64;
    const std::size_t literalTotal = static_cast<std::size_t>(literalRow) * 300;
    for (int shift = 0; shift < 264; ++shift) {
        SCOPED_TRACE(testing::Message() << "literals after " << shift << " single-byte codes");
        tools::Tx04Writer w(literalRow, 300, 1, 2);
        std::size_t written = 2;
        auto literal = [&] {
            Bytes bytes(32);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
            w.literal(bytes);
            written += bytes.size();
        };
        for (int i = 0; i < 5; ++i) literal();
        for (int i = 0; i < shift; ++i, written += 2) w.nearCopy(1, 2);
        while (written < literalTotal) literal();
        expectEveryDecoderAgrees(w.bytes(), literalTotal + 1024);
    }
}

// A decode told to zero the rest gives, whatever dst held before, the bytes of
// a decode into zeroed memory: where the stream is damaged or cut short, where
// dst ends early, and where the header is wrong.
TEST(TX04, ZeroedRestGivesTheBytesOfADecodeIntoZeroes) {
    const auto compare = [](std::span<const std::uint8_t> src, std::size_t capacity) {
        expectEveryDecoderAgrees(src, capacity, tx04::Rest::Zeroed);
    };
    for (const auto& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        compare(c.stream, c.capacity);
    }
    for (const auto& [name, stream] : comparedStreams()) {
        const std::size_t total = streamTotal(stream);
        for (const std::size_t capacity : {total + 1024, total / 3 + 5}) {
            SCOPED_TRACE(testing::Message() << name << ", capacity " << capacity);
            compare(stream, capacity);
        }
    }
    // One or both first bytes missing from a stream the wide decoder would take.
    const Bytes whole = header(300, 40, 1, 2);
    for (const std::size_t size : {8u, 9u}) {
        SCOPED_TRACE(testing::Message() << "stream of " << size << " bytes");
        compare(std::span(whole).first(size), 300 * 40 + 1024);
    }
}

}  // namespace
