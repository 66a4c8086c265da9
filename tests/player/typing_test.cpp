// Typed text: speeds, markup, link words, ruby, the waits and their icons,
// the stored page and its redraw.
#include "tests/player/text_fixture.h"

#include <cstring>

namespace {

using playertest::kJi;
using playertest::kKan;
using playertest::kKana;
using playertest::RealTextFixture;
using playertest::TextFixture;
using texttest::Pixel;

class Typing : public TextFixture {
protected:
    void SetUp() override {
        player->OpenWindow(nullptr);
        messageHeader();
    }
    void speed(int v) {
        player->TextSpeed = v;
        player->CharDelay = v;
    }
    // Types a line at the given speed until the state leaves typing.
    void typeLine(const std::string& text, int speed = 0) {
        this->speed(speed);
        startLine(text);
        for (int i = 0; i < 400 && player->State == psTyping; ++i) tick();
    }
    int ticksUntilRun(int limit = 200) {
        for (int t = 1; t <= limit; ++t) {
            tick();
            if (player->State == psRun) return t;
        }
        return -1;
    }
};

TEST_F(Typing, SpeedThreeTypesADoubleByteCharacterEveryFourFrames) {
    speed(3);
    startLine(kKan + "AB" + kJi);
    tagTXTLAYOUT* l = event();
    std::vector<int> columns;
    for (int t = 0; t < 8; ++t) {
        tick();
        columns.push_back(l->Column);
    }
    EXPECT_EQ(columns, (std::vector<int> {0, 0, 0, 2, 2, 2, 2, 6}));
    EXPECT_EQ(player->State, psTyping);  // the end of the text is read in a later step
}

TEST_F(Typing, SpeedZeroTypesTheLineInOneStepAndMinusOneEveryFrame) {
    speed(0);
    startLine(kKan + kJi + kKan);
    tick();
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(event()->Line, 1);
    messageHeader();
    speed(-1);
    startLine(kKan + kJi);
    tick();
    EXPECT_EQ(event()->Column, 2);
    tick();
    EXPECT_EQ(event()->Column, 4);
}

TEST_F(Typing, MarkupEndsLinesAndPages) {
    struct Case {
        const char* name;
        std::string text;
        bool instant;
        int state;
        int lineStep;
        int waits;
        int noWait;
        bool pageEnded;
        int lineCount;  // -1: unchanged
    };
    const Case cases[] = {
        {"end", kKan, false, psRun, 1, 0, 0, false, -1},
        {"/c", kKan + "/c" + kJi, false, psLineWait, 1, 1, 0, false, -1},
        {"/c skip", kKan + "/c", true, psRun, 1, 0, 0, false, -1},
        {"/p", kKan + "/p" + kJi, false, psPageWait, 0, 1, 0, true, -1},
        {"/p skip", kKan + "/p", true, psRun, 0, 0, 0, false, 0},
        {"/n", kKan + "/n", false, psRun, 0, 0, 1, true, -1},
        {"/r", kKan + "/r", false, psPageWait, 0, 0, 0, false, -1},
        {"/r skip", kKan + "/r", true, psPageWait, 0, 0, 0, false, -1},
        {"/x", kKan + "/x" + kJi, false, psRun, 1, 0, 0, false, -1},
    };
    for (const Case& c : cases) {
        host.Events.clear();
        messageHeader();
        event()->Line = 0;
        event()->PlateText = "plate";
        speed(0);
        player->Instant = c.instant;
        startLine(c.text);
        player->TypeText();
        EXPECT_EQ(player->State, c.state) << c.name;
        EXPECT_EQ(event()->Line, c.lineStep) << c.name;
        EXPECT_EQ(static_cast<int>(host.only("OnWait").size()), c.waits) << c.name;
        EXPECT_EQ(player->CurrentWindow->NoWait, c.noWait) << c.name;
        EXPECT_EQ((player->CurrentWindow->PageFlags & pageBit(TPageFlag::PageEnded)) != 0, c.pageEnded) << c.name;
        if (c.lineCount >= 0) {
            EXPECT_EQ(player->CurrentWindow->LineCount, c.lineCount) << c.name;
        }
        EXPECT_EQ(event()->PlateText.empty(), std::string(c.name).rfind("/r", 0) == 0) << c.name;
        player->CurrentWindow->PageFlags = 0;
        player->CurrentWindow->NoWait = 0;
    }
}

TEST_F(Typing, UnknownMarkupDrawsNothing) {
    typeLine(kKan + "/x" + kJi);
    // 字 follows 漢 directly: the dropped "/x" took no room.
    EXPECT_EQ(screenAt(266 + 20 + 10, 470 + 8), blendOver(15, 252, frameColour()));
    EXPECT_EQ(screenAt(266 + 40 + 10, 470 + 8), frameColour());
}

TEST_F(Typing, RubyLinkWordIsTypedInColourFiveWithItsRectangle) {
    typeLine("[21" + kKana + "]" + kKan + kJi + "A");
    ASSERT_EQ(player->Links.size(), 1u);
    const LINKWORDS& w = *player->Links[0];
    EXPECT_EQ(w.Word, kKan + kJi);
    EXPECT_EQ(w.Left, 266);
    EXPECT_EQ(w.Top, 470);
    EXPECT_EQ(w.Right, 306);
    EXPECT_EQ(w.Bottom, 470 + 20 + 4 + 2);  // size, descent and 2
    EXPECT_EQ(screenAt(276, 478), blendOver(5, 252, frameColour()));
    EXPECT_EQ(screenAt(296, 478), blendOver(5, 252, frameColour()));
    EXPECT_EQ(event()->ColorIndex, colourIndex(TTextColour::Text));  // restored after the word
}

TEST_F(Typing, LinkBaseCountsTowardTheLimit) {
    // At speed 1 the first tick is spent on the delay and the second types. The two-character base
    // goes out as one unit and uses up that step, so the 漢 after it has to wait.
    speed(1);
    startLine("[21" + kKana + "]" + kKan + kJi + kKan);
    tick();
    tick();  // one step: the whole base
    EXPECT_EQ(player->Links.size(), 1u);
    EXPECT_EQ(screenAt(316, 478), frameColour());  // the third character waits for the next step
}

TEST_F(Typing, BracketWithoutDigitsIsTypedAsText) {
    speed(0);
    startLine("[L" + kKan + kJi + "]");
    player->TypeText();
    EXPECT_EQ(player->State, psTyping);  // the step ended at the bracket
    EXPECT_EQ(event()->Column, 1);
    player->TypeText();
    EXPECT_EQ(player->State, psRun);
    EXPECT_TRUE(player->Links.empty());
    // L (half width) then 漢 start at 266 + 10.
    EXPECT_EQ(screenAt(276 + 10, 478), blendOver(15, 252, frameColour()));
}

TEST_F(Typing, RubyWithoutRubyFontDrawsOnlyTheBase) {
    typeLine("<12" + kKana + ">" + kKan);
    EXPECT_EQ(screenAt(276, 478), blendOver(15, 252, frameColour()));
    // This point lies 8 pixels above the row, where ruby would be drawn. It keeps the frame colour
    // because the layout has no ruby font.
    EXPECT_EQ(screenAt(276, 462), frameColour());
    EXPECT_TRUE(player->Links.empty());
}

TEST_F(Typing, RubyIsDrawnAboveTheBase) {
    TDIBUnit ruby;
    ruby.Create(160, 176, 8);
    ASSERT_EQ(ruby.BitCount(), 8);
    // Palette entries are four bytes, so bytes 4 to 6 are the colour of index 1. Filling the image
    // with 1 makes each glyph a solid block, whichever part of the font is picked.
    ruby.Palette()[4] = 11;
    ruby.Palette()[5] = 22;
    ruby.Palette()[6] = 33;
    for (int y = 0; y < ruby.Height; ++y) std::memset(ruby.ScanLine(y), 1, static_cast<std::size_t>(ruby.Width));
    event()->RubyFont = &ruby;
    typeLine("<12" + kKana + ">" + kKan);
    // The font is a local object, so the layout must drop its pointer before the test ends and the
    // font is destroyed.
    event()->RubyFont = nullptr;
    // Ruby glyphs are 11 pixels wide and sit 11 above the row: they start at 266 and 277, and the
    // place of a third one at 288 stays empty.
    EXPECT_EQ(screenAt(266 + 2, 470 - 11 + 2), (Pixel {11, 22, 33}));
    EXPECT_EQ(screenAt(266 + 11 + 2, 470 - 11 + 2), (Pixel {11, 22, 33}));
    EXPECT_EQ(screenAt(266 + 22 + 2, 470 - 11 + 2), frameColour());  // d2 = 2 characters
}

TEST_F(Typing, TextWithoutAWindowSkipsItsLine) {
    startLine(kKan);
    player->CurrentWindow = nullptr;
    speed(0);
    player->TypeText();
    EXPECT_EQ(player->State, psRun);
}

TEST_F(Typing, FullTextStoreKeepsItsRecordsAndStillTypes) {
    const std::string longText(252, 'a');  // a 255-byte record
    for (int i = 0; i < 8; ++i) {
        const auto rec = textRecord(longText);
        ASSERT_TRUE(player->StoreRecord(player->CurrentWindow, rec.data()));
    }
    TScnWindowRec& w = *player->CurrentWindow;
    EXPECT_EQ(w.LineCount, 8);
    EXPECT_EQ(w.WritePos, TScnWindowRec::kTextStoreOffset + 2040);
    const auto before = w.TextStore;
    const auto rec = textRecord(longText);
    EXPECT_FALSE(player->StoreRecord(&w, rec.data()));
    const auto small = textRecord("b");  // 4 bytes still fit
    EXPECT_TRUE(player->StoreRecord(&w, small.data()));
    EXPECT_EQ(w.WritePos, TScnWindowRec::kTextStoreOffset + 2044);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 2040, w.TextStore.begin()));
    // A broken write position stores nothing.
    w.WritePos = 5000;
    EXPECT_FALSE(player->StoreRecord(&w, small.data()));
    w.WritePos = 0;
    EXPECT_FALSE(player->StoreRecord(&w, small.data()));
    // The line is still typed.
    w.WritePos = TScnWindowRec::kTextStoreOffset + 2044;
    player->CurrentWindow->LineCount = 9;
    typeLine(longText.substr(0, 8) + kKan);
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(w.LineCount, 9);
}

TEST_F(Typing, LineWaitIconGoesBehindTheTextAndAutoEndsInTheNinthTick) {
    loadCursor();
    player->AutoMode = true;
    typeLine(kKan + kJi + "/c");
    ASSERT_EQ(player->State, psLineWait);
    EXPECT_EQ(ticksUntilRun(), 9);
    EXPECT_EQ(player->Countdown, 4);
    EXPECT_EQ(player->ClickIcon->FrameIndex, -1);
    EXPECT_FALSE(isIcon(266 + 40 + 8 + 1, 470 + 1));  // taken down
}

TEST_F(Typing, LineWaitIconPlacement) {
    loadCursor();
    typeLine(kKan + kJi + "/c");
    // The icon is placed by the first tick of the wait, not by the typing step. It stands 8 pixels
    // behind the two typed cells: 266 + 40 + 8 = 314.
    tick();
    EXPECT_EQ(player->ClickIcon->X, 266 + 40 + 8);
    EXPECT_EQ(player->ClickIcon->Y, 470);
    EXPECT_TRUE(isIcon(266 + 48 + 1, 471));
    EXPECT_EQ(box.AnimSaveSurface, player->MsgSurface);
    // A full line puts it at the start of the next line.
    int x = 0;
    int y = 0;
    // 52 half-width columns are 26 full cells, a complete row, so the cursor wraps to x 266 one
    // pitch of 26 lower.
    event()->Column = 52;
    player->GetTextCursorPos(event(), x, y);
    EXPECT_EQ(x, 266);
    EXPECT_EQ(y, 470 + 26);
}

TEST_F(Typing, LineWaitWaitsForTheVoice) {
    loadCursor();
    player->AutoMode = true;
    typeLine(kKan + "/c");
    sound.VoicePlaying = 1;
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(player->State, psLineWait);
    sound.VoicePlaying = 0;
    EXPECT_EQ(ticksUntilRun(), 1);
}

TEST_F(Typing, PageWaitIconAtTheLastCellAndAutoEndsInTickAutoWaitPlusOne) {
    loadCursor();
    player->AutoMode = true;
    player->AutoWait = 30;
    player->CurrentWindow->Speaker[0] = 'x';
    event()->PlateText = "x";
    typeLine(kKan + "/p");
    ASSERT_EQ(player->State, psPageWait);
    tick();
    EXPECT_EQ(player->PageIcon->X, box.CellX(event(), 25));
    EXPECT_EQ(player->PageIcon->Y, box.CellY(event(), 2));
    EXPECT_EQ(player->PageIcon->X, 266 + 25 * 20);
    EXPECT_EQ(player->PageIcon->Y, 470 + 2 * 26);
    EXPECT_EQ(ticksUntilRun() + 1, 31);
    EXPECT_EQ(player->CurrentWindow->Speaker[0], 0);
    EXPECT_TRUE(event()->PlateText.empty());
    EXPECT_EQ(player->PageIcon->FrameIndex, -1);
}

TEST_F(Typing, PageWaitIconStepsOnlyInFrameTicks) {
    loadCursor();
    typeLine(kKan + "/p");
    tick();
    const int frame = player->PageIcon->FrameIndex;
    const int delay = player->PageIcon->Delay;
    // A tick with false is not a frame tick. Neither the icon's frame nor its delay may move in
    // it, or the animation would run faster whenever such ticks come more often.
    for (int i = 0; i < 5; ++i) tick(false);
    EXPECT_EQ(player->PageIcon->FrameIndex, frame);
    EXPECT_EQ(player->PageIcon->Delay, delay);
    tick();
    EXPECT_NE(player->PageIcon->Delay, delay);
}

TEST_F(Typing, PageWaitWhileSkippingBeginsANewPage) {
    loadCursor();
    typeLine(kKan + "/p");
    player->Instant = true;
    tick();
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(player->CurrentWindow->LineCount, 0);
    EXPECT_EQ(player->PageIcon->FrameIndex, -1);
}

TEST_F(Typing, CornerWaitIconAtTheScreenCorner) {
    loadCursor();
    player->State = psCornerWait;
    tick();
    EXPECT_EQ(player->PageIcon->X, 752);
    EXPECT_EQ(player->PageIcon->Y, 552);
    EXPECT_TRUE(isIcon(753, 553));
    player->StopWaitIcon(player->PageIcon.get());
    EXPECT_FALSE(isIcon(753, 553));
    EXPECT_EQ(player->PageIcon->FrameIndex, -1);
}

TEST_F(Typing, ResumeAfterWaitReloadsTheDelay) {
    player->AutoMode = true;
    player->AutoTextSpeed = 2;
    player->Instant = true;
    event()->Line = 2;
    player->VoiceRec[16] = 9;
    player->ResumeAfterWait();
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(player->CharDelay, 2);
    EXPECT_FALSE(player->Instant);
    EXPECT_EQ(event()->Line, 0);
    EXPECT_EQ(player->VoiceRec[16], 0);
}

TEST_F(Typing, FinishTextLineTypesTheRestAndKeepsTheDelay) {
    speed(3);
    startLine(kKan + kJi + kKan);
    player->FinishTextLine();
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(player->CharDelay, 3);
}

TEST_F(Typing, StoredLineMakesLinkWordsFromBracketL) {
    const auto rec = textRecord("[L" + kKan + kJi + "]" + kKan);
    player->CurrentWindow->LineCount = 0;
    event()->Line = 0;
    // Restoring also stores the record again, which is why LineCount goes from 0 to 1. The word is
    // what stands between [L and the closing bracket, and the third character falls outside the
    // link and gets colour 15.
    player->RestoreTextLine(player->CurrentWindow, rec.data());
    ASSERT_EQ(player->Links.size(), 1u);
    EXPECT_EQ(player->Links[0]->Word, kKan + kJi);
    EXPECT_EQ(player->Links[0]->Left, 266);
    EXPECT_EQ(player->Links[0]->Right, 306);
    EXPECT_EQ(player->Links[0]->Bottom, 470 + 20 + 2);  // no descent here
    EXPECT_EQ(player->CurrentWindow->LineCount, 1);
    EXPECT_EQ(event()->Line, 1);
    EXPECT_EQ(screenAt(276, 478), texttest::blendedOverBlack(5, 252));
    EXPECT_EQ(screenAt(316, 478), texttest::blendedOverBlack(15, 252));
}

TEST_F(Typing, StoredLinkWordIsCutAtTheBuffer) {
    std::string text = "[L";
    // 70 characters are 140 bytes. The cut at 126 is an even length, so it falls between two
    // characters and does not leave half of one.
    for (int i = 0; i < 70; ++i) text += kKan;
    text += "]";
    const auto rec = textRecord(text);
    player->RestoreTextLine(player->CurrentWindow, rec.data());
    ASSERT_EQ(player->Links.size(), 1u);
    EXPECT_EQ(player->Links[0]->Word.size(), 126u);  // 63 whole characters
}

TEST_F(Typing, RestoringOtherRecordsStoresNothing) {
    // A speaker record is not a text line, so restoring it must leave LineCount alone.
    const auto rec = record('%', tools::RecordPayload().cstr("n"));
    player->RestoreTextLine(player->CurrentWindow, rec.data());
    EXPECT_EQ(player->CurrentWindow->LineCount, 0);
}

TEST_F(Typing, TypedAndStoredLinesReadTheirOwnMarkup) {
    // The same record typed, then stored and drawn again: where each one stops
    // reading and which link words it makes.
    struct Case {
        std::string text;
        int typedColumn;
        int typedState;
        std::size_t typedLinks;
        int storedColumn;
        std::size_t storedLinks;
    };
    const Case cases[] = {
        {kKan + "/c" + kJi, 4, psLineWait, 0, 2, 0},  // both stop; the stored line leaves "/c" unread
        {kKan + "/l" + kJi, 6, psRun, 0, 2, 0},       // only a stored line stops at "/l"
        {kKan + "/n" + kJi, 4, psRun, 0, 6, 0},       // only typing acts on "/n" and "/r"
        {kKan + "/r" + kJi, 4, psPageWait, 0, 6, 0},
        {kKan + "/", 3, psRun, 0, 3, 0},              // a '/' at the end is dropped by both
        {kKan + "\x8A", 3, psRun, 0, 3, 0},           // so is a lead byte cut by the end
        {"[21" + kKana + "]" + kKan + kJi, 12, psRun, 1, 12, 0},  // ruby groups only while typing
        {"[21" + kKana + "]" + kKan, 10, psRun, 1, 10, 0},        // a base cut by the end ends the line
        {"[L" + kKan + "]", 1, psTyping, 0, 5, 1},                // "[L" only in stored lines
    };
    for (const Case& c : cases) {
        player->ClearLinkWords();
        messageHeader();
        event()->Line = 0;
        speed(0);
        player->Instant = false;
        startLine(c.text);
        player->TypeText();
        EXPECT_EQ(event()->Column, c.typedColumn) << c.text;
        EXPECT_EQ(player->State, c.typedState) << c.text;
        EXPECT_EQ(player->Links.size(), c.typedLinks) << c.text;

        player->ClearLinkWords();
        event()->Line = 0;
        const auto rec = textRecord(c.text);
        player->RestoreTextLine(player->CurrentWindow, rec.data());
        EXPECT_EQ(event()->Column, c.storedColumn) << c.text;
        EXPECT_EQ(player->Links.size(), c.storedLinks) << c.text;
    }
}

TEST_F(Typing, DrawTextNowSkipsSingleBytesAndStopsAtASlash) {
    tagTXTLAYOUT* l = event();
    box.BeginText(l, 0, "");
    // The single-byte a is passed over, so 漢 lands in the first cell. The slash ends the drawing,
    // and the second cell stays black because 字 is not reached.
    player->DrawTextNow(l, ("a" + kKan + "/c" + kJi).c_str());
    EXPECT_EQ(l->Column, 1);
    EXPECT_EQ(screenAt(276, 478), texttest::blendedOverBlack(15, 252));
    EXPECT_EQ(screenAt(296, 478), (Pixel {0, 0, 0}));
    box.BeginText(l, 1, "");
    player->DrawTextNow(l, ("[21" + kKana + "]" + kKan + kJi).c_str());
    EXPECT_EQ(player->Links.size(), 1u);
    box.BeginText(l, 2, "");
    player->DrawTextNow(l, ("<0" + kKan).c_str());  // out of range: nothing drawn
    EXPECT_EQ(l->Column, 0);
}

TEST_F(Typing, ClearLinkWordsEmptiesEverything) {
    typeLine("[21" + kKana + "]" + kKan + kJi);
    // Set by hand so that the reset can be seen. HoveredLink must be cleared together with the
    // list, or it would point at a word that is no longer there.
    player->LinkCollecting = 'L';
    player->ClearLinkWords();
    EXPECT_TRUE(player->Links.empty());
    EXPECT_EQ(player->LinkCollecting, 0);
    EXPECT_EQ(player->HoveredLink, nullptr);
}

TEST_F(Typing, NovelRedrawDrawsSpeakersAndLines) {
    player->CmdWindow("History");  // a layout without a frame: novel mode
    ASSERT_TRUE(player->NovelMode);
    messageHeader();
    player->CurrentWindow->LineCount = 0;
    player->BeginPage(player->CurrentWindow);
    const auto sp = record('%', tools::RecordPayload().cstr(kKan).cstr(""));
    player->CmdSpeaker(sp.data());
    startLine(kJi);
    speed(0);
    player->TypeText();
    // In novel mode the speaker takes a stored line of its own, so one name and one text line make
    // two.
    EXPECT_EQ(player->CurrentWindow->LineCount, 2);
    // Blackens the screen first, so that the pixels checked below can come from RedrawWindows
    // alone and not from the earlier typing.
    box.Fill(nullptr, 0, 0, 0);
    player->RedrawWindows();
    // History: x 20, y 30, size 24, pitch 25. Line 0: 【漢】 in 9; line 1: 字 in 15.
    EXPECT_EQ(screenAt(20 + 24 + 12, 30 + 10), texttest::blendedOverBlack(9, 252));
    EXPECT_EQ(screenAt(20 + 12, 30 + 25 + 10), texttest::blendedOverBlack(15, 252));
}

TEST_F(Typing, WholePageLandsInTheLayoutCells) {
    std::string line;
    for (int i = 0; i < 26; ++i) line += kKan;
    // Each row is exactly full. Line must end at 3, so reaching the last column and ending the
    // line may not both advance it.
    for (int row = 0; row < 3; ++row) typeLine(line);
    tagTXTLAYOUT* l = event();
    const Pixel text = blendOver(15, 252, frameColour());
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 26; ++col) {
            const int x = 266 + col * 20;
            const int y = 470 + row * 26;
            EXPECT_EQ(screenAt(x + 10, y + 8), text) << row << "," << col;
            EXPECT_EQ(screenAt(x + 10, y + 24), frameColour()) << row << "," << col;  // the line gap
        }
    // The first pixel column group after the 26th cell, at x 796, must stay plain: a full row does
    // not spill to the right.
    EXPECT_EQ(screenAt(266 + 26 * 20 + 10, 478), frameColour());
    EXPECT_EQ(l->Line, 3);
}

// Runs with real glyphs, whose edges are partly blended. The test therefore checks where ink may
// lie and how much of it is solid, instead of exact pixels.
class RealTyping : public RealTextFixture {};

TEST_F(RealTyping, RealFontInkStaysInsideTheRowsInColourFifteen) {
    player->OpenWindow(nullptr);
    messageHeader();
    player->TextSpeed = 0;
    player->CharDelay = 0;
    startLine(kKan + kJi + "[21" + kKana + "]" + kKan + kJi);
    player->TypeText();
    ASSERT_EQ(player->State, psRun);
    const Pixel frame = frameColour();
    const Pixel white = texttest::paletteColour(15);
    const Pixel link = texttest::paletteColour(5);
    int full = 0;
    int linkFull = 0;
    for (int y = 424; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const Pixel p = screenAt(x, y);
            if (p == frame) continue;
            EXPECT_GE(x, 266);
            EXPECT_LT(x, 266 + 4 * 20);
            EXPECT_GE(y, 470 - 4);
            EXPECT_LT(y, 470 + 26);
            if (p == blendOver(15, 252, frame) || (p.b >= white.b - 2 && p.g >= white.g - 2)) ++full;
            if (p == blendOver(5, 252, frame)) ++linkFull;
        }
    (void)link;
    EXPECT_GT(full, 20);
    EXPECT_GT(linkFull, 20);
    ASSERT_EQ(player->Links.size(), 1u);
}

}  // namespace
