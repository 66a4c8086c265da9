/*
 * Checks how TDIBUnit loads picture records: raw ones, compressed ones and JPEG data. scene()
 * makes a picture, bm() and bc() turn it into the bytes of a record, RecordFile::open() puts these
 * in a scratch file, and image() takes the loaded pixels out for comparison with the source.
 * Damaged input follows the same path: a bad header must leave the unit as it was, while bad pixel
 * data still gives a picture of the size in the header. The random generators have fixed seeds, so
 * a failing case can be repeated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "graphics/arcload.h"
#include "graphics/dibunit.h"
#include "graphics/rowdelta.h"
#include "graphics/tx04.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "tools/arcwriter.h"
#include "tools/imagerecord.h"
#include "tools/scratch.h"
#include "tools/tx04writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tools::RecordPicture;

// Gives the record with its pixels uncompressed.
Bytes bm(const RecordPicture& p) {
    plat::ByteWriter w;
    tools::writeBM(w, p);
    return w.take();
}

// Gives the record with its pixels as a compressed stream of row deltas. Tests that build or
// damage a stream themselves call writeBCStream instead.
Bytes bc(const RecordPicture& p) {
    plat::ByteWriter w;
    tools::writeBC(w, p);
    return w.take();
}

// Gradients, a few shapes and some noise, in every byte of every pixel.
RecordPicture scene(int width, int height, int bitCount, unsigned seed) {
    RecordPicture p = RecordPicture::blank(width, height, bitCount);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-3, 3);
    const int bpp = p.bytesPerPixel();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Apart from the noise, the bytes of a pixel inside the box are constant (17, 57, 97
            // and 137), which gives the compressor repeats. Outside it they change with x and y.
            const bool inBox = x > width / 4 && x < width / 2 && y > height / 3;
            for (int b = 0; b < bpp; ++b) {
                int v = inBox ? 40 * b + 17 : (x * (b + 1) + y * 2) % 256;
                // Noise falls on every fifth diagonal. It can take v just below 0 or above 255,
                // and the cast to a byte then wraps it.
                if ((x + y) % 5 == 0) v += noise(rng);
                p.pixel(x, y)[b] = static_cast<std::uint8_t>(v);
            }
        }
    // The row filler bytes are stored as they are, too.
    for (int y = 0; y < height; ++y)
        for (int i = width * bpp; i < p.stride(); ++i) p.row(y)[i] = static_cast<std::uint8_t>(0xF0 + i);
    return p;
}

// Copies the rows alone, Stride times Height bytes. After a load PixelBytes() is longer than that
// by 1024 spare bytes.
Bytes image(const TDIBUnit& u) {
    const auto px = u.PixelBytes();
    return Bytes(px.begin(), px.begin() + static_cast<std::ptrdiff_t>(u.Stride) * u.Height);
}

class RecordFile : public ::testing::Test {
protected:
    // Each call writes the same file name again, so be done with one handle before opening the
    // next record.
    plat::File open(const Bytes& bytes, std::int64_t at = 0) {
        plat::File f = plat::File::openReadReal(scratch_.write("record.bin", bytes));
        f.seek(at);
        return f;
    }
    tools::ScratchDir scratch_;
};

TEST_F(RecordFile, DepthsSetLayoutAlphaAndPosition) {
    const struct {
        int bits;
        int bytesPerPixel;
        // Rows are rounded up to a multiple of four bytes: three pixels take 3, 6, 9 and 12 bytes,
        // which become 4, 8, 12 and 12.
        int stride;  // for width 3
        bool alpha;
        int x;
        int y;
    } cases[] = {
        {8, 1, 4, false, 0, 0},
        {16, 2, 8, false, 0, 0},
        {24, 3, 12, false, -10, 20},
        {32, 4, 12, true, -10, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        RecordPicture p = scene(3, 2, c.bits, 1);
        // 0xFFF6 is -10 as a signed 16-bit value. The position must arrive at 24 and 32 bits. At 8
        // and 16 bits the unit must report 0, 0 although the picture has a position there too.
        p.X = static_cast<std::int16_t>(0xFFF6);
        p.Y = 20;
        for (const auto& record : {bm(p), bc(p)}) {
            plat::File f = open(record);
            TDIBUnit u;
            u.Load(f);
            EXPECT_EQ(u.Width, 3);
            EXPECT_EQ(u.Height, 2);
            EXPECT_EQ(u.BytesPerPixel, c.bytesPerPixel);
            EXPECT_EQ(u.Stride, c.stride);
            EXPECT_EQ(u.Alpha, c.alpha);
            EXPECT_EQ(u.HasAlpha, c.alpha ? 1 : 0);
            EXPECT_EQ(u.X, c.x);
            EXPECT_EQ(u.Y, c.y);
            EXPECT_EQ(u.BitCount(), c.bits);
            EXPECT_EQ(u.PixelBytes().size(), static_cast<std::size_t>(c.stride * 2) + 1024);
            EXPECT_EQ(image(u), p.Pixels);
            // Load leaves the handle open, so that the caller can read on from it.
            EXPECT_TRUE(f.valid());
        }
    }
}

TEST_F(RecordFile, ColourTablesAreReadAsTheHeaderSays) {
    // Neighbouring bytes differ by 7, so a table read from a shifted place does not match. A
    // shorter table equals the front of a longer one, which lets the expected bytes be made apart
    // from the stored ones.
    auto table = [](std::size_t n) {
        Bytes t(n);
        for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return t;
    };
    // At 8 bits an entry takes four bytes and a count of 0 means all 256, so 1024 bytes; 16
    // entries make 64. A count of 300 stores 1200 bytes: the unit keeps 1024, and the other 176
    // must still be skipped to reach the pixels. At 24 bits the count is taken as bytes, so 5
    // gives 5 and not 20.
    const struct {
        int bits;
        std::uint32_t clrUsed;
        std::size_t stored;    // table bytes in the record
        std::size_t expected;  // bytes that reach the unit
    } cases[] = {
        {8, 0, 1024, 1024}, {8, 16, 64, 64}, {8, 300, 1200, 1024}, {24, 5, 5, 5}, {16, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.clrUsed);
        RecordPicture p = scene(4, 2, c.bits, 2);
        p.ClrUsed = c.clrUsed;
        p.Colors = table(c.stored);
        plat::File f = open(bm(p));
        TDIBUnit u;
        u.Load(f);
        ASSERT_EQ(u.Width, 4);
        const Bytes expected = table(c.expected);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), u.Palette()));
        // What a short table does not fill must be zero, not pixel data that follows it in the
        // record.
        for (std::size_t i = c.expected; i < 1024; ++i) ASSERT_EQ(u.Palette()[i], 0) << i;
        EXPECT_EQ(image(u), p.Pixels);
    }

    // 32-bit records get the standard masks, whatever they store.
    RecordPicture p = scene(2, 2, 32, 3);
    // Twelve bytes are the room of three 32-bit masks. None of the 0x55 bytes may reach the unit.
    p.Colors = Bytes(12, 0x55);
    plat::File f = open(bm(p));
    TDIBUnit u;
    u.Load(f);
    // Read as little-endian values these are 0x00FF0000, 0x0000FF00 and 0x000000FF, for red, green
    // and blue.
    const Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    EXPECT_TRUE(std::equal(masks.begin(), masks.end(), u.Palette()));
}

TEST_F(RecordFile, CompressedRowsUndoTheDeltaLeftToRight) {
    RecordPicture p = RecordPicture::blank(3, 1, 24);
    tools::Tx04Writer s(12, 1, 10, 5);
    // After the start bytes 10 and 5, the 3 completes the first pixel, which stands as it is.
    // Adding 1 1 1 to 10 5 3 gives 11 6 4, and adding 2 0 0 to that gives 13 6 4. Each pixel thus
    // builds on its left neighbour's finished value, so the order cannot be reversed.
    const Bytes rest = {3, 1, 1, 1, 2, 0, 0, 0xA, 0xB, 0xC};
    s.literal(rest);
    plat::ByteWriter w;
    tools::writeBCStream(w, p, s.bytes());
    plat::File f = open(w.take());
    TDIBUnit u;
    u.Load(f);
    ASSERT_EQ(u.Width, 3);
    // The three filler bytes carry no delta.
    EXPECT_EQ(image(u), (Bytes {10, 5, 3, 11, 6, 4, 13, 6, 4, 0xA, 0xB, 0xC}));
}

TEST_F(RecordFile, AFlatPictureAtTheStreamsBestRatioLoads) {
    // Long copies of 255 bytes for two stream bytes: as small as a stream gets.
    RecordPicture p = RecordPicture::blank(800, 600, 24);
    for (auto& b : p.Pixels) b = 0x5A;
    const Bytes record = bc(p);
    // The pixels take 1,440,000 bytes. At 255 bytes for two stream bytes they need about 11,300,
    // just under the bound of 12,000. A check that refuses pictures too large for their record
    // must still let this ratio through.
    ASSERT_LT(record.size(), p.Pixels.size() / 120);
    plat::File f = open(record);
    TDIBUnit u;
    u.Load(f);
    ASSERT_EQ(u.Width, 800);
    EXPECT_EQ(image(u), p.Pixels);
}

TEST_F(RecordFile, RecordsLoadOneAfterAnotherFromOneHandle) {
    const RecordPicture first = scene(5, 3, 24, 4);
    RecordPicture second = scene(7, 4, 24, 5);
    second.X = 100;
    const Bytes a = bm(first);
    const Bytes b = bc(second);
    // A raw, a compressed and another raw record lie end to end. Each load must leave the handle
    // exactly where its own record ends, or the next load starts at the wrong place.
    Bytes file = a;
    file.insert(file.end(), b.begin(), b.end());
    file.insert(file.end(), a.begin(), a.end());
    plat::File f = open(file);

    TDIBUnit u1, u2, u3;
    u1.Load(f);
    EXPECT_EQ(f.tell(), static_cast<std::int64_t>(a.size()));
    u2.Load(f);
    EXPECT_EQ(f.tell(), static_cast<std::int64_t>(a.size() + b.size()));
    u3.LoadAndClose(f);
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(image(u1), first.Pixels);
    EXPECT_EQ(image(u2), second.Pixels);
    EXPECT_EQ(u2.X, 100);
    EXPECT_EQ(image(u3), first.Pixels);
}

TEST_F(RecordFile, ARawBitmapLeavesTheHandleAfterItsPixels) {
    const RecordPicture p = scene(3, 3, 24, 6);
    Bytes record = bm(p);
    const std::uint32_t pixelsEnd = static_cast<std::uint32_t>(record.size());
    // A record size that claims more than the pixels: the handle still stands
    // right after them.
    for (int i = 0; i < 4; ++i) record[2 + i] = static_cast<std::uint8_t>((pixelsEnd + 100) >> (8 * i));
    // The extra bytes are really in the file, so a load that followed the size field would end 100
    // bytes further on and be noticed.
    record.resize(record.size() + 100, 0x77);
    plat::File f = open(record);
    TDIBUnit u;
    u.Load(f);
    EXPECT_EQ(f.tell(), pixelsEnd);
}

TEST_F(RecordFile, ShortPixelDataLeavesTheRestZero) {
    const RecordPicture p = scene(4, 4, 24, 7);
    for (const Bytes& whole : {bm(p), bc(p)}) {
        // The picture has four rows of 12 bytes, 48 in all. The raw record keeps 28 of them, and
        // the compressed one loses the last 20 bytes of its data. In both, the front of the
        // picture must still be right and its last byte 0.
        const Bytes cut(whole.begin(), whole.end() - 20);
        plat::File f = open(cut);
        TDIBUnit u;
        u.Load(f);
        ASSERT_EQ(u.Width, 4);
        const Bytes got = image(u);
        EXPECT_EQ(got.back(), 0);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), Bytes(p.Pixels.begin(), p.Pixels.begin() + 8));
    }
}

TEST_F(RecordFile, ALoadReplacesEarlierPixels) {
    TDIBUnit u;
    // The unit starts larger, deeper and with a position, so anything that outlives the load shows
    // in the checks below.
    u.Create(50, 50, 24);
    u.X = 9;
    const RecordPicture p = scene(2, 2, 8, 8);
    plat::File f = open(bm(p));
    u.Load(f);
    EXPECT_EQ(u.Width, 2);
    EXPECT_EQ(u.X, 0);
    // Two pixels of one byte are padded to a row of 4, so two rows take 8 bytes.
    EXPECT_EQ(u.PixelBytes().size(), 8u + 1024);
}

// Records a reader must refuse leave the unit as it was, and close the
// handle when asked.
TEST_F(RecordFile, DamagedHeadersLeaveTheUnitUnchanged) {
    const Bytes good = bm(scene(4, 4, 24, 9));
    // Gives a copy of the good record with one little-endian field replaced. The width is at byte
    // 18 and the height at 22; withU16 does the same for the type at 0 and the bit count at 28.
    auto withU32 = [&](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return b;
    };
    auto withU16 = [&](std::size_t at, std::uint16_t v) {
        Bytes b = good;
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    // The file header has 14 bytes and the info header 40, so the cuts at 13 and 53 bytes each
    // miss the last byte of one of them.
    const struct {
        const char* name;
        Bytes record;
    } cases[] = {
        {"empty", {}},
        {"shorter than the file header", Bytes(good.begin(), good.begin() + 13)},
        {"shorter than the info header", Bytes(good.begin(), good.begin() + 53)},
        {"another type", withU16(0, 'B' | ('X' << 8))},
        {"zero width", withU32(18, 0)},
        {"negative width", withU32(18, 0xFFFFFFFF)},
        {"zero height", withU32(22, 0)},
        {"top-down height", withU32(22, static_cast<std::uint32_t>(-4))},
        {"4 bits", withU16(28, 4)},
        {"1 bit", withU16(28, 1)},
        {"absurd width", withU32(18, 100000)},
        {"absurd area", [&] {
             // 30000 x 30000 pixels of 3 bytes are 2,700,000,000 bytes, more than a signed 32-bit
             // size can hold.
             Bytes b = withU32(18, 30000);
             for (int i = 0; i < 4; ++i) b[22 + i] = static_cast<std::uint8_t>(30000 >> (8 * i));
             return b;
         }()},
        {"overflowing size", withU32(22, 0x7FFFFFFF)},
        {"overflowing both", [&] {
             // The bytes FF FF FF 7F make 0x7FFFFFFF, the largest signed 32-bit value, here in
             // width and height alike.
             Bytes b = withU32(18, 0x7FFFFFFF);
             for (int i = 0; i < 4; ++i) b[22 + i] = i == 3 ? 0x7F : 0xFF;
             return b;
         }()},
        {"compressed picture larger than its record can hold", [] {
             // 4000 x 4000 at 24 bits from a stream of ten bytes and one code.
             RecordPicture p = RecordPicture::blank(1, 1, 24);
             // The size is changed after a 1 x 1 picture is made, so the test itself needs no
             // large buffer. The record then claims 48,000,000 bytes, which would take some
             // 376,000 stream bytes even at the best ratio.
             p.Width = 4000;
             p.Height = 4000;
             tools::Tx04Writer s(12000, 4000, 0, 0);
             s.nearCopyLong(1, 255);
             plat::ByteWriter w;
             tools::writeBCStream(w, p, s.bytes());
             return w.take();
         }()},
        {"JFIF without JPEG data", [&] {
             Bytes b = good;
             // A JFIF file has these letters at byte 6, so they send the load down the JPEG path,
             // where it finds no picture.
             std::memcpy(b.data() + 6, "JFIF", 4);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool close : {false, true}) {
            TDIBUnit u;
            // Gives the unit a size, a pixel and a position that a load would replace. The checks
            // after the refused load look for these same values.
            u.Create(3, 2, 24);
            u.ScanLine(0)[0] = 42;
            u.X = 5;
            plat::File f = open(c.record);
            u.LoadFromHandle(f, static_cast<int>(c.record.size()), close);
            EXPECT_EQ(u.Width, 3);
            EXPECT_EQ(u.Stride, 12);
            EXPECT_EQ(u.X, 5);
            EXPECT_EQ(u.ScanLine(0)[0], 42);
            EXPECT_EQ(f.valid(), !close);
        }
    }
    // No open handle at all.
    plat::File none;
    TDIBUnit u;
    u.Load(none);
    EXPECT_EQ(u.Width, 0);
}

// The header is good here, so the load keeps its size whatever the stream does. The pixels are not
// compared, because what a broken stream leaves in them is not fixed by this test.
TEST_F(RecordFile, DamagedStreamsStayInsideThePixels) {
    RecordPicture p = RecordPicture::blank(4, 4, 24);
    const struct {
        const char* name;
        Bytes stream;
    } cases[] = {
        {"larger than the picture", [] {
             // The stream states 1000 x 1000, and its copies alone make 25,500 bytes, for a
             // picture that has room for 48.
             tools::Tx04Writer s(1000, 1000, 1, 2);
             for (int i = 0; i < 100; ++i) s.nearCopyLong(1, 255);
             return s.take();
         }()},
        {"no signature", {'X', 'X', 'X', 'X'}},
        {"reference before the start", [] {
             tools::Tx04Writer s(12, 4, 1, 2);
             // Just the two start bytes come before this copy, so its source lies ahead of the
             // beginning of the output.
             s.farCopy(32, 200);
             return s.take();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ByteWriter w;
        tools::writeBCStream(w, p, c.stream);
        plat::File f = open(w.take());
        TDIBUnit u;
        u.Load(f);
        EXPECT_EQ(u.Width, 4);
    }
}

TEST_F(RecordFile, RandomPicturesSurviveBothRecordKinds) {
    std::mt19937 rng(99);
    for (int round = 0; round < 12; ++round) {
        // Twelve rounds take each of the four depths three times.
        const int bits = (int[]) {8, 16, 24, 32}[round % 4];
        // The remainder plus one gives 1 to 40 columns, and below 1 to 30 rows, so no picture is
        // empty and row filler of different lengths comes up.
        const int width = 1 + static_cast<int>(rng() % 40);
        const int height = 1 + static_cast<int>(rng() % 30);
        SCOPED_TRACE(testing::Message() << bits << " bits " << width << "x" << height);
        const RecordPicture p = scene(width, height, bits, static_cast<unsigned>(rng()));
        for (const Bytes& record : {bm(p), bc(p)}) {
            plat::File f = open(record);
            TDIBUnit u;
            u.Load(f);
            ASSERT_EQ(image(u), p.Pixels);
        }
    }
}

// Pictures large enough that the delta is undone behind the decoder, whole,
// cut short and with changed bytes: the unit holds what the reference decoder
// and the scalar delta give for the same stream.
TEST_F(RecordFile, LargeCompressedPicturesLoadAsTheReferenceDecodesThem) {
    std::mt19937 rng(17);
    for (const int bits : {16, 24, 32}) {
        // The odd width leaves filler at 16 and 24 bits: 602 bytes become 604, and 903 become 904.
        const RecordPicture p = scene(301, 97, bits, static_cast<unsigned>(rng()));
        const Bytes stream = tools::encodeTX04(tools::applyRowDelta(p), p.stride(), p.Height);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(testing::Message() << bits << " bits, round " << round);
            Bytes damaged = stream;
            // Rounds 1 to 3 keep a quarter, a half and three quarters of the stream. Round 0
            // leaves it whole.
            if (round >= 1 && round <= 3) damaged.resize(stream.size() * round / 4);
            // Rounds 4 and 5 change one byte and leave the first ten alone. The XOR value runs
            // from 1 to 255, since 0 would change nothing.
            if (round >= 4) damaged[10 + rng() % (stream.size() - 10)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            plat::ByteWriter w;
            tools::writeBCStream(w, p, damaged);
            plat::File f = open(w.take());
            TDIBUnit u;
            u.Load(f);
            ASSERT_EQ(u.Width, p.Width);

            // The reference decoder gets the same spare room behind the pixels as a load has. It
            // is cut off again before the comparison, because image() leaves it out.
            Bytes expected(p.Pixels.size() + TDIBUnit::kLoadSpareBytes);
            tx04::decode(tx04::Decoder::Bytewise, damaged, expected);
            // The delta is undone over the full height even when the stream ended early, so the
            // rows past the cut are compared as well.
            rowdelta::undo(rowdelta::Level::Scalar, expected.data(), p.Width, 0, p.Height, p.stride(), p.bytesPerPixel());
            expected.resize(p.Pixels.size());
            ASSERT_EQ(image(u), expected);
            // A damaged stream just has to agree with the reference. The whole one must also give
            // back the source picture, or both decoders could share an error unnoticed.
            if (round == 0) {
                EXPECT_EQ(image(u), p.Pixels);
            }
        }
    }
}

// A picture with red on the top half and blue below, as JPEG bytes.
Bytes jpegPicture(int width, int height) {
    // Pixels are in blue, green, red order without row filler. Green is twice the column, at most
    // 126 for a width of 64; from column 128 on it would wrap.
    Bytes bgr(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            px[0] = y < height / 2 ? 0 : 255;
            px[1] = static_cast<std::uint8_t>(x * 2);
            px[2] = y < height / 2 ? 255 : 0;
        }
    return plat::encodeJpeg(bgr.data(), width, height, width * 3, 90);
}

TEST_F(RecordFile, JpegEntriesDecodeTopRowFirst) {
    const Bytes jpeg = jpegPicture(64, 48);
    ASSERT_GT(jpeg.size(), 100u);
    ASSERT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 10), "JFIF");

    // Inside an archive, as the image archive holds them.
    tools::ArcWriter w;
    // The entry in front moves the picture away from the start of the archive, so the load has to
    // begin where the handle stands.
    w.add("first", "padding before the picture");
    w.add("CG\\ev01", jpeg);
    TArcLoad arc;
    ASSERT_TRUE(w.save(scratch_.file("cg.arc")));
    ASSERT_TRUE(arc.Open(scratch_.file("cg.arc")));
    // The name differs from the stored one in case and must still be found.
    ASSERT_TRUE(arc.OpenFile("cg\\EV01"));
    TDIBUnit u;
    u.X = 3;
    // JPEG data needs its length from the caller: with a size of 0 it is not decoded, as the next
    // test shows.
    u.LoadSized(arc.Handle, arc.EntrySize);
    arc.Close();
    ASSERT_EQ(u.Width, 64);
    ASSERT_EQ(u.Height, 48);
    EXPECT_EQ(u.BytesPerPixel, 3);
    EXPECT_EQ(u.Stride, 192);
    EXPECT_EQ(u.BitCount(), 24);
    EXPECT_EQ(u.X, 3);  // a JPEG carries no position
    EXPECT_FALSE(u.Alpha);
    EXPECT_EQ(u.PixelBytes().size(), 192u * 48 + 1024);
    // JPEG is lossy, so colours may be off by up to 8. Byte 2 of a pixel is red and byte 0 blue.
    EXPECT_NEAR(u.ScanLine(0)[2], 255, 8);    // top: red
    EXPECT_NEAR(u.ScanLine(0)[0], 0, 8);
    EXPECT_NEAR(u.ScanLine(47)[0], 255, 8);   // bottom: blue
    EXPECT_NEAR(u.ScanLine(47)[2], 0, 8);
    // Column 40 was given a green of 2 x 40 = 80, which shows that the columns are in order too.
    EXPECT_NEAR(u.ScanLine(10)[40 * 3 + 1], 80, 8);
}

TEST_F(RecordFile, JpegWithoutItsWholeDataNeverHangs) {
    const Bytes jpeg = jpegPicture(64, 48);
    // Halfway through the entropy-coded data after the start-of-scan marker.
    std::size_t scan = 0;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 100, jpeg.size());
    // The scan index stands on the FF DA marker. With the marker at 600 and 1000 bytes in all, the
    // cut would be at 800, well past the headers.
    const std::size_t half = scan + (jpeg.size() - scan) / 2;
    // The bytes in the file and the size passed in vary separately. A picture must come out once
    // the headers and a part of the scan can be read, whichever of the two sets the end. A size of
    // 0 or less, or an end inside the headers, must give none.
    const struct {
        const char* name;
        std::size_t stored;  // bytes in the file
        int size;            // size passed to the load
        bool decodes;
    } cases[] = {
        {"no size", jpeg.size(), 0, false},
        {"negative size", jpeg.size(), -5, false},
        {"size larger than the file", jpeg.size(), static_cast<int>(jpeg.size()) + 100000, true},
        {"file cut in the scan", half, static_cast<int>(jpeg.size()), true},
        {"size cut in the scan", jpeg.size(), static_cast<int>(half), true},
        {"cut in the headers", 40, static_cast<int>(jpeg.size()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::File f = open(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(c.stored)));
        TDIBUnit u;
        u.LoadFromHandle(f, c.size, true);
        // The handle must be closed whether or not the picture decoded. A refused load leaves the
        // new unit at width 0.
        EXPECT_FALSE(f.valid());
        EXPECT_EQ(u.Width, c.decodes ? 64 : 0);
    }
}

}  // namespace
