// Picture planes: 'G' records, plane 0's clearing, the effect slot, names cut
// to their field, the scroll and the column wipe, pictures for the shell.
#include <gtest/gtest.h>

#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "platform/files.h"
#include "tools/mbfwriter.h"
#include "pictures_fixture.h"
#include "player/strings.h"

namespace playertest {
namespace {

// Drives picture records and the timed screen states, then compares the plane slots, their
// records, the engine's surfaces and the pixels. Pictures carry coordinate patterns under
// different tags, so one pixel shows both the picture and the place it came from: (200, 0) of tag
// 1 is blue 200, green 0, red 16. The surface counts catch pictures that were dropped from a slot
// but not freed.
class PlanesTest : public PicturesFixture {
protected:
    // SPRITE is the one picture with a header position, (100, 50), so tests can tell whether that
    // position was used. The rule is a ramp that repeats every 256 columns. installImages comes
    // after the pictures are added, and a test that adds another calls it again.
    void SetUp() override {
        addPattern("BG", 800, 600, 1);
        addPattern("BG2", 800, 600, 2);
        addPattern("SPRITE", 40, 30, 3, 100, 50);
        addRule("RULE", 800, 600, [](int x, int) { return x & 255; });
        installImages();
    }
    // Counts by the engine's surface name, such as PIC3 or EFF, not by the picture's source name.
    // 0 shows that a slot's surface was freed, and 1 that a reload left no second copy.
    int surfacesNamed(const std::string& name) const {
        int n = 0;
        for (const auto& s : box.Surfaces) n += s->Name == name;
        return n;
    }
};

TEST_F(PlanesTest, LoadFillsSlotAndRecordAndMarksTheWindows) {
    player->PlayState.WindowCount = 2;
    // Both fields start non-empty so that the marking shows: the load clears bit 0, taking 3 to 2,
    // and empties the face name.
    player->PlayState.Windows[1].PageFlags = 3;
    player->PlayState.Windows[1].FaceName[0] = 'F';
    picture(5, "SPRITE", 20, -10);
    ASSERT_NE(player->Planes[5], nullptr);
    EXPECT_EQ(player->Planes[5]->Name, "PIC5");
    EXPECT_EQ(player->Planes[5]->SourceName, "SPRITE");
    const TScnPlaneRec& rec = player->PlayState.PlaneRecs[5];
    EXPECT_EQ(rec.State, 1);
    EXPECT_EQ(rec.OffsetX, 20);
    EXPECT_EQ(rec.OffsetY, -10);
    EXPECT_STREQ(rec.Name.data(), "SPRITE");
    EXPECT_EQ(player->PlayState.Windows[1].PageFlags, 2u);
    EXPECT_EQ(player->PlayState.Windows[1].FaceName[0], '\0');
    // Composed at its header position plus the offsets: (120, 40).
    player->CmdTransition(record('~', tools::RecordPayload().s16(0)));
    EXPECT_EQ(pixelOf(back(), 120, 40), patternAt(0, 0, 3));
    EXPECT_EQ(pixelOf(back(), 119, 40), pixelOf(player->WorkSurface, 119, 40));
}

TEST_F(PlanesTest, PlaneZeroClearsSpritesChoicesAndMenusButKeepsSlotEight) {
    picture(3, "SPRITE");
    picture(7, "SPRITE");
    picture(8, "RULE");
    // Bare counts are enough here, since the test only looks for their reset to 0.
    player->PlayState.OverlayCount = 4;
    player->PlayState.ChoiceCount = 2;
    player->MenuA = std::make_unique<TMenuMan>(&box);
    picture(0, "BG");
    EXPECT_EQ(player->Planes[3], nullptr);
    EXPECT_EQ(player->Planes[7], nullptr);
    EXPECT_EQ(player->PlayState.PlaneRecs[3].State, 0);
    EXPECT_NE(player->Planes[8], nullptr);
    EXPECT_EQ(player->PlayState.PlaneRecs[8].State, 1);
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);
    EXPECT_EQ(player->MenuA, nullptr);
    EXPECT_EQ(surfacesNamed("PIC3"), 0);
    EXPECT_EQ(surfacesNamed("PIC0"), 1);
}

TEST_F(PlanesTest, MissingPictureShowsBothMessagesAndChangesNothing) {
    picture(3, "SPRITE");
    picture(0, "NOPE");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1], std::string(scn_text::kMissingPicture) + "NOPE");
    // Plane 0 normally clears the sprites, but a failed load must leave them, so the clearing may
    // not run before the picture is known to exist.
    EXPECT_NE(player->Planes[3], nullptr);
    EXPECT_EQ(player->Planes[0], nullptr);
    EXPECT_EQ(player->LoadPicture("NOPE", 0, 0, 2), nullptr);
}

TEST_F(PlanesTest, EmptyNameEmptiesThatPlaneOnly) {
    picture(3, "SPRITE");
    picture(4, "SPRITE");
    picture(3, "");
    EXPECT_EQ(player->Planes[3], nullptr);
    EXPECT_EQ(player->PlayState.PlaneRecs[3].State, 0);
    EXPECT_NE(player->Planes[4], nullptr);
    EXPECT_EQ(surfacesNamed("PIC3"), 0);
}

TEST_F(PlanesTest, EffectPlaneAndRulePlaneShareSlotEight) {
    picture(10, "RULE", 3, 4);
    ASSERT_NE(player->Planes[8], nullptr);
    // Plane 10 has no slot of its own. It uses slot 8 under the name EFF, and loading plane 8
    // later frees that surface and puts PIC8 in its place.
    EXPECT_EQ(player->Planes[8]->Name, "EFF");
    picture(8, "RULE", 5, 6);
    EXPECT_EQ(surfacesNamed("EFF"), 0);
    EXPECT_EQ(surfacesNamed("PIC8"), 1);
    EXPECT_EQ(player->PlayState.PlaneRecs[8].OffsetX, 5);
    // Emptying plane 10 clears slot 8 even though plane 8 loaded the picture now in it.
    picture(10, "");
    EXPECT_EQ(player->Planes[8], nullptr);
    EXPECT_EQ(surfacesNamed("PIC8"), 0);
}

TEST_F(PlanesTest, PlaneNineAndPlanesOutsideTheRangeAreIgnored) {
    // 9 lies between the two plane numbers that share slot 8, and the others fall outside the
    // range. Loading and emptying are both tried, as either could index past the slots.
    for (int plane : {9, 11, -1, 300}) {
        picture(plane, "SPRITE");
        picture(plane, "");
    }
    for (TDIBUnit* p : player->Planes) EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PlanesTest, ShortRecordIsIgnored) {
    // The payload stops after the plane and x, so y and the name are missing.
    player->CmdPicture(record('G', tools::RecordPayload().s16(3).s16(0)));
    EXPECT_EQ(player->Planes[3], nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PlanesTest, LongNamesAreCutAtACharacterBoundary) {
    // 78 single bytes then a double-byte character: 80 bytes do not fit 79.
    const std::string name = std::string(78, 'A') + "\x83\x41";
    addPattern(name, 4, 4, 5);
    installImages();
    ASSERT_NE(player->LoadPicture(name.c_str(), 0, 0, 2), nullptr);
    // Cutting at 79 bytes would leave the lead byte 0x83 without its second half, so the record
    // keeps 78. The surface keeps the full name.
    EXPECT_EQ(std::string(player->PlayState.PlaneRecs[2].Name.data()), std::string(78, 'A'));
    EXPECT_EQ(player->Planes[2]->SourceName, name);
}

TEST_F(PlanesTest, ClearPlanesLeavesSlotEight) {
    picture(0, "BG");
    picture(2, "SPRITE");
    picture(8, "RULE");
    player->ClearPlanes();
    for (int i = 0; i <= 7; ++i) EXPECT_EQ(player->Planes[static_cast<std::size_t>(i)], nullptr);
    EXPECT_NE(player->Planes[8], nullptr);
    EXPECT_EQ(surfacesNamed("PIC0"), 0);
}

TEST_F(PlanesTest, ShowPictureDrawsAtTheOriginOutsideThePlanes) {
    picture(3, "SPRITE");
    const int before = static_cast<int>(box.Surfaces.size());
    player->ShowPicture("SPRITE");  // header position (100, 50) is not used
    EXPECT_EQ(pixelOf(back(), 0, 0), patternAt(0, 0, 3));
    EXPECT_EQ(pixelOf(back(), 39, 29), patternAt(39, 29, 3));
    // The picture is drawn through a surface that must be gone again afterwards, so the count
    // matches the one taken before.
    EXPECT_EQ(static_cast<int>(box.Surfaces.size()), before);
    EXPECT_TRUE(player->NeedRedraw);
    EXPECT_NE(player->Planes[3], nullptr);
    player->ShowPicture("NOPE");
    EXPECT_EQ(dialogs.messages.back(), std::string(scn_text::kMissingPicture) + "NOPE");
}

// The scroll: -30 per frame to -180, clamped to -200, then one more frame.
TEST_F(PlanesTest, ScrollMovesClampsAndTakesOneMoreFrame) {
    picture(0, "BG");
    player->ScrollTargetX = -200;
    player->ScrollStepX = -30;
    player->ReturnState = psRun;
    player->State = psScroll;
    std::vector<int> offsets;
    while (player->State == psScroll && offsets.size() < 20) {
        player->ScrollPictureStep();
        offsets.push_back(player->PlayState.PlaneRecs[0].OffsetX);
    }
    EXPECT_EQ(offsets, (std::vector<int> {-30, -60, -90, -120, -150, -180, -200, -200}));
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(pixelOf(back(), 0, 0), patternAt(200, 0, 1));
    EXPECT_EQ(pixelOf(player->BgSurface, 0, 0), patternAt(200, 0, 1));
    EXPECT_EQ(pixelOf(player->WorkSurface, 0, 0), patternAt(200, 0, 1));
}

TEST_F(PlanesTest, ScrollLandingExactlyOnTheTargetOvershootsOnceMore) {
    picture(0, "BG");
    player->ScrollTargetY = 40;
    player->ScrollStepY = 20;
    player->ScrollTargetX = 5;  // step 0: the axis stays
    player->State = psScroll;
    player->ReturnState = psRun;
    EXPECT_EQ(runState(), 4);  // 20, 40, clamped 40, the copy
    EXPECT_EQ(player->PlayState.PlaneRecs[0].OffsetY, 40);
    EXPECT_EQ(player->PlayState.PlaneRecs[0].OffsetX, 0);
}

TEST_F(PlanesTest, ScrollWithoutBackgroundReturnsAtOnce) {
    player->ScrollStepX = -30;
    player->State = psScroll;
    player->ReturnState = psRun;
    EXPECT_EQ(runState(), 1);
    EXPECT_EQ(player->ScrollStepX, -30);
}

TEST_F(PlanesTest, ColumnWipeOfAHundredPixelPart) {
    auto part = std::make_unique<TDIBUnit>();
    part->Create(100, 10, 24);
    part->X = 30;
    part->Y = 20;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x) {
            const Bgr c = patternAt(x, y, 6);
            std::uint8_t* p = part->ScanLine(y) + x * 3;
            p[0] = c.b, p[1] = c.g, p[2] = c.r;
        }
    player->WipeImage = part.get();
    player->WipeMode = 'H';
    player->FxPos = 0;
    player->ReturnState = psRun;
    player->State = psWipe;
    player->WipeInTick();
    // Strip i is 16 - i wide: column 16 + 14 is drawn, 16 + 15 not yet.
    EXPECT_EQ(pixelOf(back(), 30 + 16 + 14, 20), patternAt(30, 0, 6));
    EXPECT_NE(pixelOf(back(), 30 + 16 + 15, 20), patternAt(31, 0, 6));
    EXPECT_EQ(runState(), 7);  // 6 more drawing frames and the end
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(pixelOf(back(), 30 + 99, 29), patternAt(99, 9, 6));

    player->WipeImage = nullptr;
    player->ReturnState = psMenuWait;
    player->State = psWipe;
    player->WipeInTick();
    EXPECT_EQ(player->State, psRun);
}

TEST_F(PlanesTest, UnloadImageSetsFreesTheListedPacksThatAreStillLoaded) {
    tools::MbfWriter pack;
    plat::ByteWriter part;
    tools::writeBM(part, tools::RecordPicture::blank(4, 4, 24));
    pack.add("PART", part.data());
    const std::string path = scratch.file("SET.mbf");
    ASSERT_TRUE(plat::File::createReal(path).write(pack.build()));
    plat::File in = plat::File::openReadReal(path);
    ASSERT_NE(box.LoadMbf(path, in, "SET"), nullptr);
    // "set" differs in case from the loaded "SET" and must still match. "GONE" was not loaded and
    // has to be passed over, and the list is empty afterwards either way.
    player->ImageSets = {"set", "GONE"};
    player->UnloadImageSets();
    EXPECT_TRUE(player->ImageSets.empty());
    EXPECT_EQ(box.FindMbf("SET"), nullptr);
}

}  // namespace
}  // namespace playertest
