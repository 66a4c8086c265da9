#include "graphics/tmenuman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/dibbox.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/scratch.h"

namespace {

using plat::MouseButton;

constexpr int kScreenW = 64;
constexpr int kScreenH = 48;
constexpr std::uint8_t kBaseShade = 50;

// A 24-bit picture of one grey shade, so the screen tells which picture lies where.
std::vector<std::uint8_t> picture(int x, int y, int w, int h, std::uint8_t shade) {
    return tools::solidBM(x, y, w, h, {shade, shade, shade});
}

std::vector<std::uint8_t> picture32(int x, int y, int w, int h, std::uint8_t shade, std::uint8_t alpha) {
    tools::RecordPicture p = tools::RecordPicture::blank(w, h, 32);
    p.X = static_cast<std::int16_t>(x);
    p.Y = static_cast<std::int16_t>(y);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            std::fill_n(p.pixel(i, j), 3, shade);
            p.pixel(i, j)[3] = alpha;
        }
    plat::ByteWriter out;
    tools::writeBM(out, p);
    return out.take();
}

// Items, in the order their first picture comes: OK 0, Cancel 1, Only 2,
// Bar 3 (vertical slider), Knob 4 (horizontal slider), Fo 5.
enum Item { kOK = 0, kCancel = 1, kOnly = 2, kBar = 3, kKnob = 4, kFo = 5 };
enum Shade : std::uint8_t {
    kN_OK = 1, kF_OK, kS_OK, kD_OK, kN_Cancel, kF_Cancel, kS_Only, kNV_Bar, kSV_Bar, kNH_Knob, kFH_Knob,
    kStar, kPartA, kF_Fo, kJunk
};
constexpr std::uint8_t kOverlayShade = 200;
constexpr std::uint8_t kOverlayAlpha = 128;

std::vector<std::uint8_t> menuPack() {
    tools::MbfWriter w;
    w.setBase(picture(0, 0, kScreenW, kScreenH, kBaseShade));
    w.add("N_", picture(0, 20, 2, 2, kJunk));  // too short: ignored
    w.add("N_OK", picture(2, 2, 8, 6, kN_OK));
    w.add("X_foo", picture(0, 20, 2, 2, kJunk));  // no state letter
    w.add("F_OK", picture(2, 2, 8, 6, kF_OK));
    w.add("S_OK", picture(2, 2, 8, 6, kS_OK));
    w.add("D_OK", picture(2, 2, 8, 6, kD_OK));
    w.add("O_OK", picture32(12, 2, 2, 2, kOverlayShade, kOverlayAlpha));
    w.add("n_low", picture(0, 20, 2, 2, kJunk));  // letters are case-sensitive
    w.add("N_Cancel", picture(20, 2, 8, 6, kN_Cancel));
    w.add("F_Cancel", picture(20, 2, 8, 6, kF_Cancel));
    w.add("S_Only", picture(30, 2, 8, 6, kS_Only));
    w.add("NV_Bar", picture(50, 100, 4, 4, kNV_Bar));
    w.add("SV_Bar", picture(50, 300, 4, 4, kSV_Bar));
    w.add("NH_Knob", picture(100, 40, 10, 4, kNH_Knob));
    w.add("FH_Knob", picture(300, 40, 10, 4, kFH_Knob));
    w.add("P_Star", picture(0, 44, 2, 2, kStar));
    w.add("Pxa", picture(4, 44, 2, 2, kPartA));  // any second character
    w.add("F_Fo", picture(40, 2, 4, 4, kF_Fo));
    return w.build();
}

// Where each item can be pointed at on the screen; off: on no item.
struct Point {
    int x, y;
};
constexpr Point kAtOK {5, 5};
constexpr Point kAtCancel {21, 3};
constexpr Point kAtOnly {31, 3};
constexpr Point kOff {40, 20};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { box.CreateScreen(kScreenW, kScreenH); }

    std::unique_ptr<TMenuMan> load(const std::vector<std::uint8_t>& pack) {
        auto panel = std::make_unique<TMenuMan>(&box);
        plat::File handle = plat::File::openReadReal(dir.write("menu.mbf", pack));
        panel->Load("Data\\menu.mbf", handle);
        return panel;
    }

    std::uint8_t shadeAt(int x, int y) { return box.BackBuffer->ScanLine(y)[x * 3]; }
    std::uint8_t shadeAt(Point p) { return shadeAt(p.x, p.y); }

    // Binds every closure to a line of the trace.
    void record(TMenuMan& panel) {
        panel.OnClick = [this, &panel](int i) { trace.push_back("click " + std::to_string(i) + " " + panel.FocusName); };
        panel.OnSound = [this, &panel](int k) {
            trace.push_back("sound " + std::to_string(k) + " at " + std::to_string(panel.FocusIndex));
        };
        panel.OnFocus = [this](int i) { trace.push_back("focus " + std::to_string(i)); };
        panel.OnUnFocus = [this](int i) { trace.push_back("unfocus " + std::to_string(i)); };
        panel.OnScroll = [this](int i) { trace.push_back("scroll " + std::to_string(i)); };
        panel.OnDraw = [this](TMenuMan&) { trace.push_back("draw"); };
        panel.OnDestroy = [this](TMenuMan&) { trace.push_back("destroy"); };
    }
    std::vector<std::string> takeTrace() { return std::exchange(trace, {}); }

    tools::ScratchDir dir;
    TDIBBox box;
    std::vector<std::string> trace;
};

using Trace = std::vector<std::string>;

TEST_F(MenuTest, PictureNamesMakeItemsAndParts) {
    auto panel = load(menuPack());
    ASSERT_EQ(panel->ItemCount(), 6);
    const std::vector<std::string> names {"OK", "Cancel", "Only", "Bar", "Knob", "Fo"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(panel->GetItemName(i), names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(panel->IndexOfItem(names[static_cast<std::size_t>(i)]), i);
        EXPECT_EQ(panel->Item(i)->Index, i);
    }
    EXPECT_EQ(panel->IndexOfItem("ok"), -1);
    EXPECT_EQ(panel->IndexOfItem("foo"), -1);
    EXPECT_EQ(panel->Item(kOK)->Flags, 0x1Fu);
    EXPECT_EQ(panel->Item(kCancel)->Flags, 0x0Cu);
    EXPECT_EQ(panel->Item(kBar)->Flags, 0x25u);
    EXPECT_EQ(panel->Item(kKnob)->Flags, 0x4Cu);
    // A lone S picture is also the focused look, a lone F picture also the selected one.
    EXPECT_EQ(panel->Item(kOnly)->ImageF, panel->Item(kOnly)->ImageS);
    EXPECT_EQ(panel->GetFocusImage(kFo), panel->Item(kFo)->ImageS);
    EXPECT_EQ(panel->GetNormalImage(kFo), nullptr);
    EXPECT_EQ(panel->GetNormalImage(kOK), panel->GetPackImage(1));
    ASSERT_EQ(panel->PartCount(), 2);
    EXPECT_EQ(panel->GetPartImage(1), panel->GetPackImage(16));
    EXPECT_EQ(panel->GetPartImage(2), nullptr);
    EXPECT_EQ(panel->GetPackImage(-1), nullptr);
    EXPECT_EQ(panel->GetNormalImage(6), nullptr);
    EXPECT_EQ(panel->GetItemName(-1), "");
    EXPECT_EQ(panel->MbfName, "Data\\menu.mbf");
    EXPECT_TRUE(panel->IsVisible());  // a built panel shows; a new one does not
    EXPECT_FALSE(TMenuMan(&box).IsVisible());
    ASSERT_NE(panel->GetBackground(), nullptr);
    EXPECT_EQ(panel->GetBackground()->Width, kScreenW);
}

TEST_F(MenuTest, PacksAtTheLazySizeAreStillHeldWhole) {
    tools::MbfWriter w;
    w.setBase(picture(0, 0, kScreenW, kScreenH, kBaseShade));
    for (int i = 0; i < 6; ++i)
        w.add("N_" + std::to_string(i), picture(i * 10, 0, 8, 8, static_cast<std::uint8_t>(i + 1)));
    w.setPictureDataSize(0x480000);
    auto panel = load(w.build());
    ASSERT_EQ(panel->ItemCount(), 6);
    std::vector<TDIBUnit*> images;
    for (int i = 0; i < 6; ++i) images.push_back(panel->GetNormalImage(i));
    // More pictures than a lazy pack keeps: every one stays where it was.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(panel->GetPackImage(i), images[static_cast<std::size_t>(i)]);
    panel->Draw();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shadeAt(i * 10 + 1, 1), i + 1);
}

TEST_F(MenuTest, ClosureTraceForFocusClickAndCancel) {
    auto panel = load(menuPack());
    record(*panel);
    EXPECT_TRUE(panel->HitTest(kAtOK.x, kAtOK.y));
    EXPECT_EQ(takeTrace(), (Trace {"draw", "sound 1 at 0", "focus 0"}));
    EXPECT_EQ(panel->FocusName, "OK");
    EXPECT_EQ(panel->LastHitX, kAtOK.x);
    // Staying on the item changes nothing and empties FocusName.
    EXPECT_FALSE(panel->HitTest(kAtOK.x + 1, kAtOK.y + 1));
    EXPECT_EQ(takeTrace(), Trace {});
    EXPECT_EQ(panel->FocusName, "");
    // Straight from one item to the next: only the gained pair.
    EXPECT_TRUE(panel->HitTest(kAtCancel.x, kAtCancel.y));
    EXPECT_EQ(takeTrace(), (Trace {"draw", "sound 1 at 1", "focus 1"}));
    EXPECT_TRUE(panel->HitTest(kOff.x, kOff.y));
    EXPECT_EQ(takeTrace(), (Trace {"draw", "sound 2 at -1", "unfocus -1"}));

    EXPECT_TRUE(panel->HitTest(kAtCancel.x, kAtCancel.y));
    takeTrace();
    EXPECT_TRUE(panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y));
    EXPECT_EQ(takeTrace(), (Trace {"sound 0 at 1", "click 1 Cancel"}));

    // A right press cancels only where the owner asked for it.
    EXPECT_FALSE(panel->MouseDown(MouseButton::Right, 0, 0));
    EXPECT_FALSE(panel->MouseDown(MouseButton::Middle, 0, 0));
    panel->CancelByRightButton = true;
    EXPECT_TRUE(panel->MouseDown(MouseButton::Right, 0, 0));
    EXPECT_EQ(takeTrace(), (Trace {"sound 3 at 99", "click 99 CANCEL"}));
    EXPECT_EQ(panel->FocusIndex, -1);
    // Nothing focused: a left press is not taken.
    EXPECT_FALSE(panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y));
    EXPECT_EQ(takeTrace(), Trace {});

    // A checked item takes the focus silently.
    panel->SetChecked(kOK, true);
    EXPECT_TRUE(panel->HitTest(kAtOK.x, kAtOK.y));
    EXPECT_EQ(takeTrace(), Trace {"draw"});
    EXPECT_EQ(panel->FocusName, "OK");
    EXPECT_EQ(panel->FocusIndex, kOK);

    // Without ShowFocus the focus moves without a redraw.
    panel->ShowFocus = false;
    EXPECT_TRUE(panel->HitTest(kAtCancel.x, kAtCancel.y));
    EXPECT_EQ(takeTrace(), (Trace {"sound 1 at 1", "focus 1"}));

    panel.reset();
    EXPECT_EQ(takeTrace(), Trace {"destroy"});
}

TEST_F(MenuTest, PanelWithoutItemsReportsTheItemlessPress) {
    tools::MbfWriter w;
    w.setBase(picture(0, 0, 4, 4, kBaseShade));
    auto panel = load(w.build());
    record(*panel);
    EXPECT_EQ(panel->ItemCount(), 0);
    EXPECT_FALSE(panel->HitTest(1, 1));  // the pack holds no named picture
    EXPECT_TRUE(panel->MouseDown(MouseButton::Left, 500, 500));
    EXPECT_EQ(takeTrace(), Trace {"click 100 all"});
    EXPECT_EQ(panel->FocusIndex, -1);
    EXPECT_FALSE(panel->MouseDown(MouseButton::Right, 0, 0));
    panel->OnClick = nullptr;
    EXPECT_TRUE(panel->MouseDown(MouseButton::Left, 0, 0));

    // A pack with a wrong magic: nothing to show, but the press is still reported.
    std::vector<std::uint8_t> broken = menuPack();
    broken[0] = 'X';
    auto empty = load(broken);
    record(*empty);
    EXPECT_EQ(empty->ItemCount(), 0);
    EXPECT_EQ(empty->GetBackground(), nullptr);
    empty->Draw();
    EXPECT_EQ(takeTrace(), Trace {"draw"});
    EXPECT_FALSE(empty->HitTest(1, 1));
    EXPECT_TRUE(empty->MouseDown(MouseButton::Left, 1, 1));
    EXPECT_EQ(takeTrace(), Trace {"click 100 all"});
}

TEST_F(MenuTest, PressActsOnlyOnAFocusedItemStillEnabled) {
    auto panel = load(menuPack());
    record(*panel);
    panel->HitTest(kAtOK.x, kAtOK.y);
    panel->SetEnabled(kOK, false);
    EXPECT_TRUE(panel->IsDirty(kOK));
    takeTrace();
    EXPECT_FALSE(panel->MouseDown(MouseButton::Left, kAtOK.x, kAtOK.y));
    EXPECT_EQ(takeTrace(), Trace {});
    // A disabled item is never focused.
    EXPECT_TRUE(panel->HitTest(kOff.x, kOff.y));
    EXPECT_FALSE(panel->HitTest(kAtOK.x, kAtOK.y));

    // Locked panels ignore the pointer; unlocking forgets the focus, so the
    // next hit test reports the item again.
    panel->HitTest(kAtCancel.x, kAtCancel.y);
    panel->SetLocked(true);
    EXPECT_EQ(panel->FocusIndex, -1);
    EXPECT_FALSE(panel->HitTest(kAtOnly.x, kAtOnly.y));
    EXPECT_FALSE(panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y));
    panel->SetLocked(false);
    takeTrace();
    EXPECT_TRUE(panel->HitTest(kAtCancel.x, kAtCancel.y));
    EXPECT_EQ(takeTrace(), (Trace {"draw", "sound 1 at 1", "focus 1"}));

    // Hidden or inactive panels take nothing.
    panel->SetVisible(false);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_FALSE(panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y));
    panel->Draw();
    panel->SetVisible(true);
    EXPECT_TRUE(panel->IsVisible());
    panel->SetActive(false);
    EXPECT_FALSE(panel->HitTest(kOff.x, kOff.y));
    EXPECT_EQ(takeTrace(), Trace {});
}

TEST_F(MenuTest, ToggleFlipsBeforeTheClickIsReported) {
    auto panel = load(menuPack());
    std::vector<bool> seen;
    panel->OnClick = [&](int i) { seen.push_back(panel->IsChecked(i)); };
    panel->SetToggle(kCancel, true);
    panel->HitTest(kAtCancel.x, kAtCancel.y);
    panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y);
    panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y);
    EXPECT_EQ(seen, (std::vector<bool> {true, false}));
    // Without OnClick the press is taken but nothing flips.
    panel->OnClick = nullptr;
    EXPECT_TRUE(panel->MouseDown(MouseButton::Left, kAtCancel.x, kAtCancel.y));
    EXPECT_FALSE(panel->IsChecked(kCancel));
}

TEST_F(MenuTest, DrawShowsEachItemInItsState) {
    auto panel = load(menuPack());
    struct StateCase {
        const char* what;
        bool enabled, checked, selected, focused, showFocus;
        std::uint8_t okShade;
    };
    const std::vector<StateCase> cases = {
        {"normal", true, false, false, false, true, kN_OK},
        {"focused", true, false, false, true, true, kF_OK},
        {"focused, focus not shown", true, false, false, true, false, kN_OK},
        {"disabled", false, false, false, false, true, kD_OK},
        {"checked", true, true, false, false, true, kS_OK},
        {"checked and focused", true, true, false, true, true, kS_OK},
        {"selected", true, false, true, false, true, kS_OK},
        {"selected and focused", true, false, true, true, true, kF_OK},
        {"selected and focused, focus not shown", true, false, true, true, false, kS_OK},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        panel->SetEnabled(kOK, c.enabled);
        panel->SetChecked(kOK, c.checked);
        panel->SetSelected(kOK, c.selected);
        panel->ShowFocus = c.showFocus;
        panel->FocusIndex = c.focused ? kOK : -1;
        panel->Draw();
        EXPECT_EQ(shadeAt(kAtOK), c.okShade);
        EXPECT_EQ(panel->Item(kOK)->Focused, c.focused);
        EXPECT_FALSE(panel->IsDirty(kOK));
        // The overlay goes over the focused item, whether or not focus is shown.
        const std::uint8_t overlay = static_cast<std::uint8_t>(box.Mul[kOverlayAlpha][kOverlayShade] +
                                                               box.Mul[255 - kOverlayAlpha][kBaseShade]);
        EXPECT_EQ(shadeAt(12, 2), c.focused ? overlay : kBaseShade);
    }
    panel->FocusIndex = kOnly;
    panel->ShowFocus = true;
    panel->Draw();
    EXPECT_EQ(shadeAt(kAtOnly), kS_Only);  // a lone S picture is its focused look
    EXPECT_EQ(shadeAt(kOff), kBaseShade);
    EXPECT_EQ(shadeAt(41, 3), kBaseShade);  // Fo has no picture for its normal state

    panel->DrawPart("Star");
    panel->DrawPart("star");
    EXPECT_EQ(shadeAt(0, 44), kStar);
    EXPECT_EQ(shadeAt(4, 44), kBaseShade);
    panel->DrawPartOnBackground("a");
    EXPECT_EQ(shadeAt(4, 44), kBaseShade);
    panel->Draw();
    EXPECT_EQ(shadeAt(4, 44), kPartA);
}

TEST_F(MenuTest, BackSurfaceCompositesAlphaAndBlitsOpaquePictures) {
    auto panel = load(menuPack());
    TDIBUnit* back = box.CreateSurface(kScreenW, kScreenH, "Back");
    for (int y = 0; y < kScreenH; ++y) std::fill_n(back->ScanLine(y), kScreenW * 3, 90);
    panel->BackSurface = back;
    panel->FocusIndex = kOK;
    panel->Draw();
    // The 24-bit background and buttons are blitted, not dropped.
    EXPECT_EQ(shadeAt(kOff), kBaseShade);
    EXPECT_EQ(shadeAt(kAtOK), kF_OK);
    // The 32-bit overlay is composited over the back surface.
    EXPECT_EQ(shadeAt(12, 2), box.Mul[kOverlayAlpha][kOverlayShade] + box.Mul[255 - kOverlayAlpha][90]);

    // Without a background the buttons go over the back surface too.
    panel->SetBackground(nullptr);
    for (int y = 0; y < kScreenH; ++y) std::fill_n(box.BackBuffer->ScanLine(y), kScreenW * 3, 0);
    panel->FocusIndex = -1;
    panel->Draw();
    EXPECT_EQ(shadeAt(kAtCancel), kN_Cancel);
    EXPECT_EQ(shadeAt(kOff), 0);
}

TEST_F(MenuTest, ClearLeavesNoPointerIntoTheFreedPack) {
    auto panel = load(menuPack());
    record(*panel);
    panel->HitTest(kAtOK.x, kAtOK.y);
    panel->Clear();
    EXPECT_EQ(panel->ItemCount(), 0);
    EXPECT_EQ(panel->PartCount(), 0);
    EXPECT_EQ(panel->GetBackground(), nullptr);
    EXPECT_EQ(panel->FocusIndex, -1);
    EXPECT_EQ(panel->GetPackImage(0), nullptr);
    takeTrace();
    panel->Draw();
    panel->DrawBackground();
    panel->DrawPartOnBackground("a");
    EXPECT_EQ(takeTrace(), Trace {"draw"});

    // A background of the owner's own survives, and Load replaces it.
    TDIBUnit* own = box.CreateSurface(4, 4, "Own");
    panel->SetBackground(own);
    panel->Clear();
    EXPECT_EQ(panel->GetBackground(), own);
    plat::File handle = plat::File::openReadReal(dir.write("again.mbf", menuPack()));
    panel->Load("again", handle);
    EXPECT_NE(panel->GetBackground(), own);
    EXPECT_EQ(panel->ItemCount(), 6);
    ASSERT_TRUE(panel->OnClick);  // closures survive a reload
}

TEST_F(MenuTest, PerItemSettersClampAndIgnoreBadIndices) {
    auto panel = load(menuPack());
    panel->SetRangeMax(kBar, 20);
    panel->SetPosition(kBar, 25);
    EXPECT_EQ(panel->GetPosition(kBar), 20);
    panel->SetPosition(kBar, -3);
    EXPECT_EQ(panel->GetPosition(kBar), 0);
    panel->SetRangeMin(kBar, 30);  // above RangeMax: stored as RangeMax
    EXPECT_EQ(panel->Item(kBar)->RangeMin, 20);
    panel->SetRangeMax(kBar, 5);  // below RangeMin: stored as RangeMin
    EXPECT_EQ(panel->GetRangeMax(kBar), 20);
    for (int bad : {-1, 6, 99}) {
        panel->SetEnabled(bad, false);
        panel->SetChecked(bad, true);
        panel->SetSelected(bad, true);
        panel->SetToggle(bad, true);
        panel->SetRangeMax(bad, 4);
        panel->SetPosition(bad, 4);
        EXPECT_FALSE(panel->IsEnabled(bad));
        EXPECT_FALSE(panel->IsChecked(bad));
        EXPECT_EQ(panel->GetPosition(bad), 0);
        EXPECT_EQ(panel->GetRangeMax(bad), 0);
        EXPECT_FALSE(panel->IsDirty(bad));
    }
    panel->SetSelected(kOK, true);
    panel->SetSelected(kCancel, true);
    EXPECT_FALSE(panel->Item(kOK)->Selected);
    EXPECT_TRUE(panel->Item(kCancel)->Selected);
}

// The pointer positions of one drag and what each move gives.
struct DragStep {
    int pointer;  // along the slider's axis
    int position;
    int thumbOffset;
};

TEST_F(MenuTest, SliderDragTable) {
    struct DragCase {
        const char* what;
        int item;
        int rangeMin, rangeMax;
        Point press;  // on the thumb at its start
        std::vector<DragStep> steps;
    };
    const std::vector<DragCase> cases = {
        // Track 100..300, 10 pixels per step; the top edge follows the pointer.
        {"vertical", kBar, 0, 20, {51, 101},
         {{155, 5, 50}, {99, 0, 0}, {1000, 20, 200}, {299, 19, 190}, {300, 20, 200}}},
        // Grabbed 7 pixels right of its left edge; rounds to the nearest step.
        {"horizontal", kKnob, 0, 20, {107, 41},
         {{162, 6, 60}, {0, 0, 0}, {500, 20, 200}, {111, 0, 0}, {112, 1, 10}}},
        // A range starting above 0 keeps position and thumb on the track.
        {"vertical from 10", kBar, 10, 30, {51, 101}, {{155, 15, 50}, {1000, 30, 200}, {0, 10, 0}}},
        {"horizontal from 10", kKnob, 10, 30, {107, 41}, {{162, 16, 60}, {500, 30, 200}}},
        // An uneven step: 200 pixels over 3 steps.
        {"vertical in 3", kBar, 0, 3, {51, 101}, {{166, 0, 0}, {167, 1, 67}, {299, 2, 133}}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = load(menuPack());
        record(*panel);
        panel->SetRangeMax(c.item, c.rangeMax);
        panel->SetRangeMin(c.item, c.rangeMin);
        panel->SetPosition(c.item, c.rangeMin);
        ASSERT_EQ(panel->Item(c.item)->TrackMin, 100);
        ASSERT_EQ(panel->Item(c.item)->TrackMax, 300);
        ASSERT_TRUE(panel->HitTest(c.press.x, c.press.y));
        ASSERT_EQ(panel->FocusIndex, c.item);
        ASSERT_TRUE(panel->MouseDown(MouseButton::Left, c.press.x, c.press.y));
        takeTrace();
        const bool vertical = c.item == kBar;
        for (const DragStep& s : c.steps) {
            SCOPED_TRACE(s.pointer);
            const int oldOffset = panel->Item(c.item)->ThumbOffset;
            EXPECT_TRUE(panel->MouseMove(vertical ? c.press.x : s.pointer, vertical ? s.pointer : c.press.y));
            EXPECT_EQ(panel->GetPosition(c.item), s.position);
            EXPECT_EQ(panel->Item(c.item)->ThumbOffset, s.thumbOffset);
            // Dirty even when the pointer left the thumb and the hit test redrew the panel.
            EXPECT_TRUE(panel->IsDirty(c.item));
            const Trace t = takeTrace();
            const bool scrolled = std::find(t.begin(), t.end(), "scroll " + std::to_string(c.item)) != t.end();
            EXPECT_EQ(scrolled, s.thumbOffset != oldOffset);
        }
        // The drag ends at MouseUp.
        EXPECT_FALSE(panel->MouseUp(MouseButton::Left, 0, 0));
        const int before = panel->GetPosition(c.item);
        panel->MouseMove(vertical ? c.press.x : 9999, vertical ? 9999 : c.press.y);
        EXPECT_EQ(panel->GetPosition(c.item), before);
    }
}

TEST_F(MenuTest, SliderWithEmptyRangeCannotBeDragged) {
    auto panel = load(menuPack());
    panel->SetRangeMax(kBar, 20);
    panel->SetPosition(kBar, 5);
    EXPECT_EQ(panel->Item(kBar)->ThumbOffset, 50);
    panel->SetRangeMin(kBar, 20);  // range 20..20
    EXPECT_EQ(panel->Item(kBar)->PixelsPerStep, 0);
    EXPECT_EQ(panel->Item(kBar)->ThumbOffset, 50);  // the thumb stays where it is
    ASSERT_TRUE(panel->HitTest(51, 151));
    ASSERT_TRUE(panel->MouseDown(MouseButton::Left, 51, 151));
    EXPECT_FALSE(panel->MouseMove(51, 152));  // no step to move to; the focus stays
    EXPECT_EQ(panel->GetPosition(kBar), 5);
    EXPECT_EQ(panel->Item(kBar)->ThumbOffset, 50);

    // Before its range is set a slider's thumb sits at 0 and has no track.
    auto fresh = load(menuPack());
    EXPECT_EQ(fresh->Item(kKnob)->TrackMax, 0);
    EXPECT_FALSE(fresh->HitTest(107, 41));
}

// A handler that destroys the panel which called it: under ASan any touch
// of the panel afterwards fails the test.
TEST_F(MenuTest, HandlersMayDestroyThePanel) {
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<TMenuMan>&)> bind;
        std::function<bool(TMenuMan&)> act;
    };
    auto destroyer = [](std::unique_ptr<TMenuMan>& holder) { return [&holder](auto&&...) { holder.reset(); }; };
    const std::vector<Case> cases = {
        {"click", [&](auto& p) { p->OnClick = destroyer(p); },
         [](TMenuMan& m) {
             m.HitTest(kAtOK.x, kAtOK.y);
             return m.MouseDown(MouseButton::Left, kAtOK.x, kAtOK.y);
         }},
        {"click sound", [&](auto& p) {
             p->OnClick = [](int) { FAIL() << "click after the panel went"; };
             p->OnSound = [&p](int kind) {
                 if (kind == TMenuMan::SoundClick) p.reset();
             };
         },
         [](TMenuMan& m) {
             m.HitTest(kAtOK.x, kAtOK.y);
             return m.MouseDown(MouseButton::Left, kAtOK.x, kAtOK.y);
         }},
        {"cancel", [&](auto& p) {
             p->CancelByRightButton = true;
             p->OnSound = destroyer(p);
         },
         [](TMenuMan& m) { return m.MouseDown(MouseButton::Right, 0, 0); }},
        {"focus sound", [&](auto& p) { p->OnSound = destroyer(p); },
         [](TMenuMan& m) { return m.HitTest(kAtOK.x, kAtOK.y); }},
        {"focus", [&](auto& p) { p->OnFocus = destroyer(p); },
         [](TMenuMan& m) { return m.HitTest(kAtOK.x, kAtOK.y); }},
        {"unfocus", [&](auto& p) { p->OnUnFocus = destroyer(p); },
         [](TMenuMan& m) {
             m.HitTest(kAtOK.x, kAtOK.y);
             return m.HitTest(kOff.x, kOff.y);
         }},
        {"draw in hit test", [&](auto& p) { p->OnDraw = destroyer(p); },
         [](TMenuMan& m) { return m.HitTest(kAtOK.x, kAtOK.y); }},
        {"scroll in drag", [&](auto& p) {
             p->SetRangeMax(kBar, 20);
             p->OnScroll = destroyer(p);
         },
         [](TMenuMan& m) {
             m.HitTest(51, 101);
             m.MouseDown(MouseButton::Left, 51, 101);
             return m.MouseMove(51, 155);
         }},
        {"unfocus in drag", [&](auto& p) {
             p->SetRangeMax(kBar, 20);
             p->OnUnFocus = destroyer(p);
         },
         [](TMenuMan& m) {
             m.HitTest(51, 101);
             m.MouseDown(MouseButton::Left, 51, 101);
             return m.MouseMove(51, 1000);  // the thumb stops at the track's end, the pointer leaves it
         }},
        {"itemless click", [&](auto& p) {
             p->Clear();
             p->OnClick = destroyer(p);
         },
         [](TMenuMan& m) { return m.MouseDown(MouseButton::Left, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TMenuMan> panel = load(menuPack());
        bool destroyed = false;
        panel->OnDestroy = [&destroyed](TMenuMan&) { destroyed = true; };
        c.bind(panel);
        TMenuMan& raw = *panel;
        EXPECT_TRUE(c.act(raw));
        EXPECT_TRUE(destroyed);
        EXPECT_TRUE(panel == nullptr);
    }
}

TEST_F(MenuTest, ClosureIsCopiedBeforeItRuns) {
    auto panel = load(menuPack());
    std::string seen;
    // The handler replaces itself, which frees its own captures unless the
    // panel called a copy.
    const std::string text(64, 'x');
    panel->OnClick = [&panel, &seen, text](int) {
        panel->OnClick = nullptr;
        seen = text;
    };
    panel->HitTest(kAtOK.x, kAtOK.y);
    EXPECT_TRUE(panel->MouseDown(MouseButton::Left, kAtOK.x, kAtOK.y));
    EXPECT_EQ(seen, text);
}

}  // namespace
