// Message windows and the history run through real scripts and frame ticks:
// the window redraw at a transition's end and its look-ahead, the sub window
// closed there, the name plate after a load, and the history view over its
// scroll-bar panel.
#include <string>
#include <vector>

#include "graphics/tmenuman.h"
#include "tests/player/text_fixture.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"

namespace {

using playertest::kJi;
using playertest::kKan;
using playertest::kLayoutEvent;
using playertest::kLayoutEventName;
using texttest::Pixel;

class TextTicks : public playertest::ScriptedTextFixture {
protected:
    const Pixel kFrame = frameColour();
    const Pixel kBlack {0, 0, 0};

    // The first cell of the event window's line row, in colour 15 over the frame.
    bool textInEventRow(int row) { return screenAt(266 + 10, 470 + row * 26 + 8) == blendOver(15, 252, kFrame); }
};

// ----- the window redraw at a transition's end ------------------------------

struct LookAheadCase {
    const char* name;
    std::string tail;   // the records after the transition's wait
    bool textRedrawn;   // false: the next text goes to this window, which keeps its frame empty
};

TEST_F(TextTicks, TransitionEndRedrawsTheFrameAndItsLinesUnlessTheScriptWritesThereNext) {
    const std::string eventName = std::string("\"") + kLayoutEvent + "\"";
    const LookAheadCase cases[] = {
        {"end of the script", "", true},
        {"next text record", "text \"" + kJi + "\"\n", false},
        {"opening this window", "window " + eventName + "\n", false},
        {"opening another window", "window History\n", true},
        {"closing this window", "window \"-" + std::string(kLayoutEvent) + "\"\n", true},
        {"unknown window", "window Nowhere\n", true},
    };
    for (const LookAheadCase& c : cases) {
        SCOPED_TRACE(c.name);
        scenario = tools::ArcWriter();
        host.Events.clear();
        runScript("window " + eventName + "\nmsg 1\ntext \"" + kKan + kJi + "/c\"\ntext \"" + kKan +
                  "/c\"\nsys 24\ntrans 27\nwait 100\n" + c.tail);
        runUntil(psLineWait);
        driver.frame("L");
        runUntil(psLineWait);
        ASSERT_TRUE(textInEventRow(0));
        ASSERT_TRUE(textInEventRow(1));
        driver.frame("L");
        runUntil(psTransition);
        // The transition takes the window off the screen.
        runUntil(psTimedWait);
        EXPECT_EQ(screenAt(10, 430), kFrame);
        EXPECT_TRUE(player->WindowVisible);
        EXPECT_TRUE(player->WindowShownMark);
        EXPECT_FALSE(host.only("OnWindowDraw").empty());
        EXPECT_EQ(textInEventRow(0), c.textRedrawn);
        EXPECT_EQ(textInEventRow(1), c.textRedrawn);
        EXPECT_EQ(screenAt(266 + 40 + 10, 470 + 8), kFrame);  // nothing past the stored text
        EXPECT_EQ(player->PlayState.WindowCount, 1);
        EXPECT_EQ(player->CurrentWindow->LineCount, 2);
        EXPECT_EQ(event()->Line, 2);  // the line comes back to where typing goes on
    }
}

TEST_F(TextTicks, NovelModeTransitionEndRedrawsTheDarkenedPageWithItsSpeaker) {
    runScript("window History\nmsg 1\nspeaker \"" + kKan + "\" \"\"\ntext \"" + kJi + "/c\"\ntrans 27\nwait 100\n");
    runUntil(psLineWait);
    ASSERT_TRUE(player->NovelMode);
    driver.frame("L");
    runUntil(psTimedWait);
    // History: x 20, y 30, size 24, pitch 25. Line 0: 【漢】 in 9; line 1: 字 in 15.
    EXPECT_EQ(screenAt(20 + 24 + 12, 30 + 10), texttest::blendedOverBlack(9, 252));
    EXPECT_EQ(screenAt(20 + 12, 30 + 25 + 10), texttest::blendedOverBlack(15, 252));
    EXPECT_TRUE(player->WindowVisible);
    EXPECT_EQ(host.only("OnScriptName"), std::vector<std::string> {"OnScriptName main"});
}

// ----- the sub window -----------------------------------------------------------

class SubWindow : public TextTicks {
protected:
    SubWindow() {
        tagTXTLAYOUT* l = box.AddTextLayout();
        l->Name = scn_text::kSubLayout;
        l->Font.Name = plat::kFaceGothic;
        l->Font.Height = -20;
        l->X = 10;
        l->Y = 10;
        l->Columns = 10;
        l->Rows = 1;
        l->Frame = playertest::addFrameImage(box, scratch, "SubWin.bmp", 240, 40, 0, 0);
        l->FrameX = 0;
        l->FrameY = 0;
        box.CalcLayoutRect(l);
        box.AssignGlyphCache(l, 64);
        sub = l;
    }
    tagTXTLAYOUT* sub = nullptr;
};

TEST_F(SubWindow, ClosedAtTheEndOfATransitionAfterTheSubFlag) {
    runScript("window \"" + std::string(scn_text::kSubLayout) + "\"\nmsg 1\ntext \"" + kKan +
              "/c\"\nsys 24\ntrans 27\nwait 100\nmsg 2\ntext \"" + kJi + "/c\"\n");
    runUntil(psLineWait);
    ASSERT_EQ(player->CurrentLayout, sub);
    ASSERT_EQ(screenAt(5, 5), kFrame);
    driver.frame("L");
    runUntil(psTimedWait);
    EXPECT_EQ(player->PlayState.WindowCount, 0);
    EXPECT_EQ(player->CurrentWindow, nullptr);
    EXPECT_FALSE(player->CloseSubOnFade);
    EXPECT_EQ(screenAt(5, 5), kBlack);     // the sub frame is not drawn again
    EXPECT_EQ(screenAt(10, 430), kBlack);  // nor any other window
    // The next message opens a window record of layout 0.
    runUntil(psLineWait);
    EXPECT_EQ(player->PlayState.WindowCount, 1);
    EXPECT_EQ(player->PlayState.Windows[0].LayoutId, 0);
}

TEST_F(SubWindow, OnlyTheSubRecordIsRemovedAndItsFrameAreaRestored) {
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    TScnWindowRec* second = player->NewWindowRecord(sub);
    ASSERT_NE(second, nullptr);
    box.AlphaBltOver(nullptr, player->BgSurface, sub->Frame, 0, 0);
    ASSERT_EQ(screenAt(5, 5), kFrame);
    player->CloseSubWindow();
    EXPECT_EQ(player->PlayState.WindowCount, 1);
    EXPECT_EQ(player->PlayState.Windows[0].LayoutId, 0);
    EXPECT_EQ(player->CurrentWindow, &player->PlayState.Windows[0]);
    EXPECT_EQ(screenAt(5, 5), kBlack);
    EXPECT_EQ(screenAt(10, 430), kFrame);
    player->CloseSubWindow();  // no sub record left: nothing changes
    EXPECT_EQ(player->PlayState.WindowCount, 1);
    EXPECT_EQ(screenAt(10, 430), kFrame);
}

// ----- the name plate after a load ----------------------------------------------

TEST_F(TextTicks, ShowEventNameDrawsOnThePlateLayoutAfterBeginningAPage) {
    player->OpenWindow(nullptr);
    messageHeader();
    ASSERT_FALSE(player->WindowVisible);
    player->ShowEventName(kKan.c_str());
    EXPECT_TRUE(player->WindowVisible);  // the page was begun: the frame is drawn
    EXPECT_EQ(screenAt(10, 430), kFrame);
    EXPECT_EQ(std::string(player->CurrentWindow->Speaker.data()), kKan);
    // The plate's first cell (266, 442) in colour 15, without brackets.
    EXPECT_EQ(screenAt(266 + 10, 442 + 8), blendOver(15, 252, kFrame));
    EXPECT_EQ(event()->Line, 0);
}

TEST_F(TextTicks, ShowEventNameWithoutAPlateLayoutWritesTheBracketedNameIntoTheWindow) {
    box.FindLayout(kLayoutEventName)->Name = "plate";
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    player->TypingCounter = 5;
    player->ShowEventName(kKan.c_str());
    // 【 at cell 0, 漢 at cell 1 in colour 9; the line moves on.
    EXPECT_EQ(screenAt(266 + 20 + 10, 470 + 8), blendOver(9, 252, kFrame));
    EXPECT_EQ(event()->Line, 1);
    EXPECT_EQ(player->TypingCounter, 0);
    EXPECT_EQ(screenAt(266 + 10, 442 + 8), kFrame);  // nothing on the plate
}

TEST_F(TextTicks, ShowEventNameInNovelModeOnlyKeepsTheSpeaker) {
    player->CmdWindow("History");
    ASSERT_TRUE(player->NovelMode);
    messageHeader();
    box.Fill(nullptr, 0, 0, 0);
    player->ShowEventName(kKan.c_str());
    EXPECT_EQ(std::string(player->CurrentWindow->Speaker.data()), kKan);
    EXPECT_EQ(screenAt(20 + 12, 30 + 10), kBlack);
    EXPECT_FALSE(player->WindowVisible);
}

TEST_F(TextTicks, LoadShowsTheSpeakerOfTheSavedWindowOnItsPlate) {
    runScript("window \"" + std::string(kLayoutEvent) + "\"\nmsg 1\nspeaker \"" + kKan + "\" \"\"\ntext \"" + kJi +
              "/c\"\nwait 100\n");
    runUntil(psLineWait);
    ASSERT_EQ(screenAt(266 + 10, 442 + 8), blendOver(6, 252, kFrame));  // the plate's colour
    const std::string path = scratch.file("save.dat");
    player->SaveToFile(path.c_str(), nullptr);
    box.Fill(nullptr, 0, 0, 0);
    player->LoadFromFile(path.c_str());
    EXPECT_EQ(screenAt(10, 430), kFrame);
    EXPECT_TRUE(textInEventRow(0));
    EXPECT_EQ(screenAt(266 + 10, 442 + 8), blendOver(6, 252, kFrame));
}

// ----- the history view over its scroll-bar panel ---------------------------

std::vector<std::uint8_t> solid(int x, int y, int w, int h, std::uint8_t shade) {
    return tools::solidBM(x, y, w, h, {shade, shade, shade});
}

class HistoryView : public TextTicks {
protected:
    // The slider's track runs from y 100 to y 400 at x 760; the buttons sit
    // above and below it, the close button at the top.
    static constexpr int kBarX = 760;
    static constexpr int kTrackTop = 100;
    static constexpr int kTrackBottom = 400;

    HistoryView() {
        player->OnReplayReturn = nullptr;  // while it is set nothing is recorded
        tools::MbfWriter m;
        m.add("N_Next", solid(kBarX, 420, 20, 20, 60));
        m.add("N_Prev", solid(kBarX, 70, 20, 20, 70));
        m.add("NV_Bar", solid(kBarX, kTrackTop, 20, 20, 80));
        m.add("SV_Bar", solid(kBarX, kTrackBottom, 20, 20, 90));
        m.add("N_Close", solid(kBarX, 20, 20, 20, 100));
        data.add("Data\\VscrBar.mbf", m.build());
        installData();
        player->LoadHistoryScrollBar("Data\\VscrBar.mbf");
    }
    TMenuMan& bar() { return *player->ScrollBarMenu; }
    int position() { return bar().GetPosition(2); }
    // The last line of the page drawn last.
    std::string lastDrawn() { return player->HistoryLineText.data(); }
    void clickAt(int x, int y) {
        driver.pointer(x, y);
        driver.frame(">");
        driver.frame("L");
    }
};

TEST_F(HistoryView, ThreeHundredLinesScrolledByButtonsWheelAndSliderThenClosed) {
    runScript("wait 30000\n");
    driver.frame();
    for (int i = 1; i <= 300; ++i) player->AddHistoryLine(std::to_string(i).c_str());
    ASSERT_EQ(bar().ItemCount(), 4);
    player->ToggleHistory();
    ASSERT_TRUE(player->HistoryOpen);
    EXPECT_TRUE(player->Paused);
    // The newest page: 256 lines kept, 20 rows, so the first line shown is 236.
    EXPECT_EQ(bar().GetRangeMax(2), 236);
    EXPECT_EQ(position(), 236);
    EXPECT_EQ(lastDrawn(), "300");
    EXPECT_EQ(screenAt(kBarX + 5, 20 + 5), (Pixel {100, 100, 100}));  // the panel is drawn

    clickAt(kBarX + 5, 70 + 5);  // one line up
    EXPECT_EQ(position(), 235);
    EXPECT_EQ(lastDrawn(), "299");
    clickAt(kBarX + 5, 420 + 5);  // one line down
    EXPECT_EQ(position(), 236);
    clickAt(kBarX + 5, 420 + 5);  // already at the newest line
    EXPECT_EQ(position(), 236);
    EXPECT_EQ(lastDrawn(), "300");

    player->MouseWheelUp();
    player->MouseWheelUp();
    EXPECT_EQ(position(), 234);
    EXPECT_EQ(lastDrawn(), "298");
    player->MouseWheelDown();
    EXPECT_EQ(position(), 235);
    EXPECT_TRUE(player->HistoryOpen);  // the wheel scrolls instead of advancing

    // Dragging the thumb to the top of its track shows the oldest page.
    const int thumbY = kTrackTop + 299;  // 235 of 236 steps down a 300-pixel track
    driver.pointer(kBarX + 5, thumbY + 5);
    driver.frame(">");
    driver.frame("L");
    driver.pointer(kBarX + 5, kTrackTop);
    driver.frame(">");
    player->MouseUp(TMouseButton::Left, {}, kBarX + 5, kTrackTop);
    EXPECT_EQ(position(), 0);
    EXPECT_STREQ(player->GetHistoryLine(0), "45");
    EXPECT_EQ(lastDrawn(), "64");  // lines 45 .. 64
    player->MouseWheelUp();  // at the top: nothing
    EXPECT_EQ(position(), 0);

    host.Events.clear();
    clickAt(kBarX + 5, 20 + 5);  // close
    EXPECT_FALSE(player->HistoryOpen);
    EXPECT_FALSE(player->Paused);
    EXPECT_FALSE(bar().IsVisible());
    EXPECT_EQ(host.only("OnHistoryClose").size(), 1u);
    EXPECT_EQ(host.only("OnWindowVisible"), std::vector<std::string> {"OnWindowVisible true"});
    EXPECT_EQ(player->State, psTimedWait);  // the close click did not reach the script
}

TEST_F(HistoryView, RightClickClosesAndTenLinesFitOnePage) {
    runScript("wait 30000\n");
    driver.frame();
    for (int i = 1; i <= 10; ++i) player->AddHistoryLine(std::to_string(i).c_str());
    player->ToggleHistory();
    ASSERT_TRUE(player->HistoryOpen);
    EXPECT_EQ(bar().GetRangeMax(2), 0);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(lastDrawn(), "10");
    player->MouseWheelDown();
    EXPECT_EQ(position(), 0);
    driver.pointer(300, 300);
    driver.frame("R");
    EXPECT_FALSE(player->HistoryOpen);
    EXPECT_EQ(host.only("OnHistoryClose").size(), 1u);
}

}  // namespace
