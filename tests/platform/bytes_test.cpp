/*
 * Checks a bounds-checked byte reader and the writer that matches it. The reader walks a buffer
 * from front to back; a read that does not fit yields zero or an empty value and latches a
 * failure, which ok() reports. Because that failure sticks, the tests make a fresh reader for each
 * new case. The last test sends fields through the writer and reads them back.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteReader, ReadsLittleEndianAndLatchesFailurePastTheEnd) {
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0xFF, 0xFE};
    plat::ByteReader r(data);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0302);
    // Bytes 04 05 FF FE, lowest first. The high bytes would show up a sign extension.
    EXPECT_EQ(r.u32(), 0xFEFF0504u);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u8(), 0);  // past the end
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);  // stays failed
}

TEST(ByteReader, ShortFieldsFailWithoutMoving) {
    const std::uint8_t data[] = {1, 2, 3};
    plat::ByteReader r(data);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.pos(), 0u);
    plat::ByteReader t(data);
    EXPECT_TRUE(t.take(4).empty());
    EXPECT_FALSE(t.ok());
    plat::ByteReader s(data);
    EXPECT_FALSE(s.seek(4));
    // Seeking to the very end, 3 of 3, is allowed; one past it is not.
    EXPECT_TRUE(plat::ByteReader(data).seek(3));
}

TEST(ByteReader, CStringNeedsItsTerminatorWithinReach) {
    const std::uint8_t data[] = {'a', 'b', 0, 'c', 'd'};
    plat::ByteReader r(data);
    EXPECT_EQ(r.cstr(8), "ab");
    EXPECT_EQ(r.pos(), 3u);
    EXPECT_EQ(r.cstr(8), "");  // "cd" has no NUL
    EXPECT_FALSE(r.ok());
    plat::ByteReader limited(data);
    EXPECT_EQ(limited.cstr(2), "");  // NUL lies beyond the limit
    EXPECT_FALSE(limited.ok());
}

// An empty buffer may have no storage at all; the reader must not hand its
// null pointer to the C string functions.
TEST(ByteReader, EmptyBufferReadsNothingSafely) {
    plat::ByteReader none;
    EXPECT_TRUE(none.match(""));
    EXPECT_FALSE(none.match("A"));
    EXPECT_TRUE(none.take(0).empty());
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.cstr(4), "");
    EXPECT_FALSE(none.ok());
}

TEST(ByteWriter, WritesFieldsThatTheReaderReadsBack) {
    plat::ByteWriter w;
    w.text("ARCG");
    w.u32(0x00010000);
    w.i16(-10);
    w.cstr("SE");
    w.zeros(2);
    // Offset 8 follows the four letters and the four-byte number, so this overwrites the -10 in
    // place without adding bytes.
    w.patchU16(8, 0x1234);
    plat::ByteReader r(w.data());
    EXPECT_TRUE(r.match("ARCG"));
    EXPECT_EQ(r.u32(), 0x00010000u);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.cstr(10), "SE");
    // The two bytes from zeros() are left once the reader has passed the string's terminator.
    EXPECT_EQ(r.remaining(), 2u);
}

}  // namespace
