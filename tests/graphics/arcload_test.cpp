#include "graphics/arcload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "tools/arcwriter.h"
#include "tools/scratch.h"

namespace {

// "ファイルが見つかりません:" and "ファイルが開けません:"
const std::string kNotFound =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1:";
const std::string kCannotOpen = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1:";

// "ソ" ends in 0x5C, the byte of a backslash.
const std::string kSo = "\x83\x5C";

// Takes the whole entry the last lookup left open, then closes it. Call it only after a successful
// lookup, because EntrySize and the handle position come from there.
std::string readEntry(TArcLoad& arc) {
    std::string out(static_cast<std::size_t>(arc.EntrySize), '\0');
    EXPECT_EQ(arc.Read(out.data(), arc.EntrySize), arc.EntrySize);
    arc.Close();
    return out;
}

class ArcLoadTest : public ::testing::Test {
protected:
    // The order of the entries matters: the tests expect positions within a directory and the
    // order in which equal names win. Dup and DUP differ only in case and become two directories.
    // A 127-character name is the longest one looked up with success; the 128-character name is
    // written but not found.
    void SetUp() override {
        tools::ArcWriter w;
        w.add("FlgTbl", "flags");
        w.add("SE\\A1_19288", "se-first");
        w.add("SE\\A1_19289", "se-second");
        w.add("data\\cursor.bal", "cursor");
        w.add("PAnm\\sub\\deep.anm", "nested");
        w.add("Dup\\same", "dup-first");
        w.add("Dup\\SAME", "dup-second-record");
        w.add("DUP\\other", "in-second-directory");
        w.add(kSo + "\\file", "dbcs-directory");
        w.add(kSo + "file", "dbcs-root");
        w.add(std::string(127, 'd') + "\\" + std::string(127, 'f'), "longest");
        w.add(std::string(128, 'n'), "too-long");
        archive_ = w.build();
        path_ = scratch_.write("test.arc", archive_);
    }

    bool open(TArcLoad& arc) { return arc.Open(path_); }

    tools::ScratchDir scratch_;
    std::vector<std::uint8_t> archive_;
    std::string path_;
    plat::RecordingDialogs dialogs_;
    // Built from dialogs_, so it must be declared after it; members are destroyed in reverse
    // order, and the scope ends while the recorder still exists.
    plat::ScopedDialogs scope_ {dialogs_};
};

TEST_F(ArcLoadTest, LookupsFindEntriesByFoldedNames) {
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    EXPECT_EQ(arc.FileName, path_);
    EXPECT_TRUE(arc.ArchiveMode);

    // fileIndex is the position within the entry's own directory, not within the archive: the
    // double-byte root file follows FlgTbl in the root, so it is 1. An empty content means a miss.
    // A bare "A1_19288" is one, because a path without a directory is looked up in the root and
    // not in SE.
    const struct {
        std::string path;
        std::optional<std::string> content;
        int fileIndex;
    } cases[] = {
        {"flgtbl", "flags", 0},
        {"FLGTBL", "flags", 0},
        {"se\\a1_19288", "se-first", 0},
        {"Se\\A1_19289", "se-second", 1},
        {"DATA\\CURSOR.BAL", "cursor", 0},
        {"panm\\SUB\\deep.anm", "nested", 0},
        {"dup\\same", "dup-first", 0},          // first of two equal file names
        {"dup\\other", std::nullopt, -1},        // the first equal directory wins
        {kSo + "\\file", "dbcs-directory", 0},   // the trail byte 0x5C is no separator
        {kSo + "FILE", "dbcs-root", 1},
        {std::string(127, 'D') + "\\" + std::string(127, 'F'), "longest", 0},
        {std::string(128, 'n'), std::nullopt, -1},
        {"SE\\missing", std::nullopt, -1},
        {"nodir\\A1_19288", std::nullopt, -1},
        {"A1_19288", std::nullopt, -1},
        {"", std::nullopt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(arc.FindIndex(c.path), c.fileIndex);
        if (c.content) {
            // A hit leaves the handle at the entry's first byte, so readEntry needs no seek of its
            // own.
            EXPECT_EQ(arc.Handle.tell(), arc.EntryOffset);
            EXPECT_EQ(readEntry(arc), *c.content);
        }
        // Holds for both outcomes: readEntry closed the handle after a hit, and a miss opened
        // none.
        EXPECT_FALSE(arc.Handle.valid());
    }
    // FindIndex reports a miss through its result alone, even after all the failed lookups above.
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ArcLoadTest, MissingEntriesShowOneMessageAndKeepTheLastEntry) {
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    ASSERT_TRUE(arc.OpenFile("se\\a1_19289"));
    // These values describe the entry that is open before the failing lookups; both misses must
    // leave them alone, and the entry must still be readable at the end.
    const int fd = arc.Handle.fd();
    const int size = arc.EntrySize;
    const int offset = arc.EntryOffset;

    EXPECT_FALSE(arc.OpenFile("SE\\nothing"));
    EXPECT_FALSE(arc.OpenFile("nowhere\\A1_19288"));
    EXPECT_EQ(dialogs_.messages,
              (std::vector<std::string> {kNotFound + "SE\\nothing", kNotFound + "nowhere\\A1_19288"}));
    EXPECT_EQ(arc.Handle.fd(), fd);
    EXPECT_EQ(arc.EntrySize, size);
    EXPECT_EQ(arc.EntryOffset, offset);
    EXPECT_EQ(readEntry(arc), "se-second");
}

TEST_F(ArcLoadTest, ALookupClosesTheHandleItReplaces) {
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    ASSERT_TRUE(arc.OpenFile("FlgTbl"));
    const int first = arc.Handle.fd();
    ASSERT_TRUE(arc.OpenFile("data\\cursor.bal"));
    // The system hands out the lowest free descriptor, so a different number shows that the new
    // handle was opened before the old one was closed.
    EXPECT_NE(arc.Handle.fd(), first);
    // F_GETFD fails with -1 on a descriptor that is no longer open, which makes it a probe for a
    // closed handle.
    EXPECT_EQ(::fcntl(first, F_GETFD), -1);
    EXPECT_EQ(readEntry(arc), "cursor");
}

TEST_F(ArcLoadTest, TheReaderClosesTheEntryItStillHolds) {
    int fd = -1;
    {
        TArcLoad arc;
        ASSERT_TRUE(open(arc));
        ASSERT_TRUE(arc.OpenFile("FlgTbl"));
        fd = arc.Handle.fd();
    }
    // The reader went out of scope with the entry still open, so its destructor had to close it.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// The archive stays open from Open on: entries are read from the file that
// was opened, even once its name is gone.
TEST_F(ArcLoadTest, TheReaderKeepsItsArchiveOpen) {
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    ASSERT_TRUE(arc.OpenFile("SE\\A1_19289"));
    EXPECT_EQ(arc.Handle.tell(), arc.EntryOffset);
    EXPECT_EQ(readEntry(arc), "se-second");
    EXPECT_EQ(arc.FindIndex("FlgTbl"), 0);
    EXPECT_EQ(readEntry(arc), "flags");
    EXPECT_TRUE(dialogs_.messages.empty());
}

// Each entry's descriptor is its own to close; the next lookup still reads.
TEST_F(ArcLoadTest, ALoaderClosingItsHandleLeavesTheArchiveOpen) {
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    for (const char* name : {"FlgTbl", "data\\cursor.bal", "FlgTbl"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(arc.OpenFile(name));
        std::string head(2, '\0');
        ASSERT_EQ(arc.Handle.read(head.data(), 2), 2);  // moves the entry's position
        arc.Handle.close();
    }
    ASSERT_TRUE(arc.OpenFile("se\\a1_19288"));
    EXPECT_EQ(readEntry(arc), "se-first");
}

// A directory of many entries answers as a scan in record order would: the
// first of equal folded names, counted by its place.
TEST(ArcLoad, ManyEntriesInOneDirectory) {
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scope(dialogs);
    tools::ScratchDir scratch;
    tools::ArcWriter w;
    for (int i = 0; i < 3000; ++i) w.add(std::string("Voice\\v").append(std::to_string(i)), std::string("e").append(std::to_string(i)));
    w.add("Voice\\V17", "folded-duplicate");
    w.add("Voice\\last", "last");
    TArcLoad arc;
    ASSERT_TRUE(arc.Open(scratch.write("many.arc", w.build())));
    for (int i : {0, 17, 1499, 2999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(arc.FindIndex(std::string("voice\\V").append(std::to_string(i))), i);
        EXPECT_EQ(readEntry(arc), std::string("e").append(std::to_string(i)));
    }
    EXPECT_EQ(arc.FindIndex("VOICE\\LAST"), 3001);
    EXPECT_EQ(arc.FindIndex("Voice\\v3000"), -1);
    EXPECT_EQ(arc.FileIndex, 3002);  // every record was looked at
}

TEST_F(ArcLoadTest, ReadCloseAndDetachFollowTheEntry) {
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    char buffer[8] = {};
    // Without an open entry, Read returns 0 instead of failing.
    EXPECT_EQ(arc.Read(buffer, 8), 0);

    // A loader that closes the handle itself, then Detach.
    ASSERT_TRUE(arc.OpenFile("FlgTbl"));
    arc.Handle.close();
    arc.Detach();
    EXPECT_EQ(arc.EntrySize, 0);
    EXPECT_EQ(arc.EntryOffset, 0);
    EXPECT_FALSE(arc.Handle.valid());

    // Detach after a loader that left the handle open closes it.
    ASSERT_TRUE(arc.OpenFile("FlgTbl"));
    const int fd = arc.Handle.fd();
    arc.Detach();
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);

    ASSERT_TRUE(arc.OpenFile("flgtbl"));
    EXPECT_EQ(arc.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "fla");
    // Reads on into the next entry: the caller bounds the count, not the reader.
    EXPECT_EQ(arc.Read(buffer, 8), 8);
    // "gs" ends FlgTbl's "flags", and "dbcs-r" begins the next root file. The writer groups
    // contents by directory, so this text depends on what SetUp adds to the root.
    EXPECT_EQ(std::string(buffer, 8), "gsdbcs-r");
    arc.Close();
    EXPECT_EQ(arc.Read(buffer, 8), 0);
}

TEST_F(ArcLoadTest, OpenTakesTheFileDate) {
    const time_t stamp = 1'000'000'000;  // 2001-09-09, well inside the DOS range
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    // Sets access and modification time alike, before Open takes the date from the file.
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    TArcLoad arc;
    ASSERT_TRUE(open(arc));
    EXPECT_EQ(arc.FileDate, plat::toDosDateTime(stamp));
    // The root, SE, data, PAnm\\sub, Dup, DUP, the double-byte directory and the 127-character one
    // make 8. PAnm has no record of its own, as it holds no file directly.
    EXPECT_EQ(arc.Header.DirCount, 8);
    EXPECT_EQ(std::string(arc.Header.Magic.data(), 4), "ARCG");
}

TEST(ArcLoad, AMissingArchiveLeavesTheReaderEmpty) {
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scope(dialogs);
    tools::ScratchDir scratch;
    TArcLoad arc;
    EXPECT_FALSE(arc.Open(scratch.file("none.arc")));
    EXPECT_EQ(arc.FileName, "");
    EXPECT_EQ(arc.Handle.valid(), false);
    EXPECT_EQ(arc.EntrySize, 0);
    // An unopened reader answers like an archive without entries: the message says not found, not
    // that opening failed.
    EXPECT_FALSE(arc.OpenFile("FlgTbl"));
    EXPECT_EQ(dialogs.messages, std::vector<std::string> {kNotFound + "FlgTbl"});
}

TEST(ArcLoad, RefusedHeadersGiveNoIndex) {
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scope(dialogs);
    tools::ScratchDir scratch;
    const struct {
        const char* name;
        std::uint32_t version;
        const char* magic;
    } cases[] = {
        {"v0", 0, "ARCG"},
        {"v2", 0x00020000, "ARCG"},
        {"v1-low", 0x00000001, "ARCG"},
        {"magic", 0x00010000, "ARCH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tools::ArcWriter w;
        w.add("FlgTbl", "flags");
        w.setVersion(c.version);
        w.setMagic(c.magic);
        const std::string path = scratch.write(c.name, w.build());
        TArcLoad arc;
        EXPECT_FALSE(arc.Open(path));
        // A refused header still leaves the file's name and date set, unlike a missing file; what
        // is absent is the index.
        EXPECT_EQ(arc.FileName, path);
        EXPECT_NE(arc.FileDate, -1);
        EXPECT_EQ(arc.FindIndex("FlgTbl"), -1);
    }
    // Shorter than a header.
    const std::uint8_t shortFile[] = {'A', 'R', 'C', 'G', 0, 0, 1, 0};
    TArcLoad arc;
    EXPECT_FALSE(arc.Open(scratch.write("short", shortFile)));
    EXPECT_EQ(arc.FindIndex("FlgTbl"), -1);
}

// Damage to the index: every lookup stays inside it and treats what it cannot
// reach as missing.
TEST(ArcLoad, DamagedIndexesFindOnlyWhatTheyHoldWhole) {
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scope(dialogs);
    tools::ScratchDir scratch;
    tools::ArcWriter w;
    w.add("A\\one", "1111");
    w.add("B\\two", "2222");
    const auto good = w.build();
    // The header keeps the index offset at byte 8, its size at byte 12 and the directory count at
    // byte 16; the patches below use these positions.
    const std::uint32_t indexOffset = plat::loadU32(good.data() + 8);
    const std::uint32_t indexSize = plat::loadU32(good.data() + 12);
    // Index layout: dir A (1+2+8 = 11 bytes), dir B (11), file "one" (13), file "two" (13).
    const std::size_t dirB = indexOffset + 11;
    // Skips both directory records (22 bytes) and file "one" (13). Within a file record the entry
    // offset is at 5 and the size at 9; within a directory record the file table offset is at 3
    // and the count at 7.
    const std::size_t fileTwo = indexOffset + 22 + 13;

    struct Patch {
        std::size_t at;
        std::uint32_t value;
        int bytes;
    };
    // Both wrapping cases aim at 32-bit sums: 0xFFFFFFFF + 2 gives 1, and 0xFFFFFFFF + 4 gives 3,
    // which would look like valid ends. Inflated counts still find both names, since the real
    // records come first. A bad length in directory A also hides B, because the next record is
    // reached by that length.
    const struct {
        const char* name;
        std::vector<Patch> patches;
        bool opens;
        bool findsOne;
        bool findsTwo;
    } cases[] = {
        {"intact", {}, true, true, true},
        {"index past end of file", {{12, indexSize + 1, 4}}, false, false, false},
        {"index offset past end", {{8, 0xFFFFFFF0u, 4}}, false, false, false},
        {"index offset wraps", {{8, 0xFFFFFFFFu, 4}, {12, 2, 4}}, false, false, false},
        {"more directories than held", {{16, 40, 2}}, true, true, true},
        {"file table before the index", {{dirB + 3, 4, 4}}, true, true, false},
        {"file table past the index", {{dirB + 3, indexOffset + indexSize, 4}}, true, true, false},
        {"file count past the index", {{dirB + 7, 0x7FFFFFFF, 4}}, true, true, true},
        {"record length past the index", {{fileTwo, 0xF0, 1}}, true, true, false},
        {"directory record length past the index", {{indexOffset, 0xFF, 1}}, true, false, false},
        {"entry runs past the file", {{fileTwo + 9, 0xFFFF, 4}}, true, true, false},
        {"entry offset wraps", {{fileTwo + 5, 0xFFFFFFFFu, 4}, {fileTwo + 9, 4, 4}}, true, true, false},
        {"no directories", {{16, 0, 2}}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        // Writes the value lowest byte first, as the format stores it; at() throws if a patch
        // misses the file.
        for (const auto& p : c.patches)
            for (int i = 0; i < p.bytes; ++i) bytes.at(p.at + i) = static_cast<std::uint8_t>(p.value >> (8 * i));
        TArcLoad arc;
        EXPECT_EQ(arc.Open(scratch.write("damaged.arc", bytes)), c.opens);
        // Each file is the first in its directory, so a hit gives index 0.
        EXPECT_EQ(arc.FindIndex("A\\one") == 0, c.findsOne);
        arc.Close();
        EXPECT_EQ(arc.FindIndex("B\\two") == 0, c.findsTwo);
        arc.Close();
    }
}

}  // namespace
