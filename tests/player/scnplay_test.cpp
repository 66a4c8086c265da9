// Construction, binding and the resets.
#include "tests/player/player_fixture.h"

namespace {

using playertest::PlayerFixture;

class ScnPlayObject : public PlayerFixture {};

// The fixture has already attached box, so the call here is a second one. It must change nothing:
// other is a local of this test, and a player bound to it would be left with a screen that no
// longer exists.
TEST_F(ScnPlayObject, AttachScreenBindsOnceAndMakesTheSurfaces) {
    EXPECT_EQ(player->Box, &box);
    EXPECT_EQ(player->ThumbBytes, 57600);
    ASSERT_NE(player->BgSurface, nullptr);
    EXPECT_EQ(box.AnimSaveSurface, player->BgSurface);
    TDIBBox other;
    other.CreateScreen(640, 480);
    player->AttachScreen(&other);
    EXPECT_EQ(player->Box, &box);
    EXPECT_EQ(player->ScreenWidth, 800);
}

// No host is bound, so empty slots have to be passed over and the marks cleared all the same. A
// mark left set would ask for the same redraw again.
TEST_F(ScnPlayObject, NotifyRedrawWithoutSlotsClearsTheMarks) {
    player->NeedRedraw = true;
    player->ScreenChanged = true;
    player->NotifyRedraw();
    EXPECT_FALSE(player->NeedRedraw);
    EXPECT_FALSE(player->ScreenChanged);
}

TEST_F(ScnPlayObject, NotifyRedrawFiresInOrder) {
    host.bindAll(*player);
    player->ScreenChanged = true;
    player->NotifyRedraw();
    // The exact lines also show that each slot was given the player, as the host adds " null" for
    // a missing sender.
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnScreenChange", "OnBeforeRedraw", "OnRedraw"}));
}

TEST_F(ScnPlayObject, ConstructionDefaults) {
    // Built without the fixture's box or services, so RunCommands has to stop at the end byte
    // before it needs either.
    TScnPlay p;
    EXPECT_FALSE(p.Paused);
    EXPECT_FALSE(p.Running);
    EXPECT_EQ(p.State, 0);
    EXPECT_EQ(p.TextSpeed, 3);
    EXPECT_EQ(p.AutoTextSpeed, 1);
    EXPECT_EQ(p.ChoiceColours, (std::array<int, 2> {15, 6}));
    EXPECT_EQ(p.ScriptCapacity, 131072);
    EXPECT_EQ(p.ScriptSize, 0);
    EXPECT_EQ(p.ScriptBuffer.at(0), 0);  // an empty script is its end byte
    EXPECT_EQ(p.Box, nullptr);
    EXPECT_FALSE(p.RunCommands());  // nothing loaded: ends at once
}

// A press made during the pause would otherwise count as a click in the game once it resumes. Only
// the change from paused to running drops it.
TEST_F(ScnPlayObject, SetPausedDropsALatchedPressOnlyWhenResuming) {
    player->ClickPending = true;
    player->SetPaused(false);  // not paused: nothing changes
    EXPECT_TRUE(player->ClickPending);
    player->SetPaused(true);
    EXPECT_TRUE(player->Paused);
    EXPECT_TRUE(player->ClickPending);
    player->SetPaused(false);
    EXPECT_FALSE(player->Paused);
    EXPECT_FALSE(player->ClickPending);
}

TEST_F(ScnPlayObject, ResetForNewGame) {
    host.bindAll(*player);
    player->OnChoiceFocus = [](tagSBUTTON*) { return 1; };
    player->OnChoiceClick = [](tagSBUTTON*) { return 1; };
    player->PlayState.WindowCount = 2;
    player->PlayState.ChoiceRecs[5].X = 9;
    player->CurrentWindow = &player->PlayState.Windows[0];
    player->CallStack = {tagCALLDATA {"A", 1}};
    player->ChapterTitle = "T";
    player->HighSkip = player->SkipOn = player->AutoMode = player->GalleryMode = player->ReplayMode = true;
    player->TextColour = 4;
    player->HostValue = 7;
    player->VoiceRec.fill(1);
    player->ChoiceCaptions = {"a"};
    player->ResetForNewGame();
    EXPECT_TRUE(player->Paused);
    EXPECT_FALSE(player->HighSkip || player->SkipOn || player->AutoMode || player->GalleryMode || player->ReplayMode);
    EXPECT_EQ(player->TextColour, colourIndex(TTextColour::Text));
    EXPECT_EQ(player->HostValue, 0);
    EXPECT_EQ(player->VoiceRec[16], 0);
    EXPECT_TRUE(player->ChoiceCaptions.empty());
    EXPECT_TRUE(player->CallStack.empty());
    EXPECT_TRUE(player->ChapterTitle.empty());
    EXPECT_EQ(player->CurrentWindow, nullptr);
    EXPECT_EQ(player->PlayState.WindowCount, 0);
    EXPECT_EQ(player->PlayState.ChoiceRecs[5].X, 0);
    EXPECT_FALSE(player->OnChoiceFocus);
    EXPECT_FALSE(player->OnChoiceClick);
    EXPECT_TRUE(player->NeedRedraw);
    EXPECT_EQ(host.only("OnWindow"), (std::vector<std::string> {"OnWindowHide false", "OnWindowVisible false"}));
}

TEST_F(ScnPlayObject, ResetScreenStateClearsTheDrawnMarksOfWindowsInUse) {
    player->PlayState.WindowCount = 2;
    // All windows get 3, but only the two in use lose bit 0: 3 becomes 2 there, and window 2 keeps
    // its 3. The other bit survives the reset.
    for (auto& w : player->PlayState.Windows) w.PageFlags = 3;
    player->PlayState.OverlayCount = 4;
    player->PlayState.ChoiceCount = 5;
    player->PlayState.Reserved = 6;
    player->WindowVisible = true;
    player->ResetScreenState();
    EXPECT_EQ(player->PlayState.Windows[0].PageFlags, 2u);
    EXPECT_EQ(player->PlayState.Windows[1].PageFlags, 2u);
    EXPECT_EQ(player->PlayState.Windows[2].PageFlags, 3u);
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);
    EXPECT_EQ(player->PlayState.Reserved, 0);
    EXPECT_FALSE(player->WindowVisible);
    EXPECT_TRUE(player->NeedRedraw);
}

}  // namespace
