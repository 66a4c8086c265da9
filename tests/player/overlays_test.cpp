// Overlays: objects, animations and parts, their table, the animation step
// and wait, and the restore after a load.
#include "tests/player/choices_fixture.h"

namespace {

using choicedata::kBlue;
using choicedata::kGreen;
using choicedata::kRed;
using playertest::ChoicesFixture;

// Feeds overlay records to the player and checks three results together: the pixels, the record
// table in PlayState and the list of animations. A record has a kind letter, a mode letter or 0,
// and a "file.item" name, where a leading '-' asks for removal. The kinds 'O', 'M' and 'A' are
// stored as 0, 1 and 2. The tests build on one another's rules: a full table refuses new entries,
// and the restore can bring back only what has a record.
class Overlays : public ChoicesFixture {
protected:
    // Joins the fields so that one comparison covers a whole record: "anm.run/2" is file anm, item
    // run, kind 2. The index is not checked against OverlayCount, so a slot past the count gives
    // whatever text it holds.
    std::string recordOf(int i) {
        const TScnOverlayRec& r = player->PlayState.Overlays[static_cast<std::size_t>(i)];
        return FieldText(r.SetName) + "." + FieldText(r.ItemName) + "/" + std::to_string(r.OverlayKind);
    }
};

TEST_F(Overlays, ObjectDrawsItsGroupAndRemovalRestoresBgButKeepsTheRecord) {
    overlay('O', 0, "obj.Two");
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(20, 0), kBlue);
    ASSERT_EQ(player->PlayState.OverlayCount, 1);
    EXPECT_EQ(recordOf(0), "obj.Two/0");
    EXPECT_TRUE(player->NeedRedraw);

    overlay('O', 0, "-obj.Two");
    EXPECT_EQ(at(0, 0), kBackdrop);
    EXPECT_EQ(at(20, 0), kBackdrop);
    // Removing an object only repaints its area. The count stays 1, while removing a part also
    // drops its record.
    EXPECT_EQ(player->PlayState.OverlayCount, 1);
}

TEST_F(Overlays, RecordsThatDoNothing) {
    player->CmdOverlay(shortRecord('P'));         // nothing after the kind
    overlay('X', 0, "obj.Two");                  // unknown kind
    overlay('O', 0, "nofile.Two");               // file not loaded
    overlay('A', 0, "anm");                      // no dot
    overlay('A', 0, "anm.nosuchsequence");       // the file loads, the sequence is missing
    overlay('A', 0, "-anm.run");                 // removal of an animation that does not run
    overlay('A', 0, "missing.run");              // no such archive entry: the reader's message
    overlay('M', 0, "parts.nosuchimage");
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
    EXPECT_TRUE(player->Animations.empty());
    // Eight records went in, and only the missing archive entry raises a dialog. The others are
    // dropped without a message.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(at(0, 0), kBackdrop);
}

TEST_F(Overlays, AnimationWaitHoldsTheScriptUntilTheSequenceEndsThenKeepsTheLastFrameOnBg) {
    player->SkipOn = true;
    overlay('A', 'w', "anm.run");
    ASSERT_EQ(player->Animations.size(), 1u);
    EXPECT_EQ(player->State, psAnimWait);
    EXPECT_EQ(player->AwaitedAnimation, player->Animations[0].get());
    EXPECT_FALSE(player->SkipOn);
    EXPECT_EQ(recordOf(0), "anm.run/2");
    EXPECT_EQ(at(0, 0), kBackdrop);  // nothing drawn before the first step

    int frames = 0;
    while (player->State == psAnimWait && frames < 20) {
        player->StepAnimations();
        player->WaitAnimation();
        ++frames;
    }
    // A for two frames, B for two, then the end frame runs.
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(player->AwaitedAnimation, nullptr);
    EXPECT_EQ(at(0, 0), kBlue);
    EXPECT_EQ(bgAt(0, 0), kBlue);
    EXPECT_EQ(player->Animations.size(), 1u);  // stopped instances stay until cleared
    EXPECT_EQ(player->Animations[0]->FrameIndex, -1);
}

TEST_F(Overlays, WaitWithoutAnAwaitedAnimationEndsAtOnce) {
    player->State = psAnimWait;
    player->WaitAnimation();
    EXPECT_NE(player->State, psAnimWait);
}

TEST_F(Overlays, ASecondStartOfTheSameNameRestartsAndStopStopsIt) {
    overlay('A', 0, "anm.loop");
    stepFrames(3);
    SOANM* first = player->Animations.at(0).get();
    EXPECT_GT(first->FrameIndex, 0);

    overlay('A', 'w', "anm.loop");
    ASSERT_EQ(player->Animations.size(), 1u);
    EXPECT_EQ(first->FrameIndex, 0);
    EXPECT_EQ(player->AwaitedAnimation, first);
    EXPECT_EQ(player->State, psAnimWait);
    EXPECT_EQ(player->PlayState.OverlayCount, 1);

    overlay('A', 's', "anm.loop");
    EXPECT_EQ(first->FrameIndex, -1);
    player->WaitAnimation();
    EXPECT_EQ(player->AwaitedAnimation, nullptr);
}

TEST_F(Overlays, TheRunningAnimationHoldsTheOnlyReferenceToAFileThePlayerLoaded) {
    overlay('A', 0, "anm.run");
    ASSERT_EQ(player->Animations.size(), 1u);
    EXPECT_EQ(player->Animations[0]->Bal->RefCount, 1);
    EXPECT_EQ(box.FindBal("anm"), nullptr);  // not kept by the engine either
    // A file from the engine's list: the engine's reference and the instance's.
    overlay('A', 0, "obj.loop");
    // The first animation is still in the list, so the new one is at index 1.
    EXPECT_EQ(player->Animations[1]->Bal->RefCount, 2);
}

TEST_F(Overlays, StartingAndClearingManyAnimationsLeavesNothingBehind) {
    for (int i = 0; i < 200; ++i) {
        overlay('A', 0, "anm.loop");
        // Fails after its file was loaded, which covers the path where no instance exists to
        // release that file.
        overlay('A', 0, "anm.nosuchsequence");
        stepFrames(1);
        player->ClearAnimations();
        // ClearAnimations empties the list, and the count is reset by hand. Otherwise records from
        // earlier rounds could fill the table, and a full table refuses new starts.
        player->PlayState.OverlayCount = 0;
    }
    EXPECT_TRUE(player->Animations.empty());
    EXPECT_EQ(box.Bals.size(), 1u);
}

TEST_F(Overlays, StepsSkipTransitionsAndScreenEffects) {
    overlay('A', 0, "anm.loop");
    for (TScnState state : {psTransition, psScreenEffect}) {
        player->State = state;
        player->StepAnimations();
        EXPECT_EQ(at(0, 0), kBackdrop) << state;
    }
    player->State = psRun;
    player->NeedRedraw = false;
    player->StepAnimations();
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_TRUE(player->NeedRedraw);
}

TEST_F(Overlays, PartShowsAtItsOwnPlaceAndTheEmptyNameUndoesOnlyAPartRecord) {
    overlay('M', 0, "parts.p1");
    EXPECT_EQ(at(100, 100), kGreen);
    EXPECT_EQ(recordOf(0), "parts.p1/1");

    overlay('O', 0, "obj.G0");
    // The empty name looks only at the last record. That one is an object, so the part in record 0
    // is not searched for.
    overlay('M', 0, "");  // the last record is an object: nothing
    EXPECT_EQ(player->PlayState.OverlayCount, 2);
    EXPECT_EQ(at(100, 100), kGreen);

    player->PlayState.OverlayCount = 1;  // the part is the last record again
    overlay('M', 0, "");
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
    EXPECT_EQ(at(100, 100), kBackdrop);
}

TEST_F(Overlays, RemovingAPartDropsItsRecordAndMovesTheLaterOnesDown) {
    overlay('M', 0, "parts.p1");
    overlay('M', 0, "parts.p2");
    overlay('O', 0, "obj.G1");
    overlay('M', 0, "-parts.p1");
    EXPECT_EQ(at(100, 100), kBackdrop);
    // The table p1, p2, G1 becomes p2, G1: later records keep their order and their kinds.
    ASSERT_EQ(player->PlayState.OverlayCount, 2);
    EXPECT_EQ(recordOf(0), "parts.p2/1");
    EXPECT_EQ(recordOf(1), "obj.G1/0");
    EXPECT_EQ(at(300, 100), kBlue);
}

TEST_F(Overlays, RemovingAPartComparesTheRecordsNamesByTheirText) {
    // Records as another writer may have saved them: bytes after the names' NUL.
    overlay('M', 0, "parts.p1");
    overlay('O', 0, "obj.G1");
    TScnOverlayRec& part = player->PlayState.Overlays[0];
    part.SetName[10] = 'x';
    part.ItemName[63] = 'y';
    overlay('M', 0, "-parts.p1");
    ASSERT_EQ(player->PlayState.OverlayCount, 1);
    EXPECT_EQ(recordOf(0), "obj.G1/0");
}

TEST_F(Overlays, ColumnWipeStartsStateFourteenWithoutARecord) {
    player->State = psRun;
    overlay('M', 'H', "parts.p1");
    EXPECT_EQ(player->State, psWipe);
    EXPECT_EQ(player->ReturnState, psRun);
    ASSERT_NE(player->WipeImage, nullptr);
    EXPECT_EQ(player->WipeImage, box.FindMbf("parts")->UnitByName("p1"));
    EXPECT_EQ(player->FxPos, 0);
    EXPECT_EQ(player->WipeMode, 'H');
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
    EXPECT_EQ(at(100, 100), kBackdrop);  // the wipe draws it, not the record

    player->State = psRun;
    overlay('M', 'x', "parts.p1");  // another mode does nothing
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
}

TEST_F(Overlays, ATwentySecondOverlayIsShownWithoutARecordAndALoadLeavesItOut) {
    for (int i = 0; i < TScnPlayState::kOverlays; ++i) overlay('O', 0, "obj.G1");
    ASSERT_EQ(player->PlayState.OverlayCount, 21);
    overlay('O', 0, "obj.G0");
    overlay('M', 0, "parts.p1");
    overlay('A', 0, "anm.run");
    EXPECT_EQ(at(0, 0), kRed);  // G0 over G1
    EXPECT_EQ(at(100, 100), kGreen);
    ASSERT_EQ(player->Animations.size(), 1u);
    EXPECT_EQ(player->Animations[0]->FullName, "anm.run");
    EXPECT_EQ(player->PlayState.OverlayCount, 21);
    EXPECT_EQ(recordOf(20), "obj.G1/0");

    // Redrawn from the records, only the first 21 come back.
    player->ClearAnimations();
    paintBackdrop();
    player->RestoreOverlays();
    EXPECT_EQ(at(0, 0), kBlue);
    EXPECT_EQ(at(100, 100), choicedata::Bgr(kBackdrop));
    EXPECT_TRUE(player->Animations.empty());
}

TEST_F(Overlays, LongNamesAreCutAtACharacterBoundary) {
    // 33 double-byte characters (66 bytes), then a group name of 70 single bytes.
    std::string set;
    for (int i = 0; i < 33; ++i) set += "\x83\x41";  // ア
    const std::string group(70, 'g');
    {
        plat::File handle = plat::File::openReadReal(scratch.file("obj.bal"));
        // Loaded under the full 66-byte name, so the lookup succeeds and only the copy in the
        // record is cut.
        box.LoadBal(handle, set);
    }
    overlay('O', 0, set + "." + group);
    ASSERT_EQ(player->PlayState.OverlayCount, 1);
    const TScnOverlayRec& r = player->PlayState.Overlays[0];
    // The name is cut to 62 bytes, which is 31 whole characters. A cut at 63 would keep half of
    // the 32nd, while the single-byte group name can use all 63.
    EXPECT_EQ(FieldText(r.SetName), set.substr(0, 62));
    EXPECT_EQ(FieldText(r.ItemName), group.substr(0, 63));
}

TEST_F(Overlays, RestoreRedrawsObjectsAndPartsAndRestartsAnimations) {
    overlay('O', 0, "obj.Two");
    overlay('M', 0, "parts.p2");
    overlay('A', 0, "anm.loop");
    overlay('M', 'H', "parts.p1");  // no record
    // Clearing the animations and repainting the backdrop leaves the table as the only source for
    // the restore.
    player->ClearAnimations();
    paintBackdrop();

    player->RestoreOverlays();
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(20, 0), kBlue);
    EXPECT_EQ(at(300, 100), kBlue);
    // The wiped part does not come back, because a column wipe writes no record.
    EXPECT_EQ(at(100, 100), choicedata::Bgr(kBackdrop));
    ASSERT_EQ(player->Animations.size(), 1u);
    EXPECT_EQ(player->Animations[0]->FullName, "anm.loop");
    EXPECT_EQ(player->Animations[0]->Bal->RefCount, 1);
    EXPECT_EQ(player->Animations[0]->FrameIndex, 0);
}

}  // namespace
