// Transitions and screen effects: the frame count of every effect number,
// normal and while skipping, then the pixels of chosen frames of each family.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "pictures_fixture.h"
#include "tests/player/tick_driver.h"
#include "tools/scriptasm.h"

namespace playertest {
namespace {

// Checks effects in two ways: how many frames each takes, and what chosen frames look like.
// EffectTable assembles a short script and runs it through the tick, once normally and once
// skipping, counting the frames spent in the transition state. TransitionFixture calls picture,
// transition and screenEffect directly, moves on with frames or runState, and compares pixels with
// values worked out from the known patterns. Its tests begin with the old picture shown and the
// new one loaded but not yet shown. A test that needs both pictures again after a transition first
// brings the old one back with transition(0).
constexpr int W = 800;
constexpr int H = 600;

// Old picture: tag 1 over the whole screen. New picture: tag 2 over the whole
// screen, a 32 x 24 sprite (tag 3) on plane 3 near the centre, and a rule mask
// rising from left to right.
class TransitionFixture : public PicturesFixture {
protected:
    void SetUp() override {
        addPattern("OLD", W, H, 1);
        addPattern("NEW", W, H, 2);
        addPattern("SPRITE", 32, 24, 3, 384, 288);
        addRule("RULE", W, H, [](int x, int) { return x * 255 / (W - 1); });
        installImages();
        picture(0, "OLD");
        transition(TTransition::AtOnce);
        ASSERT_EQ(pixelOf(player->BgSurface, 5, 5), patternAt(5, 5, 1));
        picture(0, "NEW");
        picture(3, "SPRITE");
        picture(8, "RULE");
    }
    Bgr oldAt(int x, int y) const { return patternAt(x, y, 1); }
    Bgr newAt(int x, int y) const { return patternAt(x, y, 2); }
    Bgr blend(Bgr a, Bgr b, int level) const {
        auto mix = [&](std::uint8_t p, std::uint8_t q) {
            return static_cast<std::uint8_t>(box.Mul[level][p] + box.Mul[255 - level][q]);
        };
        return {mix(a.b, b.b), mix(a.g, b.g), mix(a.r, b.r)};
    }
    // Runs n frames of the transition.
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(stepFrame());
    }
    Bgr screen(int x, int y) { return pixelOf(back(), x, y); }
    Bgr work(int x, int y) { return pixelOf(player->WorkSurface, x, y); }
};

// Both counts include the step that finishes the transition; 0 means that the transition state is
// never entered.
struct EffectFrames {
    int effect;
    int normal;
    int skip;
};

// The frames of every effect number: routines of their own, the numbered
// cross-fades and the default cross-fade of every other number.
std::vector<EffectFrames> effectTable() {
    std::vector<EffectFrames> rows;
    // Each pair holds the normal count and the count while skipping. Effect 25 drops from 16
    // frames to 2, while equal numbers, as for effect 7, mean that skipping does not shorten it.
    const std::map<int, std::pair<int, int>> own = {
        {5, {9, 3}},    {7, {32, 32}},  {11, {26, 26}}, {13, {35, 18}}, {16, {42, 22}}, {17, {31, 31}},
        {18, {31, 31}}, {19, {41, 41}}, {20, {41, 41}}, {22, {8, 4}},   {23, {16, 8}},  {24, {16, 8}},
        {25, {16, 2}},  {26, {8, 2}},   {27, {4, 2}},   {29, {16, 16}}, {38, {32, 16}}, {40, {32, 16}},
        {41, {39, 20}}, {42, {32, 16}}, {43, {16, 4}},  {60, {16, 4}},  {61, {16, 4}},  {62, {32, 8}},
        {63, {32, 8}}};
    rows.push_back({0, 0, 0});
    // Numbers below 1 or above 63, other than 0, have no routine of their own and must take the
    // four-frame default.
    for (int e : {-5, -1, 64, 65, 200, 32767}) rows.push_back({e, 4, 4});
    for (int e = 1; e <= 63; ++e) {
        const auto it = own.find(e);
        // Gives every number from 1 to 63 a row, so that the gaps in the map are tested as well: 6
        // is not in it and gets 4 and 4.
        rows.push_back(it == own.end() ? EffectFrames {e, 4, 4} : EffectFrames {e, it->second.first, it->second.second});
    }
    return rows;
}

// Run through the interpreter and the frame tick: the old picture shown at
// once, the new one with the effect, then a wait.
class EffectTable : public PicturesFixture, public ::testing::WithParamInterface<EffectFrames> {
protected:
    void SetUp() override {
        addPattern("OLD", W, H, 1);
        addPattern("NEW", W, H, 2);
        addPattern("SPRITE", 32, 24, 3, 384, 288);
        addRule("RULE", W, H, [](int x, int) { return x * 255 / (W - 1); });
        installImages();
        const std::string source = "pic 0 0 0 OLD\ntrans 0\npic 0 0 0 NEW\npic 3 0 0 SPRITE\npic 8 0 0 RULE\ntrans " +
                                   std::to_string(GetParam().effect) + "\nwait 100\n";
        const tools::AssembledScript script = tools::assembleScript(source);
        ASSERT_TRUE(script.ok()) << script.error;
        scenario.add("main", script.bytes);
        installScenario();
    }
    // Frames whose tick ran a step of the transition, the finishing one included.
    int transitionFrames() {
        for (int i = 0; i < 5 && player->State != psTransition && player->State != psTimedWait; ++i) driver.frame();
        if (player->State == psTimedWait) return 0;
        int frames = 0;
        while (player->State == psTransition && frames < 1000) {
            driver.frame();
            ++frames;
        }
        return frames;
    }
    TickDriver driver {*player, clock, host};
};

TEST_P(EffectTable, FrameCountsNormalAndSkipping) {
    const EffectFrames row = GetParam();
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipping" : "normal");
        player->StartScenario("main");
        player->SkipOn = skip;
        EXPECT_EQ(transitionFrames(), skip ? row.skip : row.normal);
        EXPECT_NE(player->State, psTransition);
        // Every transition ends with the whole new picture, sprite included.
        EXPECT_EQ(pixelOf(player->BgSurface, 10, 10), patternAt(10, 10, 2));
        EXPECT_EQ(pixelOf(player->BgSurface, 700, 500), patternAt(700, 500, 2));
        EXPECT_EQ(pixelOf(player->BgSurface, 384 + 5, 288 + 5), patternAt(5, 5, 3));
    }
}

INSTANTIATE_TEST_SUITE_P(Every, EffectTable, ::testing::ValuesIn(effectTable()), [](const auto& info) {
    const int e = info.param.effect;
    // Test names may not contain a minus sign, so -5 becomes minus5.
    return e < 0 ? "minus" + std::to_string(-e) : std::to_string(e);
});

TEST_F(TransitionFixture, EffectLevelOneShortensOnlyTheZooms) {
    player->SetEffectLevel(1);
    transition(TTransition::TopShrinksToScreenCentre);
    EXPECT_EQ(runState(), 8);
    picture(0, "OLD");
    transition(TTransition::AtOnce);
    picture(0, "NEW");
    transition(TTransition::CrossFadeBy16);
    EXPECT_EQ(runState(), 16);
}

TEST_F(TransitionFixture, ShownAtOnceAtLevelTwoWithoutTransitionsOrInFastSkip) {
    const std::vector<std::function<void()>> setups = {
        [&] { player->SetEffectLevel(2); }, [&] { player->NoTransitions = true; }, [&] { player->HighSkip = true; }};
    for (const auto& setup : setups) {
        player->SetEffectLevel(0);
        player->NoTransitions = false;
        player->HighSkip = false;
        picture(0, "OLD");
        transition(TTransition::AtOnce);
        picture(0, "NEW");
        picture(3, "SPRITE");
        setup();
        host.Events.clear();
        transition(TTransition::TopShrinksToScreenCentre);
        EXPECT_EQ(player->State, psRun);
        EXPECT_EQ(screen(10, 10), newAt(10, 10));
        // The zoom's sprite is not left out of a picture shown at once.
        EXPECT_EQ(screen(384, 288), patternAt(0, 0, 3));
        EXPECT_TRUE(player->NeedRedraw);
        EXPECT_EQ(host.only("OnWindowVisible"), std::vector<std::string> {"OnWindowVisible false"});
    }
    player->GalleryMode = true;
    transition(TTransition::AtOnce);
    EXPECT_EQ(player->State, psClickWait);
}

TEST_F(TransitionFixture, LevelsAreClamped) {
    player->SetEffectLevel(-3);
    // Levels outside 0 to 2 are brought to the nearer end, not refused.
    EXPECT_EQ(player->EffectLevel, 0);
    player->SetEffectLevel(9);
    EXPECT_EQ(player->EffectLevel, 2);
}

TEST_F(TransitionFixture, StartDrawsTheOldPictureAndHidesTheWindow) {
    box.Fill(nullptr, 9, 9, 9);  // windows on the screen
    player->WindowVisible = true;
    player->WindowShownMark = true;
    host.Events.clear();
    transition(TTransition::WipeDown);
    EXPECT_EQ(player->State, psTransition);
    EXPECT_EQ(player->ReturnState, psRun);
    EXPECT_FALSE(player->WindowVisible);
    EXPECT_FALSE(player->WindowShownMark);
    EXPECT_EQ(screen(400, 300), oldAt(400, 300));
    EXPECT_EQ(host.only("OnWindowVisible"), std::vector<std::string> {"OnWindowVisible false"});
}

TEST_F(TransitionFixture, FinishInNovelModeShowsTheWindowAgain) {
    player->NovelMode = true;
    player->EntryName = "SCENE";
    transition(TTransition::CrossFadeBy64);
    host.Events.clear();
    runState();
    EXPECT_TRUE(player->WindowVisible);
    EXPECT_TRUE(player->ScreenChanged);
    EXPECT_EQ(host.only("OnWindowShown").size(), 1u);
    EXPECT_EQ(host.only("OnScriptName"), std::vector<std::string> {"OnScriptName SCENE"});
}

TEST_F(TransitionFixture, FinishWithCloseSubOnFadeClearsItAndShowsNoWindow) {
    player->NovelMode = true;
    player->CloseSubOnFade = true;
    transition(TTransition::CrossFadeBy64);
    host.Events.clear();
    runState();
    EXPECT_FALSE(player->CloseSubOnFade);
    EXPECT_FALSE(player->WindowVisible);
    EXPECT_TRUE(host.only("OnWindowShown").empty());
}

TEST_F(TransitionFixture, GalleryModeEndsInTheClickWait) {
    player->GalleryMode = true;
    transition(TTransition::CrossFadeBy64);
    runState();
    EXPECT_EQ(player->State, psClickWait);
}

// --- strips and bands --------------------------------------------------------

TEST_F(TransitionFixture, BandsFromTheTopFirstMiddleAndLastFrame) {
    transition(TTransition::WipeDown);
    frames(1);
    EXPECT_EQ(screen(3, 19), newAt(3, 19));
    EXPECT_EQ(screen(3, 20), oldAt(3, 20));
    frames(14);
    EXPECT_EQ(screen(799, 299), newAt(799, 299));
    EXPECT_EQ(screen(0, 300), oldAt(0, 300));
    frames(15);
    EXPECT_EQ(screen(0, 599), newAt(0, 599));
    EXPECT_EQ(player->State, psTransition);
    frames(1);
    EXPECT_EQ(player->State, psRun);
}

TEST_F(TransitionFixture, ShrinkingColumnStripsLeaveGapsTheFinishFills) {
    transition(TTransition::ColumnStrips);
    frames(1);
    // Strip 0: columns 0..23; strip 1: 24..45; strip 2 starts at 48.
    EXPECT_EQ(screen(23, 100), newAt(23, 100));
    EXPECT_EQ(screen(45, 100), newAt(45, 100));
    EXPECT_EQ(screen(46, 100), oldAt(46, 100));
    EXPECT_EQ(screen(48 + 19, 100), newAt(48 + 19, 100));
    EXPECT_EQ(screen(48 + 20, 100), oldAt(48 + 20, 100));
    frames(16);  // FxPos 384: the front's first strip is whole, the next not yet
    EXPECT_EQ(screen(384 + 23, 7), newAt(384 + 23, 7));
    EXPECT_EQ(screen(408 + 23, 7), oldAt(408 + 23, 7));
    frames(17);  // the last drawing frame
    EXPECT_EQ(screen(799, 7), newAt(799, 7));
    EXPECT_EQ(screen(792 - 2, 7), newAt(792 - 2, 7));
    frames(1);
    EXPECT_EQ(player->State, psRun);
}

TEST_F(TransitionFixture, RowPairsComeFromBothEdges) {
    transition(TTransition::RowsFromBothEdges);
    frames(1);
    EXPECT_EQ(screen(5, 0), newAt(5, 0));
    EXPECT_EQ(screen(5, 1), oldAt(5, 1));
    EXPECT_EQ(screen(5, 18), newAt(5, 18));
    EXPECT_EQ(screen(5, 599), newAt(5, 599));
    EXPECT_EQ(screen(5, 597), newAt(5, 597));
    EXPECT_EQ(screen(5, 598), oldAt(5, 598));
}

TEST_F(TransitionFixture, ColumnsFromBothEdgesFollowTheirSpacing) {
    player->SkipOn = true;
    transition(TTransition::ColumnsFromBothSides);
    frames(1);
    EXPECT_EQ(screen(36, 9), newAt(36, 9));
    EXPECT_EQ(screen(37, 9), oldAt(37, 9));
    EXPECT_EQ(screen(799 - 36, 9), newAt(799 - 36, 9));
    EXPECT_EQ(screen(799 - 40, 9), oldAt(799 - 40, 9));
}

// --- zooms --------------------------------------------------------------------

// Where the stretch of the centred part of the screen at factor f puts pixel (x, y) from.
std::pair<int, int> centredSource(int f, int x, int y) {
    const int w = W * f / 256, h = H * f / 256;
    // The margin is halved from the bottom, so an odd one leaves the extra row on top: factor 98
    // gives h = 229 and a margin of 371, 185 rows below and 186 above.
    const int sx = (W - w) / 2, syBottom = (H - h) / 2;
    const int top = H - syBottom - h;
    // Samples at pixel centres: with factor 98 the part is 306 columns wide from column 247, so x
    // = 0 reads column 247 and x = 799 reads column 552.
    return {sx + static_cast<int>((2LL * x + 1) * w / (2LL * W)), top + static_cast<int>((2LL * y + 1) * h / (2LL * H))};
}

TEST_F(TransitionFixture, ZoomInStretchesTheCentredPart) {
    transition(TTransition::ZoomFromCentre);
    frames(1);  // factor 98
    for (auto [x, y] : {std::pair {0, 0}, std::pair {799, 599}, std::pair {400, 300}, std::pair {123, 456}}) {
        const auto [sx, sy] = centredSource(98, x, y);
        EXPECT_EQ(screen(x, y), work(sx, sy)) << x << "," << y;
    }
    frames(4);  // factor 186
    const auto [sx, sy] = centredSource(186, 10, 590);
    EXPECT_EQ(screen(10, 590), work(sx, sy));
    frames(3);  // factor 252, the last drawn
    EXPECT_EQ(player->State, psTransition);
    frames(1);
    EXPECT_EQ(screen(10, 590), newAt(10, 590));
}

TEST_F(TransitionFixture, FadeRedrawAfterTheZoomRunsTheZoomFromItsOwnStart) {
    transition(TTransition::ZoomFromCentre);
    runState();
    player->FadeRedraw();
    EXPECT_EQ(player->State, psTransition);
    frames(1);  // factor 8, not 98
    const auto [sx, sy] = centredSource(8, 0, 0);
    EXPECT_EQ(screen(0, 0), work(sx, sy));
    EXPECT_EQ(runState(), 31);  // 8, 16, ... 248 drawn, 256 finishes
}

TEST_F(TransitionFixture, ZoomThenFadeBlendsTheStretchOverTheOldPicture) {
    transition(TTransition::ZoomFromCentreBlend);
    frames(1);  // factor 121, level 32
    const auto [sx, sy] = centredSource(121, 200, 100);
    EXPECT_EQ(screen(200, 100), blend(work(sx, sy), oldAt(200, 100), 32));
}

// The reference of a zoom frame: Work with a whole scaled copy of the sprite blitted over it.
void expectZoomFrame(TDIBBox& box, TScnPlay& p, TDIBUnit* sprite, int x, int y, int factor) {
    auto reference = std::make_unique<TDIBUnit>();
    reference->Create(W, H, 24);
    box.Blt(reference.get(), p.WorkSurface, 0, 0);
    // The scaled size is rounded down: at factor 976 the 32 x 24 sprite becomes 122 x 91.
    auto scaled = sprite->Resize(sprite->Width * factor / 256, sprite->Height * factor / 256);
    box.Blt(reference.get(), scaled.get(), x, y);
    const auto got = box.BackBuffer->PixelBytes();
    const auto want = reference->PixelBytes();
    int differing = 0;
    // A row of 800 pixels takes 2400 bytes, a multiple of four, so there is no padding and the
    // buffers compare as one run. Counting the differences gives a single failure instead of one
    // for each byte.
    for (std::size_t i = 0; i < static_cast<std::size_t>(W * 3) * H; ++i) differing += got[i] != want[i];
    EXPECT_EQ(differing, 0) << "factor " << factor;
}

TEST_F(TransitionFixture, SpriteZoomAboutTheScreenCentreComposesPlaneZeroAlone) {
    picture(3, "");
    picture(4, "SPRITE", 50, 50);  // offsets are not applied by the zoom
    transition(TTransition::TopShrinksToScreenCentre);
    EXPECT_EQ(player->TopPlane, 4);
    EXPECT_EQ(pixelOf(player->WorkSurface, 384, 288), newAt(384, 288));
    frames(1);  // factor 976
    TDIBUnit* sprite = player->Planes[4];
    const int f = 976;
    const int x = (384 - 400) * f / 256 + 400, y = (288 - 300) * f / 256 + 300;
    expectZoomFrame(box, *player, sprite, x, y, f);
    EXPECT_EQ(screen(x, y), patternAt(0, 0, 3));
    frames(7);  // factor 640
    expectZoomFrame(box, *player, sprite, (384 - 400) * 640 / 256 + 400, (288 - 300) * 640 / 256 + 300, 640);
    EXPECT_EQ(runState(), 8);
    EXPECT_EQ(screen(384, 288), patternAt(0, 0, 3));
    EXPECT_EQ(screen(384 + 50, 288 + 50), newAt(434, 338));
}

TEST_F(TransitionFixture, SpriteZoomAboutItsOwnCentre) {
    transition(TTransition::TopShrinksToOwnCentre);
    frames(3);  // factor 880
    TDIBUnit* sprite = player->Planes[3];
    const int w2 = 32 * 880 / 256, h2 = 24 * 880 / 256;
    expectZoomFrame(box, *player, sprite, 384 + 16 - w2 / 2, 288 + 12 - h2 / 2, 880);
}

TEST_F(TransitionFixture, FullScreenAlphaSpriteAtFourTimesDrawsOnlyWhatTheScreenShows) {
    addPattern("BIG", W, H, 4, 0, 0, 32, 128);
    installImages();
    picture(3, "BIG");
    transition(TTransition::TopShrinksToScreenCentre);
    frames(1);
    expectZoomFrame(box, *player, player->Planes[3], (0 - 400) * 976 / 256 + 400, (0 - 300) * 976 / 256 + 300, 976);
    frames(10);
    expectZoomFrame(box, *player, player->Planes[3], (0 - 400) * 496 / 256 + 400, (0 - 300) * 496 / 256 + 300, 496);
}

TEST_F(TransitionFixture, ZoomWithoutAnyPictureFinishesAtOnce) {
    for (int i = 0; i <= 7; ++i) player->RemovePlane(i);
    transition(TTransition::TopShrinksToOwnCentre);
    EXPECT_EQ(runState(), 1);
}

// --- blends, slides, mosaics, rows ---------------------------------------------

TEST_F(TransitionFixture, NumberedCrossFadeLevels) {
    transition(TTransition::CrossFadeBy32);
    frames(1);
    EXPECT_EQ(screen(17, 33), blend(newAt(17, 33), oldAt(17, 33), 32));
    frames(3);
    EXPECT_EQ(screen(17, 33), blend(newAt(17, 33), oldAt(17, 33), 128));
    frames(3);
    EXPECT_EQ(screen(17, 33), blend(newAt(17, 33), oldAt(17, 33), 224));
}

TEST_F(TransitionFixture, FadeRedrawAfterTheDefaultFadeIsACheckerboard) {
    // After '~' 0 with the old picture, Work gets the new one without a transition.
    box.Blt(player->WorkSurface, player->Planes[0], 0, 0);
    player->FadeRedraw();
    frames(1);
    EXPECT_EQ(screen(0, 0), blend(newAt(0, 0), oldAt(0, 0), 8));
    // The blend touches pixels in a chequered pattern: (0, 0) and (1, 1) have changed after one
    // frame, and (1, 0) between them is still old.
    EXPECT_EQ(screen(1, 0), oldAt(1, 0));
    EXPECT_EQ(screen(1, 1), blend(newAt(1, 1), oldAt(1, 1), 8));
    // The level rises by 8 a frame and reaches 256 at the 32nd step, of which one has been taken.
    EXPECT_EQ(runState(), 31);
    EXPECT_EQ(screen(1, 0), newAt(1, 0));
}

TEST_F(TransitionFixture, FadeRedrawAtLevelOneTakesFourFramesAndAtLevelTwoNone) {
    player->SetEffectLevel(1);
    player->FadeRedraw();
    EXPECT_EQ(runState(), 4);
    player->SetEffectLevel(2);
    player->CloseSubOnFade = true;
    player->FadeRedraw();
    EXPECT_EQ(player->State, psRun);
    EXPECT_FALSE(player->CloseSubOnFade);
}

TEST_F(TransitionFixture, SlideDownBlendsOverTheMovedOldPicture) {
    transition(TTransition::SlideOldDown);
    frames(1);  // old picture 37 rows down, level 16
    EXPECT_EQ(screen(5, 100), blend(newAt(5, 100), oldAt(5, 63), 16));
    EXPECT_EQ(screen(5, 10), blend(newAt(5, 10), oldAt(5, 10), 16));  // rows above keep the copy
}

TEST_F(TransitionFixture, MosaicSharpensWhileFadingIn) {
    transition(TTransition::MosaicSharpens);
    frames(1);  // block 33 of the new picture at level 8; the first column block is 17 wide
    EXPECT_EQ(screen(20, 40), blend(newAt(17, 33), oldAt(20, 40), 8));
    frames(15);  // block 18 at level 128
    EXPECT_EQ(screen(20, 40), blend(newAt(10, 36), oldAt(20, 40), 128));
}

TEST_F(TransitionFixture, MosaicOfTheOldPictureFirstThenTheNewFadesIn) {
    transition(TTransition::MosaicBreaksUp);
    frames(1);  // block 2, level 0: the old picture broken up
    EXPECT_EQ(screen(3, 3), oldAt(2, 2));
    frames(7);  // block 9, level 8
    EXPECT_EQ(screen(3, 3), blend(newAt(3, 3), oldAt(0, 0), 8));
}

TEST_F(TransitionFixture, TwoMosaicsCrossFade) {
    transition(TTransition::MosaicCrosses);
    frames(1);  // old with block 2, new with block 31, level 8
    EXPECT_EQ(screen(20, 40), blend(newAt(16, 31), oldAt(20, 40), 8));
}

TEST_F(TransitionFixture, WaveShiftsEachRowByTheTable) {
    transition(TTransition::Wave);
    frames(1);  // amplitude 40, level 8
    for (int y : {0, 64, 191}) {
        const int shift = static_cast<int>(std::trunc(std::sin(y * 6.283184 / 255) * 4096 + 2048)) * 40 / 4096;
        EXPECT_EQ(player->FxTable[static_cast<std::size_t>(y)],
                  static_cast<int>(std::trunc(std::sin(y * 6.283184 / 255) * 4096 + 2048)));
        const int from = ((10 + shift) % W + W) % W;
        EXPECT_EQ(screen(10, y), blend(newAt(10, y), oldAt(from, y), 8)) << y;
    }
}

TEST_F(TransitionFixture, NoiseShiftsRowsByTheNoiseTable) {
    transition(TTransition::Noise);
    for (int i = 0; i < 64; ++i) {
        EXPECT_GE(player->FxTable[static_cast<std::size_t>(i)], -16);
        EXPECT_LE(player->FxTable[static_cast<std::size_t>(i)], 15);
    }
    frames(1);
    // Every row is the old row rotated by one of the table's shifts, blended at 16.
    for (int y : {0, 300, 599}) {
        bool found = false;
        for (int i = 0; i < 64 && !found; ++i) {
            const int from = ((100 + player->FxTable[static_cast<std::size_t>(i)]) % W + W) % W;
            found = screen(100, y) == blend(newAt(100, y), oldAt(from, y), 16);
        }
        EXPECT_TRUE(found) << y;
    }
}

// --- rule wipes and fades ---------------------------------------------------------

TEST_F(TransitionFixture, RuleWipeBelowTheRisingThreshold) {
    transition(TTransition::RuleWipeBelow);
    frames(1);  // threshold 16: rule values 0..15 show the new picture
    EXPECT_EQ(screen(0, 9), newAt(0, 9));
    EXPECT_EQ(screen(50, 9), newAt(50, 9));  // value 15
    EXPECT_EQ(screen(51, 9), oldAt(51, 9));  // value 16
    frames(7);                                 // threshold 128
    EXPECT_EQ(screen(401, 9), newAt(401, 9));  // value 127
    EXPECT_EQ(screen(402, 9), oldAt(402, 9));  // value 128
}

TEST_F(TransitionFixture, RuleWipeAboveTheFallingThresholdInSkip) {
    player->SkipOn = true;
    transition(TTransition::RuleWipeAbove);
    frames(1);  // threshold 192
    EXPECT_EQ(screen(799, 0), newAt(799, 0));
    EXPECT_EQ(screen(0, 0), oldAt(0, 0));
    frames(2);  // threshold 64
    EXPECT_EQ(screen(300, 0), newAt(300, 0));  // value 95
    frames(1);
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(screen(0, 0), newAt(0, 0));
}

TEST_F(TransitionFixture, RuleFadesWeighByRuleValuePlusLevel) {
    transition(TTransition::RuleFadeOld);
    frames(1);  // level 239: the old picture's weight is clamp(239 + v)
    EXPECT_EQ(screen(0, 5), blend(oldAt(0, 5), newAt(0, 5), 239));
    EXPECT_EQ(screen(799, 5), oldAt(799, 5));
    picture(0, "OLD");
    transition(TTransition::AtOnce);
    picture(0, "NEW");
    transition(TTransition::RuleFadeNew);
    frames(16);  // level 0: the new picture's weight is the rule value
    const int v = 600 * 255 / 799;
    EXPECT_EQ(screen(600, 5), blend(newAt(600, 5), oldAt(600, 5), v));
}

TEST_F(TransitionFixture, RuleEffectsWithoutAScreenSizeEightBitMaskFinishAtOnce) {
    addRule("SMALLRULE", 400, 300, [](int, int) { return 0; });
    addPattern("COLOURRULE", W, H, 5);
    installImages();
    for (const char* mask : {"", "SMALLRULE", "COLOURRULE"}) {
        picture(8, mask);
        for (int effect : {60, 61, 62, 63}) {
            transition(effect);
            // A mask smaller than the screen has no value for every pixel, and a colour picture
            // does not hold one byte for each. Both must be passed over in one step, with the new
            // picture shown whole.
            EXPECT_EQ(runState(), 1) << mask << " " << effect;
            EXPECT_EQ(screen(10, 10), newAt(10, 10));
        }
    }
}

TEST_F(TransitionFixture, ValuesThatCannotReachTheirEndFinishInsteadOfRunningForEver) {
    // Effects shown at once leave the running values of an earlier effect.
    for (TScnPlay::TFxRun* run : {&player->ZoomBlendLevel, &player->SlideBlendLevel, &player->MosaicBlock})
        *run = {0, -1};
    for (int effect : {22, 29, 41}) {
        player->NoTransitions = true;
        transition(effect);
        player->NoTransitions = false;
        player->FadeRedraw();
        EXPECT_EQ(runState(), 1) << effect;
    }
}

// --- screen effects --------------------------------------------------------------

TEST_F(TransitionFixture, ShakeShowsSixShiftedFramesAndRestoresBgOnTheSeventh) {
    transition(TTransition::AtOnce);  // the new picture on the screen and in Bg
    player->WindowVisible = true;
    screenEffect(TScreenEffect::Shake);
    EXPECT_EQ(player->State, psScreenEffect);
    frames(1);
    // Source corner (6, 0) counted from the bottom: the top row is 600 - 0 - 584 = 16.
    auto shaken = [&](int dx, int dy, int x, int y) {
        const int top = H - (8 + dy) - (H - 16);
        return newAt(8 + dx + static_cast<int>((2LL * x + 1) * (W - 16) / (2LL * W)),
                     top + static_cast<int>((2LL * y + 1) * (H - 16) / (2LL * H)));
    };
    EXPECT_EQ(screen(0, 0), shaken(-2, -8, 0, 0));
    EXPECT_EQ(screen(799, 599), shaken(-2, -8, 799, 599));
    frames(1);
    EXPECT_EQ(screen(300, 200), shaken(0, 8, 300, 200));
    frames(4);
    EXPECT_EQ(player->State, psScreenEffect);
    host.Events.clear();
    frames(1);
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(screen(300, 200), newAt(300, 200));
    EXPECT_FALSE(player->WindowVisible);
    EXPECT_EQ(host.only("OnWindowVisible"), std::vector<std::string> {"OnWindowVisible false"});
}

TEST_F(TransitionFixture, NegativeTwiceLeavesBgAsItWas) {
    transition(TTransition::AtOnce);
    screenEffect(TScreenEffect::Negative);
    EXPECT_EQ(runState(), 1);
    const Bgr n = newAt(7, 7);
    EXPECT_EQ(pixelOf(player->BgSurface, 7, 7), (Bgr {std::uint8_t(255 - n.b), std::uint8_t(255 - n.g), std::uint8_t(255 - n.r)}));
    EXPECT_EQ(screen(7, 7), pixelOf(player->BgSurface, 7, 7));
    screenEffect(TScreenEffect::Negative);
    EXPECT_EQ(runState(), 1);
    EXPECT_EQ(pixelOf(player->BgSurface, 7, 7), n);
}

TEST_F(TransitionFixture, FlashesFillTheScreenAndPlainRedraws) {
    transition(TTransition::AtOnce);
    const std::vector<std::pair<int, Bgr>> flashes = {{3, {255, 255, 255}}, {4, {0, 0, 255}}, {5, {255, 0, 0}}};
    for (const auto& [effect, colour] : flashes) {
        back()->ResetDirty();
        screenEffect(effect);
        EXPECT_EQ(runState(), 1);
        EXPECT_EQ(screen(400, 300), colour);
        EXPECT_EQ(back()->MinX, 0);
        EXPECT_EQ(back()->MaxY, H - 1);
    }
    screenEffect(TScreenEffect::Redraw);
    EXPECT_EQ(runState(), 1);
    EXPECT_EQ(screen(100, 100), newAt(100, 100));
}

TEST_F(TransitionFixture, MosaicPulseGrowsToSixteenAndBack) {
    transition(TTransition::AtOnce);
    screenEffect(TScreenEffect::MosaicPulse);
    frames(1);  // block 1 leaves Work as it was
    EXPECT_EQ(screen(5, 5), pixelOf(player->WorkSurface, 5, 5));
    frames(3);  // block 4: the first column block is 3 wide
    EXPECT_EQ(screen(5, 5), newAt(3, 4));
    frames(12);  // block 16
    EXPECT_EQ(screen(5, 5), newAt(0, 0));
    EXPECT_EQ(screen(10, 20), newAt(9, 16));
    frames(14);  // block 2, the 30th frame
    EXPECT_EQ(player->State, psScreenEffect);
    frames(1);
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(screen(5, 5), newAt(5, 5));
}

TEST_F(TransitionFixture, UnknownScreenEffectEndsAtOnce) {
    for (int effect : {7, -1, 1000}) {
        screenEffect(effect);
        EXPECT_EQ(runState(), 1) << effect;
        EXPECT_EQ(player->State, psRun);
    }
}

TEST_F(TransitionFixture, ClearWindowDirtyHidesWithoutTheEvent) {
    player->PlayState.WindowCount = 1;
    player->PlayState.Windows[0].PageFlags = 3;
    player->PlayState.Windows[0].FaceName[0] = 'F';
    player->WindowVisible = true;
    host.Events.clear();
    player->ClearWindowDirty();
    // Only the lowest bit is cleared: 3 becomes 2, and the other flag of the page stays.
    EXPECT_EQ(player->PlayState.Windows[0].PageFlags, 2u);
    EXPECT_EQ(player->PlayState.Windows[0].FaceName[0], '\0');
    EXPECT_FALSE(player->WindowVisible);
    // The window is hidden by changing the field alone; the transitions above also tell the host.
    EXPECT_TRUE(host.only("OnWindowVisible").empty());
}

}  // namespace
}  // namespace playertest
