// Construction, binding and the resets.
#include "tests/player/player_fixture.h"

namespace {

using playertest::PlayerFixture;

class ScnPlayObject : public PlayerFixture {};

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
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnScreenChange", "OnBeforeRedraw", "OnRedraw"}));
}

}  // namespace
