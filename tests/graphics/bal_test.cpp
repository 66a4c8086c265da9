/*
 * Tests loading of BAL files, which join an animation table and a bank of cell images. Sample
 * groups, sequences and cells go through the writers in tools, are placed behind filler bytes in a
 * scratch file, and are loaded from an open handle through TBal; the tests then compare what the
 * table and the bank return. The parameterized suites repeat this over layout versions and over
 * damaged copies of one file. The last test covers the reference counting that keeps a loaded file
 * alive.
 */
#include "graphics/bal.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "platform/files.h"
#include "tools/balwriter.h"
#include "tools/scratch.h"

namespace {

// "クリック" in CP932: the click-wait sequence of the cursor set.
const std::string kClick = "\x83\x4E\x83\x8A\x83\x62\x83\x4E";

constexpr std::size_t kJunk = 100;  // the file starts inside a larger file, as an archive entry does

class BalFile : public ::testing::Test {
protected:
    // Writes bytes after some junk and opens them positioned at the file's start.
    plat::File open(std::span<const std::uint8_t> bytes) {
        // The filler is nonzero, so a loader that seeks from the start of the outer file, not of
        // the entry, reads 0xEE bytes instead of a plausible header.
        std::vector<std::uint8_t> data(kJunk + bytes.size(), 0xEE);
        std::copy(bytes.begin(), bytes.end(), data.begin() + kJunk);
        // The counter gives each file its own name, so one test can load several without
        // overwriting an earlier one.
        const std::string path = scratch.write("f" + std::to_string(files++) + ".bal", data);
        plat::File f = plat::File::openReadReal(path);
        f.seek(kJunk);
        return f;
    }

    // Loads a file into a new TBal and checks that the handle was closed.
    TBalRef load(std::span<const std::uint8_t> bytes, bool expected = true) {
        TBalRef bal = TBal::Create();
        plat::File f = open(bytes);
        EXPECT_EQ(bal->Load(f), expected);
        // Load takes over the closing of the handle, whether it succeeds or fails.
        EXPECT_FALSE(f.valid());
        return bal;
    }

    tools::ScratchDir scratch;
    int files = 0;
};

// The cell numbers 3 and 200 fit in eight bits, which the version 1 layout needs, as it keeps the
// cell in the high byte of a 16-bit word. "Eye" has no parts, so an empty group is read between
// the filled one and the sequences.
std::vector<TAnmGroupRec> sampleGroups() {
    return {
        {"Base", {{3, 0, -5, 7}, {200, 0, 10, -20}}},
        {"Eye", {}},
    };
}

// The first three numbers are Op, Arg and Wait, small enough for the narrow frames of old
// versions. "Idle" covers a sequence without frames.
std::vector<TAnmSeqRec> sampleSequences() {
    TAnmFrameRec show {1, 5, 3, {4096, 4096, 0}, {}};
    TAnmFrameRec jump {4, 0, 0, {100, 200, 300}, {}};
    return {{kClick, {show, jump}}, {"Idle", {}}};
}

// 256 colours of 4 bytes. The values wrap at 256 (byte 9 is 63, byte 37 is 259 - 256 = 3), so a
// shifted colour table shows up in a comparison.
std::vector<std::uint8_t> palette() {
    std::vector<std::uint8_t> p(1024);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    return p;
}

// Cell 0: 8-bit 3 x 2, opaque; cell 1: no image; cell 2: 32-bit 2 x 2.
std::vector<tools::DbCell> sampleCells() {
    // Pixels are given top row first and stored bottom row first. The width of 3 is chosen to
    // force a padding byte in each stored row.
    const std::vector<std::uint8_t> indices {1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> bgra(16);
    for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(0xA0 + i);
    return {
        {-4, 6, TDblEntryRec::kOpaque, tools::cellImage8(3, 2, palette(), indices)},
        {1, 1, 0, {}},
        {2, -3, 0x10, tools::cellImage32(2, 2, bgra)},
    };
}

// Table and bank carry separate version numbers, so a test can pair any layout of one with any of
// the other.
std::vector<std::uint8_t> sampleFile(int anmVersion, int dbVersion) {
    const auto groups = sampleGroups();
    const auto sequences = sampleSequences();
    const auto cells = sampleCells();
    return tools::writeBal(tools::writeAnmTable(anmVersion, groups, sequences), tools::writeDbBank(dbVersion, cells));
}

struct Versions {
    int anm;
    int db;
};

// GoogleTest finds this by argument lookup and uses it to show the parameter in messages; without
// it the struct is printed as raw bytes.
void PrintTo(const Versions& v, std::ostream* os) { *os << "table " << v.anm << ", bank " << v.db; }

class BalVersions : public BalFile, public ::testing::WithParamInterface<Versions> {};

// Expects the same content from each pair of versions, although old layouts store it in fewer
// bytes. Only the two version numbers may differ in the result.
TEST_P(BalVersions, LoadsTableAndBankOfEveryVersion) {
    const auto [anmVersion, dbVersion] = GetParam();
    TBalRef bal = load(sampleFile(anmVersion, dbVersion));

    EXPECT_EQ(bal->Script->Version, anmVersion);
    EXPECT_EQ(bal->GroupCount, 2);
    EXPECT_EQ(bal->SequenceCount, 2);
    EXPECT_EQ(bal->GroupNames, (std::vector<std::string> {"Base", "Eye"}));
    EXPECT_EQ(bal->SequenceNames, (std::vector<std::string> {kClick, "Idle"}));

    const TAnm& anm = *bal->Script;
    ASSERT_EQ(anm.PartCount(0), 2);
    EXPECT_EQ(anm.PartCount(1), 0);
    const TAnmPartRec* part = anm.GetPart(0, 1);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Cell, 200);
    EXPECT_EQ(part->DX, 10);
    EXPECT_EQ(part->DY, -20);
    EXPECT_EQ(anm.GetPart(0, 0)->Cell, 3);
    // "Base" has two parts and the table two groups, so index 2 is one past the end in both; the
    // getters return null there instead of reading on.
    EXPECT_EQ(anm.GetPart(0, 2), nullptr);
    EXPECT_EQ(anm.GetPart(2, 0), nullptr);

    ASSERT_EQ(anm.FrameCount(0), 2);
    EXPECT_EQ(anm.FrameCount(1), 0);
    EXPECT_EQ(anm.FrameCount(-1), 0);
    const TAnmFrameRec* jump = anm.GetFrame(0, 1);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->Op, 4);
    EXPECT_EQ(jump->Arg, 0);
    EXPECT_EQ(jump->Wait, 0);
    EXPECT_EQ(jump->Values, (std::array<std::uint16_t, 3> {100, 200, 300}));
    EXPECT_EQ(jump->Reserved, (std::array<std::uint16_t, 2> {0, 0}));
    EXPECT_EQ(anm.GetFrame(0, 0)->Op, 1);
    EXPECT_EQ(anm.GetFrame(0, 0)->Arg, 5);
    EXPECT_EQ(anm.GetFrame(0, 0)->Wait, 3);

    const TDBL& cells = *bal->Cells;
    EXPECT_FALSE(cells.Empty);
    EXPECT_EQ(cells.Version, dbVersion);
    ASSERT_EQ(cells.Count, 3);
    EXPECT_EQ(cells.GetEntry(3), nullptr);
    EXPECT_EQ(cells.GetEntry(-1), nullptr);

    const TDblEntryRec* opaque = cells.GetEntry(0);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->X, -4);
    EXPECT_EQ(opaque->Y, 6);
    EXPECT_TRUE(opaque->Opaque());
    EXPECT_EQ(opaque->Offset, 0u);  // counted from the image block once loaded
    EXPECT_FALSE(cells.GetEntry(2)->Opaque());

    const TDblImage bits8 = cells.GetBits(0);
    ASSERT_TRUE(bits8);
    EXPECT_EQ(bits8.Info->biWidth, 3);
    EXPECT_EQ(bits8.Info->biBitCount, 8);
    // Three 8-bit pixels take 3 bytes, rounded up to a multiple of 4.
    EXPECT_EQ(cells.Stride(0), 4);
    // Bottom row first: indices 4, 5, 6 then the padding, then 1, 2, 3.
    EXPECT_EQ(std::vector<std::uint8_t>(bits8.Bytes.begin(), bits8.Bytes.end()),
              (std::vector<std::uint8_t> {4, 5, 6, 0, 1, 2, 3, 0}));
    const TDblImage colors8 = cells.GetColorTable(0);
    ASSERT_EQ(colors8.Bytes.size(), 1024u);
    // Follows from palette(): 9 * 7 = 63.
    EXPECT_EQ(colors8.Bytes[9], 63);

    // A cell without an image keeps its entry, so later cells keep their numbers; only the image
    // getters come back empty.
    EXPECT_NE(cells.GetEntry(1), nullptr);
    EXPECT_EQ(cells.GetEntry(1)->Present, 0);
    EXPECT_FALSE(cells.GetBits(1));
    EXPECT_FALSE(cells.GetColorTable(1));
    EXPECT_EQ(cells.GetInfo(1), nullptr);

    const TDblImage bits32 = cells.GetBits(2);
    ASSERT_TRUE(bits32);
    // Two pixels of 4 bytes need no padding, and two such rows give the 16 bytes checked next.
    EXPECT_EQ(cells.Stride(2), 8);
    ASSERT_EQ(bits32.Bytes.size(), 16u);
    // The source bytes count up from 0xA0 and a row is 8 bytes, so the bottom row starts with
    // 0xA8.
    EXPECT_EQ(bits32.Bytes[0], 0xA8);  // bottom row, first pixel
    EXPECT_EQ(cells.GetColorTable(2).Bytes.size(), 12u);
    // Cell 1 stores no image, so cell 2 begins right after cell 0's, counted from the image block.
    EXPECT_EQ(cells.GetEntry(2)->Offset, sampleCells()[0].Image.size());
}

INSTANTIATE_TEST_SUITE_P(AllVersions, BalVersions,
                         ::testing::Values(Versions {0, 0}, Versions {1, 1}, Versions {2, 2}, Versions {3, 1},
                                           Versions {4, 0}, Versions {5, 3}, Versions {9, 1}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite, so the name is built from the two numbers.
                             return "Anm" + std::to_string(info.param.anm) + "Db" + std::to_string(info.param.db);
                         });

// Checks the writer's bytes directly. The loading tests use writer and loader together and would
// miss a layout error that both share.
TEST(BalLayout, OldVersionsStoreCellsAndFramesNarrow) {
    const auto groups = sampleGroups();
    const auto sequences = sampleSequences();
    const std::size_t firstPart = 12 + 16;  // table header, then a 16-byte group header before version 4
    const auto v1 = tools::writeAnmTable(1, groups, sequences);
    EXPECT_EQ(plat::loadU16(v1.data() + firstPart), 0x0300);  // cell 3 in the high byte
    const auto v2 = tools::writeAnmTable(2, groups, sequences);
    EXPECT_EQ(plat::loadU16(v2.data() + firstPart), 3);
    // The first frame of a version 2 table: bytes 01 05 03 00.
    const std::size_t firstFrame = firstPart + 2 * 8 + 16 + 32;
    EXPECT_EQ(std::vector<std::uint8_t>(v2.begin() + firstFrame, v2.begin() + firstFrame + 4),
              (std::vector<std::uint8_t> {1, 5, 3, 0}));
    const auto v4 = tools::writeAnmTable(4, groups, sequences);
    // A group header grows from 16 to 32 bytes in version 4, so two groups add 32 bytes.
    EXPECT_EQ(v4.size(), v2.size() + 2 * 16);  // only the two group headers widen
}

TEST_F(BalFile, NamesAreFoundWithoutRegardToCaseButDoubleByteCharactersStayWhole) {
    // "ア" is 83 41 and "ヂ" is 83 61: their trail bytes are 'A' and 'a'.
    std::vector<TAnmGroupRec> groups {{"Base", {}}, {"\x83\x41", {}}, {"base", {}}};
    // The empty second argument leaves out the bank; the table loads without it.
    TBalRef bal = load(tools::writeBal(tools::writeAnmTable(4, groups, sampleSequences()), {}));
    EXPECT_EQ(bal->IndexOfGroup("BASE"), 0);  // the first of two equal names wins
    EXPECT_EQ(bal->IndexOfGroup("\x83\x41"), 1);
    // Folding byte by byte would turn trail byte 61 into 41 and wrongly match group 1.
    EXPECT_EQ(bal->IndexOfGroup("\x83\x61"), -1);
    EXPECT_EQ(bal->IndexOfGroup("Bas"), -1);
    EXPECT_EQ(bal->IndexOfSequence(kClick), 0);
    EXPECT_EQ(bal->IndexOfSequence("IDLE"), 1);
    // "Untitled0" belongs to the default table, which a loaded table replaces.
    EXPECT_EQ(bal->IndexOfSequence("Untitled0"), -1);
}

TEST_F(BalFile, WrongMagicsKeepEmptyOrDefaultHalves) {
    auto file = sampleFile(4, 1);
    auto wrongFile = file;
    // Breaks the magic of the whole file: Load fails and the table does not even get its default
    // names.
    wrongFile[3] = 'X';
    TBalRef none = load(wrongFile, false);
    EXPECT_TRUE(none->GroupNames.empty());
    EXPECT_TRUE(none->SequenceNames.empty());
    EXPECT_EQ(none->GroupCount, 0);
    EXPECT_EQ(none->IndexOfSequence("Untitled0"), -1);

    auto wrongSections = file;
    // Only the section magics are broken here, so Load still succeeds; each half falls back by
    // itself, the table to its defaults and the bank to empty. The table section starts at byte
    // 32, and the bank's place is read from the header.
    wrongSections[32] = 'X';                                          // "ANM"
    wrongSections[plat::loadU32(file.data() + tools::kBalDbOffsetAt)] = 'X';  // "DB0"
    TBalRef defaults = load(wrongSections);
    EXPECT_EQ(defaults->SequenceNames, (std::vector<std::string> {"Untitled0"}));
    EXPECT_EQ(defaults->GroupNames, (std::vector<std::string> {"0"}));
    // The default sequence holds a single frame, and the default group has no parts.
    const TAnmFrameRec* end = defaults->Script->GetFrame(0, 0);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->Op, 0);
    EXPECT_EQ(end->Wait, 1);
    EXPECT_EQ(end->Values, (std::array<std::uint16_t, 3> {4096, 4096, 0}));
    EXPECT_EQ(defaults->Script->PartCount(0), 0);
    EXPECT_TRUE(defaults->Cells->Empty);
    EXPECT_EQ(defaults->Cells->Version, 2);
    EXPECT_EQ(defaults->Cells->GetEntry(0), nullptr);
}

TEST(TAnmDefaults, AddedSequencesAndGroupsAreNumbered) {
    TAnm anm;
    // A new TAnm already has sequence 0 and group 0, so the first ones added get number 1, which
    // also goes into their names.
    EXPECT_EQ(anm.AddSequence(), 1);
    EXPECT_EQ(anm.AddGroup(), 1);
    EXPECT_EQ(anm.GetSequence(1)->Name, "Untitled1");
    EXPECT_EQ(anm.GetGroup(1)->Name, "1");
    EXPECT_EQ(anm.GetSequence(2), nullptr);
    // Clearing removes the default entries as well, down to a count of zero.
    anm.ClearSequences();
    anm.ClearGroups();
    EXPECT_EQ(anm.SequenceCount(), 0);
    EXPECT_EQ(anm.GroupCount(), 0);
}

TEST_F(BalFile, TableLoaderLeavesTheHandleAfterTheTable) {
    auto table = tools::writeAnmTable(3, sampleGroups(), sampleSequences());
    const std::size_t size = table.size();
    // The extra bytes tell a loader that stops after the table from one that reads to the end of
    // the file, which would finish 4 bytes later.
    table.insert(table.end(), {'t', 'a', 'i', 'l'});
    plat::File f = open(table);
    TAnm anm;
    ASSERT_TRUE(anm.Load(f));
    // Unlike TBal::Load, the table loader keeps the handle open, and the position includes the
    // filler in front.
    EXPECT_EQ(f.tell(), static_cast<std::int64_t>(kJunk + size));
}

TEST_F(BalFile, NamesThatFillTheirFieldEndWithIt) {
    const std::string long28(28, 'n');
    const std::string long40(40, 'q');
    std::vector<TAnmGroupRec> groups {{long40, {{7, 0, 1, 1}}}};
    std::vector<TAnmSeqRec> sequences {{long28, {}}, {"after", {}}};
    for (int version : {3, 4}) {
        TBalRef bal = load(tools::writeBal(tools::writeAnmTable(version, groups, sequences), {}));
        // The 40-character name is cut to its field: 28 bytes from version 4 on, 12 before. It
        // fills the field without a terminator, so the length has to end the name.
        EXPECT_EQ(bal->GroupNames[0], std::string(version >= 4 ? 28 : 12, 'q'));
        // The part and the sequence "after" are read correctly only if a full name field did not
        // shift the position of what follows.
        EXPECT_EQ(bal->Script->GetPart(0, 0)->Cell, 7);
        EXPECT_EQ(bal->SequenceNames, (std::vector<std::string> {long28, "after"}));
    }
}

TEST_F(BalFile, BankWithNoCellsHoldsOnlyTheEndMarker) {
    TBalRef bal = load(tools::writeBal(tools::writeAnmTable(4, {}, {}), tools::writeDbBank(1, {})));
    // A bank without cells counts as loaded; Empty is for a bank that is absent or unusable.
    EXPECT_FALSE(bal->Cells->Empty);
    EXPECT_EQ(bal->Cells->Count, 0);
    EXPECT_TRUE(bal->Cells->ImageBlock().empty());
    EXPECT_EQ(bal->Cells->GetEntry(0), nullptr);
    EXPECT_EQ(bal->GroupCount, 0);
    // A loaded table without groups stays empty and does not get the default group "0".
    EXPECT_EQ(bal->IndexOfGroup("0"), -1);
}

// Damage done to a sample file (table version 4, bank version 1).
struct Damage {
    const char* name;
    // Receives the whole file and the bank's byte offset in it. The entries below capture nothing,
    // so they convert to this plain function pointer.
    void (*apply)(std::vector<std::uint8_t>& file, std::size_t bank);
    bool bankLoaded;                  // false: the bank stays empty
    std::array<bool, 3> cellImages;   // which cells still have an image
    bool tableLoaded = true;          // false: the default table stays
    int infoOnly = -1;                // a cell whose header (its rectangle) stays without an image
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Stores the value lowest byte first. There is no bounds check, so all four bytes must lie inside
// the file.
void setU32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Follows the cell's stored offset, which in the file counts from the start of the bank, and skips
// the 14-byte bitmap file header to reach the info header. Call it before damaging that offset.
std::size_t cellInfo(const std::vector<std::uint8_t>& f, std::size_t bank, std::size_t cell) {
    return bank + plat::loadU32(f.data() + bank + tools::dbEntryAt(1, cell) + 12) + 14;
}

// Within the info header, width is at 4, height at 8, bit count at 14 and colours used at 32. Cell
// 1 has no image to begin with, so its flag is false throughout. Damage to one cell must not cost
// the other its image: cutting 3 bytes off the file hurts only cell 2, whose image comes last. An
// end marker beyond the file costs no image at all.
const Damage kDamages[] = {
    {"CountBeyondTheFixedBlock", [](auto& f, auto bank) { setU32(f, bank + 8, 4096); }, false, {}},
    {"EntryTableCutShort", [](auto& f, auto bank) { f.resize(bank + tools::dbEntryAt(1, 2)); }, false, {}},
    {"OffsetOutsideTheBank",
     [](auto& f, auto bank) { setU32(f, bank + tools::dbEntryAt(1, 0) + 12, 0x7FFFFFF0); }, true, {false, false, true}},
    {"OffsetBeforeTheImageBlock",
     [](auto& f, auto bank) { setU32(f, bank + tools::dbEntryAt(1, 2) + 12, 4); }, true, {true, false, false}},
    {"BitmapTallerThanItsBytes",
     [](auto& f, auto bank) { setU32(f, cellInfo(f, bank, 0) + 8, 1000); }, true, {false, false, true}},
    {"HugeBitmapExtents",
     [](auto& f, auto bank) {
         // With both extents at 0x7FFFFFFF the byte count does not fit in 32 bits, so a size check
         // done in 32-bit arithmetic could wrap to a small number and pass.
         setU32(f, cellInfo(f, bank, 2) + 4, 0x7FFFFFFF);
         setU32(f, cellInfo(f, bank, 2) + 8, 0x7FFFFFFF);
     },
     true, {true, false, false}},
    {"HugeMaskCount", [](auto& f, auto bank) { setU32(f, cellInfo(f, bank, 2) + 32, 0xFFFFFFF0); }, true,
     {true, false, false}},
    {"InfoHeaderTooSmall", [](auto& f, auto bank) { setU32(f, cellInfo(f, bank, 0), 12); }, true, {false, false, true}},
    {"DepthNeverDrawn",
     [](auto& f, auto bank) { f[cellInfo(f, bank, 0) + 14] = 24; }, true, {false, false, true}, true, 0},
    {"ImageBlockCutShort", [](auto& f, auto) { f.erase(f.end() - 3, f.end()); }, true, {true, false, false}},
    {"EndMarkerBeyondTheFile",
     [](auto& f, auto bank) { setU32(f, bank + tools::dbEntryAt(1, 3) + 12, 0xFFFFFF00); }, true, {true, false, true}},
    {"TableCutShort",
     [](auto& f, auto) {
         // Claim more groups than the table holds: the reads run into the bank and past the file.
         f[32 + 10] = 0xFF;
         // With the byte before it, this makes the 16-bit group count 65535. The bank is found
         // through its own offset and still loads.
         f[32 + 11] = 0xFF;
     },
     true, {true, false, true}, false},
};

class BalDamage : public BalFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(BalDamage, BadCellsHaveNoImage) {
    const Damage& d = GetParam();
    auto file = sampleFile(4, 1);
    // Taken from the undamaged file, so each damage starts from the true place of the bank.
    const std::size_t bank = plat::loadU32(file.data() + tools::kBalDbOffsetAt);
    d.apply(file, bank);
    // Load reports success for all these cases; damage inside a section shows only in what the
    // getters return.
    TBalRef bal = load(file);
    const TDBL& cells = *bal->Cells;
    EXPECT_EQ(cells.Empty, !d.bankLoaded);
    for (int i = 0; i < 3; ++i) {
        const TDblImage bits = cells.GetBits(i);
        EXPECT_EQ(static_cast<bool>(bits), d.cellImages[i]) << "cell " << i;
        EXPECT_EQ(static_cast<bool>(cells.GetColorTable(i)), d.cellImages[i]) << "cell " << i;
        // infoOnly is -1 in most cases and then matches no cell. For the 24-bit case the header
        // stays readable while pixels and colours do not.
        EXPECT_EQ(cells.GetInfo(i) != nullptr, d.cellImages[i] || i == d.infoOnly) << "cell " << i;
        if (bits) {
            // An image that is returned must end inside the image block, whatever extents its
            // header claims.
            EXPECT_LE(bits.Bytes.data() + bits.Bytes.size(), cells.ImageBlock().data() + cells.ImageBlock().size());
        }
    }
    if (d.infoOnly >= 0) {
        const TBitmapInfoHeader* info = cells.GetInfo(d.infoOnly);
        ASSERT_NE(info, nullptr);
        // The rectangle is still cell 0's 3 x 2; only its bit count was changed.
        EXPECT_EQ(info->biWidth, 3);
        EXPECT_EQ(info->biHeight, 2);
    }
    if (d.tableLoaded) {
        EXPECT_EQ(bal->GroupNames, (std::vector<std::string> {"Base", "Eye"}));
    } else {
        // A table that fails partway is dropped as a whole: the default names appear, not the
        // groups read before the failure.
        EXPECT_EQ(bal->GroupNames, (std::vector<std::string> {"0"}));
        EXPECT_EQ(bal->SequenceNames, (std::vector<std::string> {"Untitled0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Damaged, BalDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BalFile, TruncatedHeaderFailsAndClosesTheHandle) {
    auto file = sampleFile(4, 1);
    // The first section starts at byte 32, so 20 bytes cut the file header itself. That is a
    // failure of the load, unlike damage inside a section.
    file.resize(20);
    TBalRef bal = load(file, false);
    EXPECT_EQ(bal->GroupCount, 0);
}

TEST(TBalRefCount, HoldersReleaseTheFileInAnyOrder) {
    // The engine's list keeps the creator's reference; each running animation adds one.
    TBalRef engineList = TBal::Create();
    TBal* bal = engineList.get();
    EXPECT_EQ(bal->RefCount, 1);
    bal->Name = "CURSOR";
    // share adds a reference for a raw pointer that someone else still holds, and the copy adds
    // another: 1 + 1 + 1 = 3.
    TBalRef running = TBalRef::share(bal);
    TBalRef copy = running;
    EXPECT_EQ(bal->RefCount, 3);
    copy.reset();
    EXPECT_EQ(bal->RefCount, 2);

    // The engine goes first: the running animation still holds a live file.
    engineList.reset();
    // Resetting a holder also empties it, while the object lives on through the one reference
    // left.
    EXPECT_FALSE(engineList);
    EXPECT_EQ(running->RefCount, 1);
    EXPECT_EQ(running->Name, "CURSOR");

    // A reference taken by hand with AddRef is handed over with adopt.
    running->AddRef();
    // adopt takes over the reference just added without counting again: 2 before, 2 after, and 1
    // once running lets go. Using share here would leave one reference that nobody releases.
    TBalRef adopted = TBalRef::adopt(running.get());
    running = nullptr;
    EXPECT_EQ(adopted->RefCount, 1);
    TBalRef moved = std::move(adopted);
    // A move hands the reference over and empties the source, so the count stays at 1.
    EXPECT_FALSE(adopted);
    EXPECT_EQ(moved->RefCount, 1);
    // The last release frees the file; the sanitizers report any leak or use after it.
}

}  // namespace
