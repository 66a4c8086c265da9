// '.' system records called one at a time: results, waits, timers, host
// notifications, image sets and the script menus.
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/dibunit.h"
#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "tests/player/tick_driver.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"

namespace {

using playertest::TickFixture;
using tools::RecordPayload;

// A 24-bit picture of one grey shade at (x, y).
std::vector<std::uint8_t> picture(int x, int y, int w, int h, std::uint8_t shade) {
    return tools::solidBM(x, y, w, h, {shade, shade, shade});
}

// A menu pack with a background of the given size (none when w is 0) and one
// button per name, side by side in the top row.
std::vector<std::uint8_t> menuPack(const std::vector<std::string>& items, int w = 0, int h = 0,
                                   std::uint8_t shade = 40) {
    tools::MbfWriter m;
    if (w > 0) m.setBase(picture(0, 0, w, h, shade));
    int x = 0;
    for (const auto& name : items) {
        m.add("N_" + name, picture(x, 0, 20, 20, 100));
        m.add("F_" + name, picture(x, 0, 20, 20, 150));
        m.add("S_" + name, picture(x, 0, 20, 20, 200));
        x += 20;
    }
    return m.build();
}

class SysOps : public TickFixture {
protected:
    // Runs one '.' record; its result.
    bool sys(TSystemOp op, const RecordPayload& args = {}) { return sys(opNumber(op), args); }
    bool sys(int op, const RecordPayload& args = {}) {
        tools::ScriptWriter w;
        w.system(static_cast<std::uint8_t>(op), args);
        record = w.build();
        return player->CmdSystem(record.data());
    }
    static RecordPayload name(const std::string& text) { return RecordPayload().cstr(text); }
    void running() {
        player->Running = true;
        player->State = psRun;
    }
    const std::uint8_t* screenPixel(int x, int y) { return box.PixelAddress(box.BackBuffer.get(), x, y); }

    std::vector<std::uint8_t> record;
};

// The sub-operations that do nothing, the numbers without a meaning and the
// ones read as negative bytes (128..255) leave the state and re-dispatch.
TEST_F(SysOps, SubOperationsWithoutEffectReDispatchAndChangeNothing) {
    for (const int op : {4, 7, 8, 15, 37, 38, 39, 45, 46, 100, 127, 128, 128 + 5, 128 + 13, 128 + 40, 255}) {
        SCOPED_TRACE(op);
        running();
        host.Events.clear();
        EXPECT_FALSE(sys(op, RecordPayload().s16(7)));
        EXPECT_EQ(player->State, psRun);
        EXPECT_FALSE(player->NoTransitions);
        EXPECT_TRUE(host.Events.empty());
    }
}

TEST_F(SysOps, ModeSwitchesGoOn) {
    running();
    EXPECT_TRUE(sys(TSystemOp::TransitionsOff));
    EXPECT_TRUE(player->NoTransitions);
    player->NeedRedraw = false;
    EXPECT_FALSE(sys(TSystemOp::TransitionsOn));
    EXPECT_FALSE(player->NoTransitions);
    EXPECT_TRUE(player->NeedRedraw);
    EXPECT_TRUE(sys(TSystemOp::CloseSubOnFade));
    EXPECT_TRUE(player->CloseSubOnFade);
    EXPECT_TRUE(sys(TSystemOp::GalleryMode, RecordPayload().u8(2)));
    EXPECT_TRUE(player->GalleryMode);
    EXPECT_TRUE(sys(TSystemOp::GalleryMode, RecordPayload().u8(0)));
    EXPECT_FALSE(player->GalleryMode);
    EXPECT_TRUE(sys(TSystemOp::ReplayMode, RecordPayload().u8(1)));
    EXPECT_TRUE(player->ReplayMode);
    EXPECT_EQ(player->State, psRun);
}

TEST_F(SysOps, WaitsSetTheirStateAndTellTheHost) {
    running();
    player->NoTransitions = true;
    player->CloseSubOnFade = true;
    EXPECT_FALSE(sys(TSystemOp::MenuWait));
    EXPECT_EQ(player->State, psMenuWait);
    EXPECT_FALSE(player->NoTransitions);
    EXPECT_FALSE(player->CloseSubOnFade);
    EXPECT_TRUE(player->NeedRedraw);
    EXPECT_EQ(host.only("OnWait"), std::vector<std::string> {"OnWait"});

    running();
    player->NoTransitions = true;
    EXPECT_FALSE(sys(TSystemOp::AnimationWait));
    EXPECT_EQ(player->State, psAnimWait);
    EXPECT_FALSE(player->NoTransitions);
    EXPECT_EQ(host.only("OnWait").size(), 2u);

    running();
    EXPECT_FALSE(sys(TSystemOp::CornerWait));
    EXPECT_EQ(player->State, psCornerWait);
}

TEST_F(SysOps, HostNotifications) {
    EXPECT_FALSE(sys(TSystemOp::WindowHide));
    EXPECT_FALSE(sys(TSystemOp::WindowShow));
    EXPECT_FALSE(sys(TSystemOp::ScriptMode));
    EXPECT_FALSE(sys(TSystemOp::ScriptModeToo));
    EXPECT_TRUE(sys(TSystemOp::HostValue, RecordPayload().s16(-12)));
    EXPECT_EQ(player->HostValue, -12);
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnWindowHide false", "OnWindowHide true", "OnScriptMode null",
                                                      "OnScriptMode null", "OnValueChange -12"}));
}

TEST_F(SysOps, ReturnWithAnEmptyCallStackEnds) {
    running();
    EXPECT_FALSE(sys(TSystemOp::Return));
    EXPECT_EQ(player->State, psEnded);
    // 36 returns only in replay mode and with a frame to return to.
    running();
    player->ReplayMode = true;
    EXPECT_FALSE(sys(TSystemOp::ReplayReturn));
    EXPECT_EQ(player->State, psRun);
}

TEST_F(SysOps, MovieWaitsOnlyWhenTheHostAnswersZero) {
    running();
    host.MovieAnswer = 1;
    EXPECT_FALSE(sys(TSystemOp::Movie, name("tovan_op.mpg")));
    EXPECT_EQ(player->State, psRun);
    host.MovieAnswer = 0;
    EXPECT_FALSE(sys(TSystemOp::Movie, name("tovan_op.mpg")));
    EXPECT_EQ(player->State, psMovieWait);
    EXPECT_EQ(host.only("OnMovie"), (std::vector<std::string> {"OnMovie tovan_op.mpg", "OnMovie tovan_op.mpg"}));
    running();
    player->OnMovie = nullptr;
    EXPECT_FALSE(sys(TSystemOp::Movie, name("tovan_op.mpg")));
    EXPECT_EQ(player->State, psRun);
}

TEST_F(SysOps, ScrollKeepsTheStateItInterrupts) {
    running();
    EXPECT_FALSE(sys(TSystemOp::Scroll, RecordPayload().s16(-100).s16(200).s16(-4).s16(5)));
    EXPECT_EQ(player->ScrollTargetX, -100);
    EXPECT_EQ(player->ScrollTargetY, 200);
    EXPECT_EQ(player->ScrollStepX, -4);
    EXPECT_EQ(player->ScrollStepY, 5);
    EXPECT_EQ(player->ReturnState, psRun);
    EXPECT_EQ(player->State, psScroll);
}

// A record cut short reads its missing arguments as 0 and never past its end.
TEST_F(SysOps, ShortRecordsReadNothingPastTheirEnd) {
    running();
    std::vector<std::uint8_t> rec {4, '.', 42, 0x7F, 0xAA, 0xBB};  // length 4: one argument byte, then others' bytes
    EXPECT_FALSE(player->CmdSystem(rec.data()));
    EXPECT_EQ(player->ScrollTargetX, 0);  // the half it holds of its first argument
    EXPECT_EQ(player->ScrollTargetY, 0);
    EXPECT_EQ(player->State, psScroll);
    std::vector<std::uint8_t> noOp {2, '.', 5};  // no sub-operation byte at all
    player->State = psRun;
    EXPECT_FALSE(player->CmdSystem(noOp.data()));
    EXPECT_EQ(player->State, psRun);
}

// ----- timers --------------------------------------------------------------

struct TimerCase {
    std::uint32_t start;  // the clock at '.' 16
    std::uint32_t later;  // ms passed before '.' 17
    std::int32_t wait;    // its argument
    bool waits;
};

TEST_F(SysOps, TimerWaitsOnlyForADeadlineWithinAMillionMs) {
    const TimerCase cases[] = {
        {1000, 0, 500, true},
        {1000, 0, 0, true},             // deadline now: 0 ms ahead still waits (and ends at once)
        {1000, 100, 50, false},         // already passed
        {1000, 0, 1000000, true},       // the limit itself
        {1000, 0, 1000001, false},      // beyond it
        {1000, 0, -1, false},           // before the base
        {0xFFFFFF00u, 0, 0x200, true},  // deadline across the clock's wrap
        {0xFFFFFF00u, 0x180, 0x100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " +" << c.later << " wait " << c.wait);
        clock.advance(c.start - clock.nowMs());
        running();
        EXPECT_FALSE(sys(TSystemOp::TimerStart));
        EXPECT_EQ(player->TimerBase, c.start);
        clock.advance(c.later);
        EXPECT_FALSE(sys(TSystemOp::TimerWait, RecordPayload().u32(static_cast<std::uint32_t>(c.wait))));
        EXPECT_EQ(player->TimerDeadline, c.start + static_cast<std::uint32_t>(c.wait));
        EXPECT_EQ(player->State, c.waits ? psTimerWait : psRun);
    }
}

TEST_F(SysOps, TimerWaitEndsAtTheDeadlineAcrossTheWrap) {
    clock.advance(0xFFFFFFFFu - 200);  // 200 ms before the wrap
    running();
    sys(TSystemOp::TimerStart);
    sys(TSystemOp::TimerWait, RecordPayload().u32(1000));
    ASSERT_EQ(player->State, psTimerWait);
    // 33 ms frames: the deadline lies 1000 ms ahead, i.e. in the 31st frame.
    const int frames = driver.runUntil(psRun, 100);
    EXPECT_EQ(frames, 31);
    EXPECT_GE(static_cast<std::int32_t>(clock.nowMs() - player->TimerDeadline), 0);
}

// ----- image sets ----------------------------------------------------------

TEST_F(SysOps, ImageSetsLoadOnceAndUnload) {
    data.add("Faces.mbf", menuPack({"a"}, 10, 10));
    installData();
    EXPECT_FALSE(sys(TSystemOp::LoadImageSet, name("Faces.mbf")));
    ASSERT_NE(box.FindMbf("Faces"), nullptr);
    EXPECT_EQ(player->ImageSets, std::vector<std::string> {"Faces"});
    sys(TSystemOp::LoadImageSet, name("Faces.mbf"));
    EXPECT_EQ(player->ImageSets.size(), 1u);
    EXPECT_FALSE(sys(TSystemOp::UnloadImageSet, name("FACES.mbf")));
    EXPECT_EQ(box.FindMbf("Faces"), nullptr);
    EXPECT_TRUE(player->ImageSets.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SysOps, MissingImageSetShowsTheArchiveMessageOnly) {
    installData();
    EXPECT_FALSE(sys(TSystemOp::LoadImageSet, name("Missing.mbf")));
    EXPECT_TRUE(player->ImageSets.empty());
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(sys(TSystemOp::UnloadImageSet, name("Missing.mbf")));  // not held: nothing
}

TEST_F(SysOps, UnloadingTheNamePlateSetDropsItsReference) {
    data.add("NAMES.mbf", menuPack({"a"}, 10, 10));
    installData();
    sys(TSystemOp::LoadImageSet, name("NAMES.mbf"));
    player->NamesPack = box.FindMbf("NAMES");
    ASSERT_NE(player->NamesPack, nullptr);
    sys(TSystemOp::UnloadImageSet, name("NAMES.mbf"));
    EXPECT_EQ(player->NamesPack, nullptr);
}

// ----- script menus ----------------------------------------------------------

class SysOpsMenus : public SysOps {
protected:
    void SetUp() override {
        data.add("Data\\Gallery.mbf", menuPack({"cg01", "cg02", "xcg01", "cg", "room"}, 800, 600, 40));
        data.add("Data\\Small.mbf", menuPack({"a"}, 100, 50, 60));
        data.add("Data\\Plain.mbf", menuPack({"a"}));
        data.add("MenuB.mbf", menuPack({"go"}, 800, 600, 70));
        installData();
        running();
        // Away from every item, so the menus' hit tests focus none.
        player->MouseX = 700;
        player->MouseY = 500;
    }
    std::vector<bool> checks() const {
        std::vector<bool> out;
        for (int i = 0; i < player->MenuA->ItemCount(); ++i) out.push_back(player->MenuA->IsChecked(i));
        return out;
    }
    void checkAll() {
        for (int i = 0; i < player->MenuA->ItemCount(); ++i) player->MenuA->SetChecked(i, true);
    }
};

TEST_F(SysOpsMenus, CheckMarkForms) {
    ASSERT_FALSE(sys(TSystemOp::OpenMenuA, name("Gallery.mbf")));
    ASSERT_TRUE(player->MenuA);
    struct Case {
        const char* arg;
        std::vector<bool> after;  // cg01 cg02 xcg01 cg room
    };
    const Case cases[] = {
        {"ALL", {false, false, false, false, false}},
        {"*cg", {false, false, true, false, true}},  // "xcg01" merely contains the prefix
        {"*cg0", {false, false, true, true, true}},
        {"*", {false, false, false, false, false}},  // the empty prefix begins every name
        {"cg02", {true, false, true, true, true}},
        {"nosuch", {true, true, true, true, true}},
        {"all", {true, true, true, true, true}},  // a name like any other: no item has it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        checkAll();
        EXPECT_TRUE(sys(TSystemOp::UncheckMenuItems, name(c.arg)));
        EXPECT_EQ(checks(), c.after);
    }
    // The empty name does nothing and re-dispatches while menu A is open.
    checkAll();
    EXPECT_FALSE(sys(TSystemOp::UncheckMenuItems, name("")));
    EXPECT_EQ(checks(), std::vector<bool>(5, true));
}

TEST_F(SysOpsMenus, MenuOperationsWithoutMenuAGoOn) {
    for (const TSystemOp op : {TSystemOp::CheckMenuItem, TSystemOp::UncheckMenuItems, TSystemOp::DisableMenuItem,
                               TSystemOp::DrawMenuPart}) {
        SCOPED_TRACE(opNumber(op));
        EXPECT_TRUE(sys(op, name("cg01")));
    }
    EXPECT_TRUE(sys(TSystemOp::UncheckMenuItems, name("")));  // without menu A even the empty name goes on
}

TEST_F(SysOpsMenus, CheckAndDisableByName) {
    sys(TSystemOp::OpenMenuA, name("Gallery.mbf"));
    EXPECT_TRUE(sys(TSystemOp::CheckMenuItem, name("cg02")));
    EXPECT_TRUE(player->MenuA->IsChecked(1));
    EXPECT_TRUE(sys(TSystemOp::CheckMenuItem, name("CG02")));  // names match exactly
    EXPECT_FALSE(player->MenuA->IsChecked(0));
    EXPECT_TRUE(sys(TSystemOp::DisableMenuItem, name("room")));
    EXPECT_FALSE(player->MenuA->IsEnabled(4));
    EXPECT_TRUE(player->MenuA->IsEnabled(0));
}

TEST_F(SysOpsMenus, OpeningMenuAHidesTheWindowsAndBindsItsHandlers) {
    player->PlayState.OverlayCount = 3;
    player->PlayState.ChoiceCount = 2;
    player->WindowVisible = true;
    player->WindowShownMark = true;
    player->NeedRedraw = true;
    ASSERT_FALSE(sys(TSystemOp::OpenMenuA, name("Gallery.mbf")));
    ASSERT_TRUE(player->MenuA);
    EXPECT_EQ(player->MenuA->MbfName, "Gallery.mbf");
    EXPECT_EQ(player->PlayState.OverlayCount, 0);
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);
    EXPECT_FALSE(player->WindowVisible);
    EXPECT_FALSE(player->WindowShownMark);
    EXPECT_TRUE(player->MenuA->OnClick && player->MenuA->OnFocus && player->MenuA->OnUnFocus &&
                player->MenuA->OnDestroy && player->MenuA->OnSound);
    // The menu was drawn and repainted at once.
    EXPECT_FALSE(player->NeedRedraw);
    EXPECT_EQ(host.only("OnWindowVisible"), std::vector<std::string> {"OnWindowVisible false"});
    EXPECT_EQ(host.only("OnRedraw").size(), 1u);
    EXPECT_EQ(screenPixel(5, 5)[0], 100);  // item "cg01", normal look
    EXPECT_EQ(screenPixel(400, 300)[0], 40);
}

TEST_F(SysOpsMenus, FullScreenMenuBackgroundStaysAfterClosing) {
    box.Fill(player->BgSurface, 9, 9, 9);
    sys(TSystemOp::OpenMenuA, name("Gallery.mbf"));
    // WorkSurface holds the menu's background without its items.
    EXPECT_EQ(box.PixelAddress(player->WorkSurface, 5, 5)[0], 40);
    host.Events.clear();
    player->HostValue = 5;
    EXPECT_FALSE(sys(TSystemOp::CloseMenuA));
    EXPECT_FALSE(player->MenuA);
    EXPECT_EQ(box.PixelAddress(player->BgSurface, 5, 5)[0], 40);
    EXPECT_EQ(screenPixel(5, 5)[0], 40);  // the item is gone, the background stays
    EXPECT_EQ(player->HostValue, 0);
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnCommand MenuClose", "OnValueChange 0"}));
}

TEST_F(SysOpsMenus, SmallerOrMissingBackgroundsKeepThePicture) {
    box.Fill(player->BgSurface, 9, 9, 9);
    sys(TSystemOp::OpenMenuA, name("Small.mbf"));
    ASSERT_TRUE(player->MenuA);
    EXPECT_EQ(player->MenuA->BackSurface, player->BgSurface);
    EXPECT_EQ(box.PixelAddress(player->WorkSurface, 5, 5)[0], 9);
    // Another 20 deletes the open menu first (its close handler tells the host).
    host.Events.clear();
    sys(TSystemOp::OpenMenuA, name("Plain.mbf"));
    ASSERT_TRUE(player->MenuA);
    EXPECT_EQ(host.only("OnCommand"), std::vector<std::string> {"OnCommand MenuClose"});
    EXPECT_EQ(player->MenuA->GetBackground(), player->BgSurface);
    EXPECT_EQ(box.PixelAddress(player->WorkSurface, 5, 5)[0], 9);
}

TEST_F(SysOpsMenus, MissingMenuAChangesNothing) {
    player->WindowVisible = true;
    EXPECT_FALSE(sys(TSystemOp::OpenMenuA, name("Nosuch.mbf")));
    EXPECT_FALSE(player->MenuA);
    EXPECT_TRUE(player->WindowVisible);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // Closing with no menu still resets the host value.
    host.Events.clear();
    sys(TSystemOp::CloseMenuA);
    EXPECT_EQ(host.Events, std::vector<std::string> {"OnValueChange 0"});
}

TEST_F(SysOpsMenus, MenuBTakesItsNameUnchangedAndIsDrawnByTheMenuWait) {
    EXPECT_FALSE(sys(TSystemOp::OpenMenuB, name("Data\\Plain.mbf")));  // found only because no prefix is added
    EXPECT_TRUE(player->MenuB);
    EXPECT_FALSE(sys(TSystemOp::OpenMenuB, name("MenuB.mbf")));
    ASSERT_TRUE(player->MenuB);
    EXPECT_EQ(player->MenuB->MbfName, "MenuB.mbf");
    EXPECT_TRUE(player->MenuB->OnClick);
    EXPECT_FALSE(player->MenuB->OnDestroy || player->MenuB->OnFocus || player->MenuB->OnSound);
    // Its background became the picture.
    EXPECT_EQ(box.PixelAddress(player->BgSurface, 400, 300)[0], 70);
    EXPECT_EQ(screenPixel(5, 5)[0], 70);
    EXPECT_FALSE(sys(TSystemOp::MenuWait));
    EXPECT_EQ(screenPixel(5, 5)[0], 100);  // the item "go" is shown by the menu wait
    EXPECT_FALSE(sys(TSystemOp::CloseMenuB));
    EXPECT_FALSE(player->MenuB);
    EXPECT_EQ(host.only("OnCommand"), std::vector<std::string> {});
}

}  // namespace
