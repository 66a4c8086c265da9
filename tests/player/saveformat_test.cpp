// The save file's byte layout and the checks a damaged file must fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/bytes.h"
#include "player/saveformat.h"
#include "player/scnnumbers.h"

namespace {

std::unique_ptr<TScnSaveImage> sampleImage(int frames) {
    auto img = std::make_unique<TScnSaveImage>();
    img->Header.ScenarioDate = 0x11223344;
    SetFieldText(img->Header.Title, "Chapter");
    img->Header.PreviewCount = 1;
    const std::uint8_t entry[] = {6, 9, 'a', 'b', 'c', 0};
    std::memcpy(img->Header.Preview.data(), entry, sizeof entry);
    img->Header.TextPalette[0] = 0x55;
    img->Thumbnail[0] = 0x66;
    img->Registers[0] = 0x0102;
    img->Registers[registerIndex(TRegister::MusicTrack)] = 12;
    img->Flags[0] = 1;
    img->HistoryPos = 300;
    img->HistoryCount = 256;
    img->History[0] = '/';
    auto& s = img->PlayState;
    s.WindowCount = 1;
    s.OverlayCount = 1;
    s.ChoiceCount = 1;
    s.CallDepth = frames + 1;
    s.SavedHostValue = 7;
    SetFieldText(s.PlaneRecs[0].Name, "BG01");
    s.PlaneRecs[0].State = 1;
    s.Windows[0].LayoutId = 0;
    s.Windows[0].LineCount = 1;
    s.Windows[0].TextStore[0] = 4;
    s.Windows[0].TextStore[1] = 9;
    s.Windows[0].TextStore[2] = 'x';
    s.Windows[0].WritePos = TScnWindowRec::kTextStoreOffset + 4;
    SetFieldText(s.Overlays[0].SetName, "set");
    s.Overlays[0].OverlayKind = 2;
    SetFieldText(s.ChoiceRecs[0].Caption, "yes");
    s.ChoiceRecs[0].Kind = 4;
    SetFieldText(img->Position.EntryName, "main");
    img->Position.Position = 42;
    for (int i = 0; i < frames; ++i) {
        TScnPosRec f;
        SetFieldText(f.EntryName, "caller" + std::to_string(i));
        f.Position = 100 + i;
        img->CallStack.push_back(f);
    }
    SetFieldText(img->ScriptMenu.MbfName, "menu");
    img->ScriptMenu.Visible = 1;
    img->ScriptMenu.HitX = -5;
    return img;
}

TEST(SaveFormat, FieldsLandAtTheirOffsets) {
    const auto img = sampleImage(2);
    const auto bytes = scnsave::Write(*img);
    ASSERT_EQ(bytes.size(), 115380u);
    EXPECT_EQ(scnsave::Write(*sampleImage(0)).size(), 115116u);
    auto u32 = [&](std::size_t at) { return plat::loadU32(&bytes[at]); };
    auto u16 = [&](std::size_t at) { return plat::loadU16(&bytes[at]); };
    EXPECT_EQ(std::memcmp(bytes.data(), "TVN0", 4), 0);
    EXPECT_EQ(u32(4), 0x11223344u);
    EXPECT_EQ(bytes[8], 'C');
    EXPECT_EQ(bytes[72], 1);
    EXPECT_EQ(bytes[73], 6);
    EXPECT_EQ(bytes[328], 0x55);
    EXPECT_EQ(bytes[392], 0x66);
    EXPECT_EQ(u16(57992), 0x0102);
    EXPECT_EQ(u16(57992 + 2 * registerIndex(TRegister::MusicTrack)), 12);
    EXPECT_EQ(bytes[60040], 1);
    EXPECT_EQ(u32(61064), 300u);
    EXPECT_EQ(u32(61068), 256u);
    EXPECT_EQ(bytes[61072], '/');
    EXPECT_EQ(u32(77468), 1u);       // WindowCount
    EXPECT_EQ(u32(77484), 3u);       // CallDepth
    EXPECT_EQ(u32(77488), 7u);       // SavedHostValue
    EXPECT_EQ(bytes[77492], 'B');    // plane 0 name
    EXPECT_EQ(u16(77492 + 80), 1);   // plane 0 state
    EXPECT_EQ(u32(78268 + 72), 1u);  // window 0 line count
    EXPECT_EQ(bytes[78268 + 141], 4);
    EXPECT_EQ(u32(78268 + 2192), 145u);
    EXPECT_EQ(bytes[95836], 's');
    EXPECT_EQ(u16(95836 + 132), 2);
    EXPECT_EQ(bytes[98652 + 48], 'y');
    EXPECT_EQ(u16(98652 + 252), 4);
    EXPECT_EQ(bytes[114908], 'm');
    EXPECT_EQ(u32(114908 + 128), 42u);
    EXPECT_EQ(bytes[115040], 'c');
    EXPECT_EQ(u32(115040 + 128), 100u);
    EXPECT_EQ(u32(115040 + 132 + 128), 101u);
    EXPECT_EQ(bytes[115304], 'm');          // menu name
    EXPECT_EQ(bytes[115304 + 64], 1);       // Visible
    EXPECT_EQ(u32(115304 + 68), 0xFFFFFFFBu);
}

TEST(SaveFormat, ReadGivesBackWhatWasWritten) {
    const auto img = sampleImage(2);
    const auto bytes = scnsave::Write(*img);
    auto back = std::make_unique<TScnSaveImage>();
    ASSERT_TRUE(scnsave::Read(bytes, *back));
    // Writing the read image again compares every stored byte at once, including fields that have
    // no check of their own here.
    EXPECT_EQ(scnsave::Write(*back), bytes);
    EXPECT_EQ(back->CallStack.size(), 2u);
    EXPECT_EQ(FieldText(back->CallStack[1].EntryName), "caller1");
    EXPECT_EQ(scnsave::PreviewLines(back->Header), std::vector<std::string> {"abc"});
}

TEST(SaveFormat, DamagedFilesAreRefused) {
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::pair<const char*, Damage> cases[] = {
        {"wrong magic", [](auto& b) { b[3] = '1'; }},
        {"short", [](auto& b) { b.pop_back(); }},
        {"empty", [](auto& b) { b = {}; }},
        {"long", [](auto& b) { b.push_back(0); }},
        {"call depth 0", [&](auto& b) { put32(b, 77484, 0); }},
        {"call depth huge", [&](auto& b) { put32(b, 77484, 0x7FFFFFFF); }},
        {"call depth negative", [&](auto& b) { put32(b, 77484, 0x80000000u); }},
        {"window count 9", [&](auto& b) { put32(b, 77468, 9); }},
        {"window index 8", [&](auto& b) { put32(b, 77456, 8); }},
        {"window index negative", [&](auto& b) { put32(b, 77456, 0xFFFFFFFFu); }},
        {"overlay count 22", [&](auto& b) { put32(b, 77472, 22); }},
        {"choice count 65", [&](auto& b) { put32(b, 77480, 65); }},
        {"history count 257", [&](auto& b) { put32(b, 61068, 257); }},
        {"line count beyond store", [&](auto& b) { put32(b, 78268 + 72, 2); }},
        {"negative line count", [&](auto& b) { put32(b, 78268 + 72, 0xFFFFFFFFu); }},
        {"stored record leaves store", [](auto& b) { b[78268 + 141] = 0; }},
        {"title without NUL", [](auto& b) { std::memset(&b[8], 'A', 64); }},
        {"plane name without NUL", [](auto& b) { std::memset(&b[77492 + 86 * 3], 'A', 80); }},
        {"overlay name without NUL", [](auto& b) { std::memset(&b[95836 + 64], 'A', 64); }},
        {"choice target without NUL", [](auto& b) { std::memset(&b[98652 + 112], 'A', 128); }},
        {"speaker without NUL", [](auto& b) { std::memset(&b[78268 + 77], 'A', 64); }},
        {"position name without NUL", [](auto& b) { std::memset(&b[114908], 'A', 128); }},
        {"frame name without NUL", [](auto& b) { std::memset(&b[115040 + 132], 'A', 128); }},
        {"menu name without NUL", [](auto& b) { std::memset(&b[115304], 'A', 64); }},
    };
    const auto good = scnsave::Write(*sampleImage(2));
    for (const auto& [name, damage] : cases) {
        auto bytes = good;
        damage(bytes);
        auto out = std::make_unique<TScnSaveImage>();
        SetFieldText(out->Position.EntryName, "untouched");
        EXPECT_FALSE(scnsave::Read(bytes, *out)) << name;
        EXPECT_EQ(FieldText(out->Position.EntryName), "untouched") << name;
    }
}

// Writes the preview entry [length][9][text][0] at a place of the area.
void putEntry(std::vector<std::uint8_t>& b, std::size_t at, const std::string& text, std::size_t length = 0) {
    b[scnsave::kPreview + at] = static_cast<std::uint8_t>(length != 0 ? length : text.size() + 3);
    b[scnsave::kPreview + at + 1] = 9;
    std::memcpy(&b[scnsave::kPreview + at + 2], text.data(), std::min(text.size(), 253 - at));
}

TEST(SaveFormat, ThePreviewAreaShowsItsWholeEntriesAndNeverRefusesAFile) {
    // The sample's area holds the entry "abc" (6 bytes) and then zeros.
    const std::string longText(197, 'b');
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"count 3 over one entry", [](auto& b) { b[72] = 3; }, {"abc"}},
        {"count 4 shows three",
         [](auto& b) {
             b[72] = 4;
             putEntry(b, 6, "x");
             putEntry(b, 10, "y");
             putEntry(b, 14, "z");
         },
         {"abc", "x", "y"}},
        {"an entry that leaves the area", [](auto& b) { b[72] = 2; b[73 + 6] = 250; }, {"abc"}},
        {"an entry too short", [](auto& b) { b[73] = 2; }, {}},
        {"a third line cut at the area's end",
         [&](auto& b) {
             b[72] = 3;
             putEntry(b, 6, longText);                       // bytes 6 to 205
             putEntry(b, 206, std::string(97, 'c'), 100);    // would end at 306
         },
         {"abc", longText}},
    };
    const auto good = scnsave::Write(*sampleImage(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        c.change(bytes);
        auto image = std::make_unique<TScnSaveImage>();
        ASSERT_TRUE(scnsave::Read(bytes, *image));
        TScnSaveHeader h;
        ASSERT_TRUE(scnsave::ReadHeader(bytes, h, nullptr));
        EXPECT_EQ(scnsave::PreviewLines(h), c.lines);
        EXPECT_EQ(scnsave::PreviewLines(image->Header), c.lines);
    }
}

TEST(SaveFormat, WritePosFollowsTheStoredRecords) {
    // The sample's window holds one record of 4 bytes; the stored value is not used.
    for (std::int32_t stored : {0, TScnWindowRec::kTextStoreOffset + 2051, -7, TScnWindowRec::kTextStoreOffset + 4}) {
        auto img = sampleImage(0);
        img->PlayState.Windows[0].WritePos = stored;
        auto back = std::make_unique<TScnSaveImage>();
        ASSERT_TRUE(scnsave::Read(scnsave::Write(*img), *back));
        EXPECT_EQ(back->PlayState.Windows[0].WritePos, TScnWindowRec::kTextStoreOffset + 4) << stored;
    }
}

TEST(SaveFormat, HeaderAloneNeedsOnlyHeaderAndThumbnail) {
    auto bytes = scnsave::Write(*sampleImage(0));
    // Keeps 392 header bytes and 57600 thumbnail bytes, 57992 in all, and drops the game state
    // behind them.
    bytes.resize(scnsave::kThumbnail + TScnSaveImage::kThumbBytes);
    TScnSaveHeader h;
    std::vector<std::uint8_t> thumb;
    ASSERT_TRUE(scnsave::ReadHeader(bytes, h, &thumb));
    EXPECT_EQ(FieldText(h.Title), "Chapter");
    EXPECT_EQ(thumb.size(), 57600u);
    bytes.pop_back();
    // One byte short is refused even though no thumbnail is asked for.
    EXPECT_FALSE(scnsave::ReadHeader(bytes, h, nullptr));
}

TEST(SaveFormat, FieldTextCutsAtCharacterBoundaries) {
    std::array<char, 4> field {};
    // One of the four bytes is kept for the NUL, leaving three for text. Storing half of the
    // double-byte character would leave a lone lead byte.
    SetFieldText(field, "ab\x82\xA0");  // a, b, then one double-byte character: it does not fit
    EXPECT_EQ(FieldText(field), "ab");
    // Here the character fits exactly, as 1 + 2 bytes, and only the z is dropped.
    SetFieldText(field, "a\x82\xA0z");
    EXPECT_EQ(FieldText(field), "a\x82\xA0");
}

}  // namespace
