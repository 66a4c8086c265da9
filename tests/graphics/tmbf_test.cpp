/*
 * Checks what TMBF gives back, by index and by name, for picture packs built in memory. A pack
 * goes from tools::MbfWriter through a scratch file into TMBF::Load, and the tag in a picture's
 * first pixel byte then tells which record was really read. The picture data size declared in the
 * header decides whether the pictures are loaded at once or lazily, where Unit reads them on
 * demand into a cache of four, unless the caller passes NeverLazy. The later tests alter the built
 * bytes before loading and pin down which pictures survive.
 */
#include "graphics/tmbf.h"

#include <gtest/gtest.h>

#include "graphics/arcload.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "tools/arcwriter.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/scratch.h"

namespace {

constexpr std::size_t kJunk = 64;  // the pack starts inside a larger file, as an archive entry does

enum class Kind { BM, BC };

// A picture whose first pixel byte is its tag, so a picture read from the
// wrong place shows.
std::vector<std::uint8_t> record(int width, int height, int bits, std::uint8_t tag, Kind kind = Kind::BM) {
    // X carries the tag as well, and the pixel bytes count up from it, wrapping at 256: tag 0xB0
    // gives 0xB0, 0xB1 and so on.
    tools::RecordPicture p = tools::RecordPicture::blank(width, height, bits);
    p.X = static_cast<std::int16_t>(tag);
    for (std::size_t i = 0; i < p.Pixels.size(); ++i) p.Pixels[i] = static_cast<std::uint8_t>(tag + i);
    plat::ByteWriter out;
    if (kind == Kind::BM) {
        tools::writeBM(out, p);
    } else {
        tools::writeBC(out, p);
    }
    return out.take();
}

// A null unit and one without pixels both give 0, so a picture needs a nonzero tag for a failed
// load to show.
std::uint8_t tagOf(const TDIBUnit* unit) { return unit && unit->Bits ? unit->Bits[0] : 0; }

class PackFile : public ::testing::Test {
protected:
    // The 0xEE bytes in front make a reader that takes offsets from the start of the file, instead
    // of from the start of the pack, hit junk.
    std::string write(std::span<const std::uint8_t> bytes) {
        std::vector<std::uint8_t> data(kJunk + bytes.size(), 0xEE);
        std::copy(bytes.begin(), bytes.end(), data.begin() + kJunk);
        return scratch.write(std::string("p").append(std::to_string(files++)).append(".mbf"), data);
    }

    // Loads a pack from a file written with junk before it; checks that the handle was closed.
    void load(TMBF& pack, std::span<const std::uint8_t> bytes, TMBF::Loading loading = TMBF::Loading::ByThreshold) {
        const std::string path = write(bytes);
        plat::File f = plat::File::openReadReal(path);
        f.seek(kJunk);
        pack.Load(path, f, loading);
        EXPECT_FALSE(f.valid());
    }

    // A lazy pack goes back to its file on later lookups. As a fixture member the directory
    // outlives the packs, which are locals of the test bodies.
    tools::ScratchDir scratch;
    // Numbers the files p0.mbf, p1.mbf and so on, so a second load in one test does not overwrite
    // the file of the first.
    int files = 0;
};

struct PackCase {
    const char* name;
    bool base;
    // Only the header's claim is changed, not the data, so a pack of a few hundred bytes can take
    // the lazy path.
    std::uint32_t pictureDataSize;  // 0: the records' real size
    TMBF::Loading loading;
    // The expected mode, compared with pack.Lazy after loading.
    bool lazy;
};

// The two threshold cases fix the limit as inclusive: 0x47FFFF loads at once, 0x480000 is lazy.
// 0xFFFFFFFF must count as a huge unsigned size; read as signed it would be -1 and fall below the
// limit. The last case shows that NeverLazy wins over the size.
const PackCase kPacks[] = {
    {"Whole", false, 0, TMBF::Loading::ByThreshold, false},
    {"WholeWithBase", true, 0, TMBF::Loading::ByThreshold, false},
    {"JustBelowThreshold", true, 0x47FFFF, TMBF::Loading::ByThreshold, false},
    {"AtThreshold", false, 0x480000, TMBF::Loading::ByThreshold, true},
    {"LazyWithBase", true, 0xFFFFFFFF, TMBF::Loading::ByThreshold, true},
    {"NeverLazy", true, 0x480000, TMBF::Loading::NeverLazy, false},
};

class Packs : public PackFile, public ::testing::WithParamInterface<PackCase> {};

TEST_P(Packs, LoadAndLookUpEveryPicture) {
    const PackCase& c = GetParam();
    tools::MbfWriter w;
    if (c.base) w.setBase(record(8, 6, 24, 0xB0, Kind::BC));
    w.add("btn_on", record(4, 3, 24, 10));
    w.add("btn_off", record(5, 2, 8, 20, Kind::BC));
    w.add("alpha", record(3, 3, 32, 30, Kind::BC));
    w.add("btn_on", record(2, 2, 24, 40));  // a later duplicate name is never found
    w.add("\x83\x41", record(2, 2, 16, 50));  // "ア"
    if (c.pictureDataSize != 0) w.setPictureDataSize(c.pictureDataSize);

    TMBF pack;
    load(pack, w.build(), c.loading);
    EXPECT_EQ(pack.Lazy, c.lazy);
    ASSERT_EQ(pack.Count(), 5);
    EXPECT_EQ(pack.Base != nullptr, c.base);
    if (c.base) {
        EXPECT_EQ(pack.Base->Width, 8);
        EXPECT_EQ(tagOf(pack.Base.get()), 0xB0);
    }

    const struct {
        int width, bits;
        std::uint8_t tag;
        const char* name;
    } expect[] = {{4, 24, 10, "btn_on"}, {5, 8, 20, "btn_off"}, {3, 32, 30, "alpha"}, {2, 24, 40, "btn_on"},
                  {2, 16, 50, "\x83\x41"}};
    // In a lazy pack the fifth picture pushes one of the first four out of the cache, so each
    // pointer is examined before the next call to Unit.
    for (int i = 0; i < 5; ++i) {
        TDIBUnit* u = pack.Unit(i);
        ASSERT_NE(u, nullptr) << i;
        EXPECT_EQ(u->Width, expect[i].width) << i;
        EXPECT_EQ(u->BitCount(), expect[i].bits) << i;
        EXPECT_EQ(tagOf(u), expect[i].tag) << i;
        EXPECT_EQ(u->Name, expect[i].name) << i;
        EXPECT_EQ(pack.Units[static_cast<std::size_t>(i)].Index, i);
    }
    EXPECT_EQ(pack.Unit(-1), nullptr);
    EXPECT_EQ(pack.Unit(pack.Count()), nullptr);

    EXPECT_EQ(tagOf(pack.UnitByName("btn_on")), 10);
    EXPECT_EQ(tagOf(pack.UnitByName("alpha")), 30);
    EXPECT_EQ(tagOf(pack.UnitByName("\x83\x41")), 50);
    EXPECT_EQ(pack.UnitByName("BTN_ON"), nullptr);  // names match exactly
    // 0x61 and 0x41 are the ASCII letters a and A, so a comparison that folded case byte by byte
    // would take this for the two-byte name found above.
    EXPECT_EQ(pack.UnitByName("\x83\x61"), nullptr);
    EXPECT_EQ(pack.UnitByName("btn"), nullptr);
    EXPECT_EQ(pack.UnitByName(""), nullptr);

    if (!c.lazy) {
        // A whole pack's pointers stay valid as long as the pack.
        TDIBUnit* first = pack.Unit(0);
        for (int i = 0; i < 5; ++i) pack.Unit(i);
        EXPECT_EQ(pack.Unit(0), first);
        // The cache count belongs to lazy loading and stays 0 here however often Unit is called.
        EXPECT_EQ(pack.CachedCount, 0);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllKinds, Packs, ::testing::ValuesIn(kPacks),
                         [](const auto& info) { return std::string(info.param.name); });

// Picture i is named "p" plus i and tagged 100 + i; even ones are BM records and odd ones BC, so
// lazy reads meet both kinds.
std::vector<std::uint8_t> lazyPack(int pictures) {
    tools::MbfWriter w;
    for (int i = 0; i < pictures; ++i) {
        w.add(std::string("p").append(std::to_string(i)), record(3, 2, 24, static_cast<std::uint8_t>(100 + i), i % 2 ? Kind::BC : Kind::BM));
    }
    w.setPictureDataSize(TMBF::kLazyThreshold);
    return w.build();
}

// Looks at the entries directly, because asking through Unit would load the pictures and change
// the cache order.
std::vector<bool> loadedPictures(const TMBF& pack) {
    std::vector<bool> out;
    for (const auto& e : pack.Units) out.push_back(e.Image != nullptr);
    return out;
}

TEST_F(PackFile, LazyPackKeepsFourPicturesAndEvictsTheLastSlot) {
    TMBF pack;
    load(pack, lazyPack(6));
    ASSERT_TRUE(pack.Lazy);
    EXPECT_EQ(loadedPictures(pack), std::vector<bool>(6, false));
    using O = std::array<int, 4>;
    EXPECT_EQ(pack.Order, (O {-1, -1, -1, -1}));

    for (int i = 0; i < 4; ++i) EXPECT_EQ(tagOf(pack.Unit(i)), 100 + i);
    EXPECT_EQ(pack.Order, (O {0, 1, 2, 3}));
    EXPECT_EQ(pack.CachedCount, 4);

    // A hit swaps the picture with the one in the first slot and does not shift the others: {0, 1,
    // 2, 3} becomes {2, 1, 0, 3}, where shifting would give {2, 0, 1, 3}.
    TDIBUnit* two = pack.Unit(2);
    EXPECT_EQ(pack.Order, (O {2, 1, 0, 3}));
    // Picture 4 replaces picture 3 in the last slot and is not moved to the front, so the next new
    // picture will evict it in turn.
    EXPECT_EQ(tagOf(pack.UnitByName("p4")), 104);
    EXPECT_EQ(pack.Order, (O {2, 1, 0, 4}));
    EXPECT_EQ(loadedPictures(pack), (std::vector<bool> {true, true, true, false, true, false}));
    EXPECT_EQ(pack.Unit(2), two);  // a hit does not reload
    EXPECT_EQ(pack.Order, (O {2, 1, 0, 4}));

    // A new picture always takes the last slot once all are full.
    EXPECT_EQ(tagOf(pack.Unit(5)), 105);
    EXPECT_EQ(pack.Order, (O {2, 1, 0, 5}));
    EXPECT_EQ(tagOf(pack.Unit(3)), 103);
    EXPECT_EQ(pack.Order, (O {2, 1, 0, 3}));
    EXPECT_EQ(loadedPictures(pack), (std::vector<bool> {true, true, true, true, false, false}));
    EXPECT_EQ(pack.CachedCount, 4);
}

TEST_F(PackFile, LazyPackThatCannotReopenItsFileCachesEmptyPictures) {
    TMBF pack;
    load(pack, lazyPack(2));
    // The names and the picture count are already in memory, so only the later read of the pixels
    // fails. The empty picture still takes a cache slot, and the second call returns the same
    // pointer.
    pack.FileName = scratch.file("gone.mbf");
    TDIBUnit* u = pack.Unit(1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Width, 0);
    EXPECT_EQ(u->Name, "p1");
    EXPECT_EQ(pack.Unit(1), u);
    EXPECT_EQ(pack.Order[0], 1);
}

TEST_F(PackFile, LazyPackFromAnArchiveReadsAtTheEntrysAbsoluteOffsets) {
    tools::ArcWriter arc;
    const auto pack = lazyPack(5);
    arc.add("FlgTbl", "flags");
    arc.add("DATA\\big.mbf", pack);
    const std::string path = scratch.file("main.arc");
    ASSERT_TRUE(arc.save(path));

    TArcLoad archive;
    ASSERT_TRUE(archive.Open(path));
    // The entry was added as DATA\big.mbf; the lookup ignores case.
    ASSERT_TRUE(archive.OpenFile("data\\BIG.mbf"));
    TMBF mbf;
    mbf.Load(archive.FileName, archive.Handle);
    archive.Detach();
    ASSERT_TRUE(mbf.Lazy);
    ASSERT_EQ(mbf.Count(), 5);
    // The jumbled order shows that each picture is found by its own offset and not by reading on
    // from the last one. 4, 0, 3 and 1 fill the cache, 2 then replaces 1, and the final 4 is a hit
    // in the first slot.
    for (int i : {4, 0, 3, 1, 2, 4}) EXPECT_EQ(tagOf(mbf.Unit(i)), 100 + i) << i;
    EXPECT_GT(mbf.Units[0].FileOffset, archive.EntryOffset);
}

TEST_F(PackFile, WrongMagicLeavesThePackEmpty) {
    tools::MbfWriter w;
    w.setBase(record(2, 2, 24, 1));
    w.add("a", record(2, 2, 24, 2));
    auto bytes = w.build();
    bytes[3] = '1';
    TMBF pack;
    load(pack, bytes);
    EXPECT_EQ(pack.Count(), 0);
    EXPECT_EQ(pack.Base, nullptr);
    EXPECT_EQ(pack.Unit(0), nullptr);
    EXPECT_EQ(pack.UnitByName("a"), nullptr);
}

// Damage to the header or name table of a pack with a base and two pictures.
struct NameDamage {
    const char* name;
    void (*apply)(std::vector<std::uint8_t>& pack);
};

// Overwrites four bytes in place, lowest byte first: 400, which is 0x190, becomes 90 01 00 00.
void setU32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The base picture's name comes first in the table and takes 7 bytes: length, reserved, four
// letters and NUL.
constexpr std::size_t kSecondRecord = tools::MbfWriter::kNameTableAt + 7;  // after "base"

// Offset 4 of the header holds the number of pictures, without the base, and offset 8 the end of
// the name table. A record length covers its own two leading bytes, so 0 and 1 are too short for a
// record, and 0xF0 is -16 as a signed byte.
const NameDamage kNameDamages[] = {
    {"RecordLengthZero", [](auto& p) { p[kSecondRecord] = 0; }},
    {"RecordLengthOne", [](auto& p) { p[kSecondRecord] = 1; }},
    {"RecordLengthNegative", [](auto& p) { p[kSecondRecord] = 0xF0; }},
    {"RecordPastTheTable", [](auto& p) { p[kSecondRecord] = 100; }},
    {"MoreImagesThanNames", [](auto& p) { setU32(p, 4, 3); }},
    {"HugeImageCount", [](auto& p) { setU32(p, 4, 0x7FFFFFFF); }},
    {"TableEndBeforeTheTable", [](auto& p) { setU32(p, 8, 16); }},
    {"TableEndPastTheFile", [](auto& p) { setU32(p, 8, 0xFFFFFFF0); }},
    {"HeaderCutShort", [](auto& p) { p.resize(20); }},
};

class PackNameDamage : public PackFile, public ::testing::WithParamInterface<NameDamage> {};

TEST_P(PackNameDamage, DamagedNameTableLeavesThePackEmpty) {
    tools::MbfWriter w;
    w.setBase(record(2, 2, 24, 1));
    w.add("first", record(2, 2, 24, 2));
    w.add("second", record(2, 2, 24, 3));
    auto bytes = w.build();
    // Checked before the damage is applied: if the writer's layout moved, the cases would hit some
    // other byte and no longer test what their names say.
    ASSERT_EQ(bytes[kSecondRecord], 8);  // "first": length, reserved, 5 letters, NUL
    GetParam().apply(bytes);
    TMBF pack;
    load(pack, bytes);
    EXPECT_EQ(pack.Count(), 0);
    EXPECT_EQ(pack.Base, nullptr);
    EXPECT_EQ(pack.Unit(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Damaged, PackNameDamage, ::testing::ValuesIn(kNameDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackFile, NameWithoutNulEndsWithItsRecord) {
    tools::MbfWriter w;
    w.add("abc", record(2, 2, 24, 7));
    auto bytes = w.build();
    // The full length is 6: length, reserved, three letters and NUL. With 5 the name must be
    // bounded by the record, and the NUL is left over as a spare byte before the table's end.
    bytes[tools::MbfWriter::kNameTableAt] = 5;  // the record now ends after "abc", before its NUL
    TMBF pack;
    load(pack, bytes);
    ASSERT_EQ(pack.Count(), 1);
    EXPECT_EQ(pack.Units[0].Name, "abc");
    EXPECT_EQ(tagOf(pack.UnitByName("abc")), 7);
}

TEST_F(PackFile, SpareBytesAfterTheNamesAreSkipped) {
    tools::MbfWriter w;
    w.add("a", record(2, 2, 24, 5));
    w.add("b", record(2, 2, 24, 6));
    auto bytes = w.build();
    const std::uint32_t tableEnd = plat::loadU32(bytes.data() + 8);
    bytes.insert(bytes.begin() + tableEnd, 400, 0);  // padding longer than two records can fill
    // The pictures moved 400 bytes along with the insertion, so the table end must follow. The
    // zeros would read as records of length 0, which are invalid, so the reader has to stop after
    // two names and jump to this offset.
    setU32(bytes, 8, tableEnd + 400);
    TMBF pack;
    load(pack, bytes);
    ASSERT_EQ(pack.Count(), 2);
    EXPECT_EQ(tagOf(pack.UnitByName("a")), 5);
    EXPECT_EQ(tagOf(pack.UnitByName("b")), 6);
}

TEST_F(PackFile, LazyRecordThatCannotBePassedLeavesItAndLaterPicturesEmpty) {
    auto bytes = lazyPack(4);
    // The second picture claims a length shorter than its own header.
    const std::size_t nameTableEnd = plat::loadU32(bytes.data() + 8);
    // A picture record holds its own length as 32 bits after two leading bytes. There is no base
    // here, so the first picture starts at the end of the name table, and adding its length gives
    // the second.
    const std::size_t second = nameTableEnd + plat::loadU32(bytes.data() + nameTableEnd + 2);
    setU32(bytes, second + 2, 4);
    TMBF pack;
    load(pack, bytes);
    ASSERT_EQ(pack.Count(), 4);
    EXPECT_EQ(tagOf(pack.Unit(0)), 100);
    // Later records are reached only by stepping over the earlier ones, so a length of 4 hides
    // pictures 2 and 3. Their names come from the undamaged table and are still set.
    for (int i = 2; i < 4; ++i) {
        ASSERT_NE(pack.Unit(i), nullptr);
        EXPECT_EQ(pack.Unit(i)->Width, 0) << i;
        EXPECT_EQ(pack.Unit(i)->Name, std::string("p").append(std::to_string(i)));
    }
}

TEST_F(PackFile, TruncatedPackKeepsThePicturesBeforeTheCutInBothModes) {
    // Size 0 keeps the real, small size and loads at once; the threshold value makes the same pack
    // lazy.
    for (std::uint32_t size : {0u, TMBF::kLazyThreshold}) {
        tools::MbfWriter w;
        w.add("kept", record(4, 4, 24, 1));
        w.add("cut", record(4, 4, 24, 2));
        if (size) w.setPictureDataSize(size);
        auto bytes = w.build();
        // Sixteen pixels of 24 bits take 48 bytes, so cutting 40 stays within the second picture
        // and spares the first.
        bytes.resize(bytes.size() - 40);
        TMBF pack;
        load(pack, bytes);
        ASSERT_EQ(pack.Count(), 2);
        EXPECT_EQ(pack.Lazy, size != 0);
        EXPECT_EQ(tagOf(pack.UnitByName("kept")), 1);
        ASSERT_NE(pack.UnitByName("cut"), nullptr);
    }
}

TEST_F(PackFile, ReloadReplacesThePreviousPictures) {
    tools::MbfWriter one;
    one.setBase(record(2, 2, 24, 1));
    one.add("a", record(2, 2, 24, 2));
    // The second pack has no base, so the one from the first load must be dropped and not merely
    // left unreplaced.
    tools::MbfWriter two;
    two.add("b", record(2, 2, 24, 3));
    two.add("c", record(2, 2, 24, 4));
    TMBF pack;
    load(pack, one.build());
    load(pack, two.build());
    EXPECT_EQ(pack.Base, nullptr);
    ASSERT_EQ(pack.Count(), 2);
    EXPECT_EQ(pack.UnitByName("a"), nullptr);
    EXPECT_EQ(tagOf(pack.UnitByName("c")), 4);
}

}  // namespace
