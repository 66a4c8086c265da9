// Seen records of event pictures and scenes: the tag rule, who marks, who asks.
#include <string>

#include "graphics/tmenuman.h"
#include "platform/dialogs.h"
#include "player/strings.h"
#include "tests/player/player_fixture.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"

namespace {

using playertest::PlayerFixture;

// Checks how the player remembers which event pictures and scenes were seen. Marking writes a tag
// made from name and index into the byte at that index; asking finds the name's index in the image
// or scenario archive and compares the byte there with the tag expected for it. The gallery and
// replay filters use the same answers to disable menu items. The dialogs are recorded so that the
// tests can tell that asking shows no message.
class SeenRecords : public PlayerFixture {
protected:
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scopedDialogs {dialogs};
};

TEST_F(SeenRecords, TagExamples) {
    struct Case {
        const char* name;
        int index;
        bool picture;
        int tag;
    };
    // The tag comes from t, the sum of the name's signed bytes plus the index. For "EV\A01" the
    // sum is 409, so index 3 gives 412 = 0x19C and the tag 0x9C. Index 103 gives 512 = 0x200,
    // whose low byte is 0, so the tag is the 2 above it.
    const Case cases[] = {
        {"EV\\A01", 3, true, 0x9C},
        {"ev\\a01", 3, true, 0x9C},   // pictures are upper-cased first
        {"EV\\A01", 103, true, 0x02},  // t = 0x200: the low byte is 0, the second byte counts
        {scn_text::kStartEntry, 0, false, 0x82},  // signed byte sum -126
        {"ev\\a01", 3, false, 0xFC},   // scenes are taken as they are
        {"A\xBF", 0, false, 0x00},     // t = 0: the tag is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.index));
        // No case expects 0xEE, so a byte that was never written fails the check, even where the
        // tag is 0.
        player->CgSeen.fill(0xEE);
        player->SceneSeen.fill(0xEE);
        if (c.picture) {
            player->MarkCgSeen(c.name, c.index);
            EXPECT_EQ(player->CgSeen[static_cast<std::size_t>(c.index)], c.tag);
        } else {
            player->MarkSceneSeen(c.name, c.index);
            EXPECT_EQ(player->SceneSeen[static_cast<std::size_t>(c.index)], c.tag);
        }
    }
}

TEST_F(SeenRecords, OnlyEventPicturesAreMarked) {
    // The folder must be exactly EV: not a longer name ending in it, and with no folder below it.
    // In the last name the byte 0x5C is the second half of a double-byte character, not a path
    // separator.
    for (const char* name : {"BG\\A01", "A01", "XEV\\A01", "EV\\SUB\\A01", "\x83\x5C\\A01"}) {
        SCOPED_TRACE(name);
        player->CgSeen.fill(0);
        player->MarkCgSeen(name, 3);
        EXPECT_EQ(player->CgSeen[3], 0);
    }
    player->MarkCgSeen("Ev\\B", 1);
    EXPECT_NE(player->CgSeen[1], 0);
}

TEST_F(SeenRecords, IndexesOutsideTheTablesAreIgnored) {
    // Both tables are copied whole, so a write landing on some other index would show as well.
    const auto cg = player->CgSeen;
    const auto scenes = player->SceneSeen;
    for (int index : {512, 1000, -1}) {
        player->MarkCgSeen("EV\\A01", index);
        player->MarkSceneSeen("A", index);
    }
    EXPECT_EQ(player->CgSeen, cg);
    EXPECT_EQ(player->SceneSeen, scenes);
}

TEST_F(SeenRecords, PicturesAskTheImageArchive) {
    images.add("EV\\A00", "x");
    images.add("EV\\A01", "x");
    images.add("BG\\A01", "x");
    EXPECT_FALSE(player->IsCgSeen("EV\\A01"));  // no image archive
    installImages();
    EXPECT_FALSE(player->IsCgSeen("EV\\A01"));
    // The index belongs to the picture's place in the archive: EV\A01 was added second, so it is
    // 1.
    player->MarkCgSeen("EV\\A01", 1);
    EXPECT_TRUE(player->IsCgSeen("EV\\A01"));
    EXPECT_TRUE(player->IsCgSeen("ev\\a01"));
    EXPECT_FALSE(player->IsCgSeen("EV\\A00"));
    EXPECT_FALSE(player->IsCgSeen("EV\\NONE"));
    // Marked at another index, the byte does not count for this name.
    player->CgSeen.fill(0);
    // This writes 0x99 to byte 0, but the question looks at byte 1, which is still 0 and not the
    // expected 0x9A.
    player->MarkCgSeen("EV\\A01", 0);
    EXPECT_FALSE(player->IsCgSeen("EV\\A01"));
    EXPECT_TRUE(dialogs.messages.empty());  // asking shows no message
    EXPECT_FALSE(player->ImageArchive->Handle.valid());
}

TEST_F(SeenRecords, ScenesAskTheScenarioArchive) {
    EXPECT_EQ(player->FindSceneIndex("A"), -1);  // no scenario archive
    // The length is given because a plain literal would end at its NUL and leave the entry empty.
    scenario.add("A", std::string_view("\0", 1));
    scenario.add("A\xBF", std::string_view("\0", 1));
    scenario.add("B", std::string_view("\0", 1));
    installScenario();
    EXPECT_EQ(player->FindSceneIndex("B"), 2);
    EXPECT_EQ(player->FindSceneIndex("C"), -1);
    EXPECT_FALSE(player->IsSceneSeen("B"));
    EXPECT_FALSE(player->IsSceneSeen("C"));
    // Loading a scenario marks it as seen; no separate call is needed.
    player->LoadScenario("B");
    EXPECT_TRUE(player->IsSceneSeen("B"));
    EXPECT_FALSE(player->IsSceneSeen("A"));
    // "A\xBF" at index 1 has tag 0x01 (t = 1): unseen; a zero tag would count as seen at once.
    EXPECT_FALSE(player->IsSceneSeen("A\xBF"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SeenRecords, ANameWhoseTagIsZeroCountsAsSeen) {
    // The untouched byte at index 0 already equals the tag, so the scene counts as seen without
    // ever being marked.
    scenario.add("A\xBF", std::string_view("\0", 1));  // index 0, t = 0
    installScenario();
    EXPECT_TRUE(player->IsSceneSeen("A\xBF"));
}

TEST_F(SeenRecords, MenusDisableTheUnseenItems) {
    images.add("EV\\A", "x");
    images.add("EV\\B", "x");
    scenario.add("S1", std::string_view("\0", 1));
    scenario.add("S2", std::string_view("\0", 1));
    installImages();
    installScenario();
    // A panel whose items bear the names (one normal picture each).
    auto menuWith = [this](std::initializer_list<const char*> names) {
        tools::MbfWriter w;
        plat::ByteWriter base;
        tools::writeBM(base, tools::RecordPicture::blank(8, 8, 24));
        w.setBase(base.data());
        int x = 0;
        for (const char* n : names) {
            tools::RecordPicture pic = tools::RecordPicture::blank(4, 4, 24);
            pic.X = static_cast<std::int16_t>(x += 10);
            plat::ByteWriter out;
            tools::writeBM(out, pic);
            // The N_ prefix marks the normal look of an item and is not part of its name, as
            // GetItemName shows below.
            w.add(std::string("N_") + n, out.data());
        }
        auto menu = std::make_unique<TMenuMan>(&box);
        plat::File handle = plat::File::openReadReal(scratch.write("menu.mbf", w.build()));
        menu->Load("menu.mbf", handle);
        return menu;
    };
    player->FilterGalleryMenu();  // without a menu: nothing
    // EV\B is the second image, so it has to be marked at index 1 for the filter to find it.
    player->MarkCgSeen("EV\\B", 1);
    player->MenuA = menuWith({"EV\\A", "EV\\B", "EV\\C"});
    ASSERT_EQ(player->MenuA->ItemCount(), 3);
    EXPECT_EQ(player->MenuA->GetItemName(1), "EV\\B");
    // EV\A is in the archive but unmarked, and EV\C is not in the archive at all; both end up
    // disabled.
    player->FilterGalleryMenu();
    EXPECT_FALSE(player->MenuA->IsEnabled(0));
    EXPECT_TRUE(player->MenuA->IsEnabled(1));
    EXPECT_FALSE(player->MenuA->IsEnabled(2));

    player->MarkSceneSeen("S1", 0);
    player->MenuA = menuWith({"S1", "S2"});
    player->FilterReplayMenu();
    EXPECT_TRUE(player->MenuA->IsEnabled(0));
    EXPECT_FALSE(player->MenuA->IsEnabled(1));
}

}  // namespace
