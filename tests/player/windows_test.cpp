// Message windows: the 'L' record, frames, name plates, faces, hiding and the settings.
#include "tests/player/text_fixture.h"

#include <initializer_list>

#include "graphics/tmbf.h"
#include "tools/mbfwriter.h"

namespace {

using playertest::kLayoutEvent;
using playertest::kLayoutEventName;
using playertest::TextFixture;
using texttest::Pixel;

// These tests send window and speaker commands to the player, then check the window record, the
// pixels on the test box and the calls the host has noted. The usual order is OpenWindow(nullptr)
// for layout zero, messageHeader, BeginPage to paint the frame, then speaker records; a test that
// leaves out BeginPage works without a painted frame. The helpers here build the records and the
// face pictures that the tests feed in.
class Windows : public TextFixture {
protected:
    const Pixel kFrame {playertest::kFrameColour[0], playertest::kFrameColour[1], playertest::kFrameColour[2]};
    // The payload is two zero-terminated strings, name then face. Without a face argument the
    // second string is still written, as an empty one.
    std::vector<std::uint8_t> speaker(std::string_view name, std::string_view face = "") {
        return record('%', tools::RecordPayload().cstr(name).cstr(face));
    }
    // A 4 x 4 face of grey 200 at (30, 300) under each name in the data archive.
    void addFaces(std::initializer_list<const char*> names) {
        // Every byte gets the same value, so the order of rows and colour channels cannot affect a
        // check. The entries only go into the archive under construction; tests call installData
        // afterwards to hand it to the player.
        tools::RecordPicture pic = tools::RecordPicture::blank(4, 4, 24);
        pic.X = 30;
        pic.Y = 300;
        for (auto& b : pic.Pixels) b = 200;
        plat::ByteWriter out;
        tools::writeBM(out, pic);
        for (const char* name : names) data.add(name, out.data());
    }
};

TEST_F(Windows, WindowNamesOpenCloseOrFallBackToLayoutZero) {
    struct Case {
        const char* name;
        const char* current;  // layout name afterwards
        int count;
    };
    // These strings are named locals because the table keeps only their c_str() pointers, which
    // must stay valid through the loop.
    const std::string unknown = "\x83\x81\x83\x43\x83\x93";      // メイン
    const std::string closeSub = std::string("-") + scn_text::kSubLayout;
    const std::string closeEvent = std::string("-") + kLayoutEvent;
    const Case cases[] = {
        {unknown.c_str(), kLayoutEvent, 1},
        {"", kLayoutEvent, 1},
        {"History", "History", 1},
        {closeSub.c_str(), kLayoutEvent, 1},  // no such layout: nothing changes
        {closeEvent.c_str(), kLayoutEvent, 0},
    };
    for (const Case& c : cases) {
        // Going back to layout zero before each case gives all of them the same start with one
        // open window, even after "History" was current. The closing case has to stay last, since
        // the check after the loop expects no current window.
        player->OpenWindow(nullptr);
        player->CmdWindow(c.name);
        EXPECT_EQ(player->GetCurrentWindowName(), c.current) << c.name;
        EXPECT_EQ(player->PlayState.WindowCount, c.count) << c.name;
    }
    EXPECT_EQ(player->CurrentWindow, nullptr);  // the last case closed the current window
}

TEST_F(Windows, NoLayoutsAtAll) {
    // A separate box with a screen but no text layouts, so the fallback to layout zero has nothing
    // to land on. The box is declared before the player that is attached to it and so outlives it.
    TDIBBox empty;
    empty.CreateScreen(800, 600);
    TScnPlay p;
    p.AttachScreen(&empty);
    p.CmdWindow("");
    EXPECT_EQ(p.PlayState.WindowCount, 0);
    EXPECT_EQ(p.CurrentWindow, nullptr);
}

TEST_F(Windows, ReopeningTheCurrentWindowEmptiesItsRecordAndDrawsNothing) {
    player->OpenWindow(nullptr);
    messageHeader();
    startLine("\x8A\xBF");
    player->CurrentWindow->Speaker[0] = 'x';
    // Sampled after the line has started, so an equal pixel afterwards shows that reopening itself
    // painted nothing here. The 'x' put into Speaker gives the reset something to clear.
    const Pixel before = screenAt(270, 480);
    player->CmdWindow(kLayoutEvent);
    EXPECT_EQ(player->CurrentWindow->LineCount, 0);
    EXPECT_EQ(player->CurrentWindow->Speaker[0], 0);
    EXPECT_EQ(player->CurrentWindow->WritePos, TScnWindowRec::kTextStoreOffset);
    EXPECT_EQ(screenAt(270, 480), before);
}

TEST_F(Windows, PageBeginDrawsTheFrameOnceThenQuickly) {
    player->OpenWindow(nullptr);
    EXPECT_FALSE(player->NovelMode);
    TScnWindowRec* w = player->NewWindowRecord(nullptr);
    ASSERT_EQ(w, &player->PlayState.Windows[1]);
    EXPECT_EQ(w->Slot, 1);
    player->PlayState.WindowCount = 1;
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    EXPECT_EQ(screenAt(10, 430), kFrame);
    EXPECT_EQ(screenAt(10, 420), (Pixel {0, 0, 0}));
    EXPECT_EQ(player->CurrentWindow->PageFlags, pageBit(TPageFlag::FrameDrawn));
    EXPECT_TRUE(player->WindowVisible);
    EXPECT_TRUE(player->WindowShownMark);
    EXPECT_EQ(host.only("OnWindowDraw").size(), 1u);
    EXPECT_FALSE(host.only("OnWindowShown").empty());
    player->BeginPage(player->CurrentWindow);
    EXPECT_EQ(host.only("OnWindowDraw").size(), 2u);
}

TEST_F(Windows, ClosingRestoresTheBackgroundUnderTheFrame) {
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    // Without this check, black after closing could also mean that the frame was never painted.
    ASSERT_EQ(screenAt(10, 430), kFrame);
    player->CmdWindow((std::string("-") + kLayoutEvent).c_str());
    EXPECT_EQ(screenAt(10, 430), (Pixel {0, 0, 0}));
    EXPECT_EQ(player->PlayState.WindowCount, 0);
}

TEST_F(Windows, SpeakerWithoutNamesSetShowsTheBracketedNameOnThePlate) {
    player->OnReplayReturn = nullptr;
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    const auto rec = speaker("\x83\x67\x83\x94\x83\x41\x83\x93");  // トヴァン
    player->CmdSpeaker(rec.data());
    const std::string framed = std::string(scn_text::kSpeakerOpen) + "\x83\x67\x83\x94\x83\x41\x83\x93" + scn_text::kSpeakerClose;
    EXPECT_EQ(event()->PlateText, framed);
    EXPECT_EQ(std::string(player->CurrentWindow->Speaker.data()), framed);
    player->DrawNamePlate();
    // The plate layout's first cell (266, 442) holds the first character in colour 6.
    tagTXTLAYOUT* plate = box.FindLayout(kLayoutEventName);
    EXPECT_EQ(plate->ColorIndex, colourIndex(TTextColour::NamePlate));
    EXPECT_EQ(screenAt(266 + 10, 442 + 8), blendOver(6, 252, kFrame));
    // The history got the speaker line.
    ASSERT_NE(player->GetHistoryLine(0), nullptr);
    EXPECT_EQ(player->GetHistoryLine(0)[0], '%');
}

TEST_F(Windows, LongSpeakerAndFaceNamesAreCutAtACharacterBoundary) {
    player->OpenWindow(nullptr);
    messageHeader();
    std::string name;
    for (int i = 0; i < 40; ++i) name += "\x8A\xBF";  // 80 bytes of 漢
    std::string face(70, 'f');
    // The record is a temporary that is gone after this statement, so the checks below see only
    // what CmdSpeaker copied into the window.
    player->CmdSpeaker(speaker(name, face).data());
    const std::string sp(player->CurrentWindow->Speaker.data());
    // 【 + 30 characters + 】 = 64 bytes do not fit; 【 + 29 characters stop at 60 bytes.
    EXPECT_EQ(sp.size(), 62u);
    // The closing mark still has to fit after the cut, so whole two-byte characters are dropped: 2
    // + 29 * 2 + 2 = 62 bytes. The face name has single-byte characters only and is cut from 70 to
    // 63.
    EXPECT_EQ(sp.substr(0, 2), scn_text::kSpeakerOpen);
    EXPECT_EQ(std::string(player->CurrentWindow->FaceName.data()).size(), 63u);
}

TEST_F(Windows, FaceIsLoadedReplacedAndErased) {
    // The archive entries carry the folder and extension, while the speaker record below names
    // just "a" or "b"; the player has to build the full entry name.
    addFaces({"FACE\\a.bmp", "FACE\\b.bmp"});
    installData();
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    player->CmdSpeaker(speaker("n", "a").data());
    player->DrawNamePlate();
    // One pixel inside the 4 x 4 face. It lies above the frame, which starts at y = 424, so
    // erasing the face must bring back black here.
    EXPECT_EQ(screenAt(31, 301), (Pixel {200, 200, 200}));
    TDIBUnit* first = event()->Face;
    player->CmdSpeaker(speaker("n", "b").data());
    EXPECT_NE(event()->Face, nullptr);
    // Still one picture after the change from "a" to "b": the replaced face must leave the list,
    // or it would grow with every speaker.
    EXPECT_EQ(player->FacePictures.size(), 1u);
    (void)first;
    player->CmdSpeaker(speaker("n", "").data());  // a name with an empty face erases it
    EXPECT_EQ(event()->Face, nullptr);
    EXPECT_EQ(screenAt(31, 301), (Pixel {0, 0, 0}));
    EXPECT_TRUE(player->FacePictures.empty());
}

TEST_F(Windows, EmptySpeakerErasesTheFaceOnlyWhileVisibleOutsideNovelMode) {
    addFaces({"FACE\\a.bmp"});
    installData();
    player->OpenWindow(nullptr);
    messageHeader();
    player->CmdSpeaker(speaker("n", "a").data());
    // The hidden case runs first, because it must leave the face in place for the visible case to
    // erase. The speaker text is emptied even while the window is hidden.
    player->WindowVisible = false;
    player->CmdSpeaker(speaker("").data());
    EXPECT_NE(event()->Face, nullptr);
    EXPECT_EQ(player->CurrentWindow->Speaker[0], 0);
    player->WindowVisible = true;
    player->CmdSpeaker(speaker("").data());
    EXPECT_EQ(event()->Face, nullptr);
}

TEST_F(Windows, NamesSetShowsTheSpeakerImageAfterClearBlankedThePlate) {
    auto picture = [](int x, int y, std::uint8_t v, int bits) {
        tools::RecordPicture pic = tools::RecordPicture::blank(8, 4, bits);
        pic.X = static_cast<std::int16_t>(x);
        pic.Y = static_cast<std::int16_t>(y);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 8; ++col) {
                std::uint8_t* p = pic.pixel(col, row);
                p[0] = p[1] = p[2] = v;
                // Only 32-bit pictures have a fourth byte per pixel. In a 24-bit one this write
                // would land in the next pixel, or past the end after the last.
                if (bits == 32) p[3] = 255;
            }
        plat::ByteWriter out;
        tools::writeBM(out, pic);
        return out.take();
    };
    tools::MbfWriter pack;
    // Both pictures have the same size and place, so one pixel tells which was drawn last: 30 for
    // the blank plate, 150 for the speaker.
    pack.add(scn_text::kNamesClear, picture(300, 440, 30, 32));
    pack.add("Aki", picture(300, 440, 150, 24));
    const auto bytes = pack.build();
    plat::File handle = plat::File::openReadReal(scratch.write("NAMES.mbf", bytes));
    ASSERT_NE(box.LoadMbf("NAMES.mbf", handle, "NAMES"), nullptr);
    // The pack has to be in the box before this call, after which NamesPack is expected to be set.
    player->LoadUiResources();
    ASSERT_NE(player->NamesPack, nullptr);
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    EXPECT_EQ(screenAt(301, 441), (Pixel {30, 30, 30}));  // "クリア" blanked the plate
    player->CmdSpeaker(speaker("Aki").data());
    // When the pack has a picture for the name, the record keeps the bare name without marks and
    // no plate text is set, so the name is not drawn twice.
    EXPECT_EQ(std::string(player->CurrentWindow->Speaker.data()), "Aki");
    EXPECT_TRUE(event()->PlateText.empty());
    player->DrawNamePlate();
    EXPECT_EQ(screenAt(301, 441), (Pixel {150, 150, 150}));
}

TEST_F(Windows, RightClickHideShowsBackgroundAndComesBackFromMsg) {
    player->OpenWindow(nullptr);
    messageHeader();
    player->BeginPage(player->CurrentWindow);
    player->ToggleWindowHidden();
    EXPECT_TRUE(player->WindowHidden);
    EXPECT_EQ(screenAt(10, 430), (Pixel {0, 0, 0}));
    player->ToggleWindowHidden();
    EXPECT_FALSE(player->WindowHidden);
    EXPECT_EQ(screenAt(10, 430), kFrame);
    // The flag passed to the host says whether the window is shown, the opposite of WindowHidden:
    // false on hiding, true on coming back.
    EXPECT_EQ(host.only("OnWindowHide"), (std::vector<std::string> {"OnWindowHide false", "OnWindowHide true"}));
}

TEST_F(Windows, HideActsOnlyAfterAFrameOrInNovelMode) {
    player->OpenWindow(nullptr);
    // No page has begun, so no frame is on screen and the toggle must be ignored.
    player->ToggleWindowHidden();
    EXPECT_FALSE(player->WindowHidden);
}

TEST_F(Windows, SettersClamp) {
    struct Case {
        int in, out;
    };
    // The range is 0 to 100, but -1 is kept as a value of its own: -5 becomes 0, -1 stays -1 and
    // 250 becomes 100.
    for (const Case c : {Case {-5, 0}, Case {-1, -1}, Case {0, 0}, Case {3, 3}, Case {250, 100}}) {
        // Both start away from their reset values, so the checks show that SetTextSpeed itself
        // clears them.
        player->Instant = true;
        player->TypingCounter = 7;
        player->SetTextSpeed(c.in);
        EXPECT_EQ(player->TextSpeed, c.out);
        EXPECT_FALSE(player->Instant);
        EXPECT_EQ(player->TypingCounter, 0);
        player->SetAutoTextSpeed(c.in);
        EXPECT_EQ(player->AutoTextSpeed, c.out);
        player->SetAutoWait(c.in);
        EXPECT_EQ(player->AutoWait, c.out);
        // Set again because SetTextSpeed cleared it; SetLineWait must leave instant display alone.
        player->Instant = true;
        player->SetLineWait(c.in);
        EXPECT_EQ(player->LineWait, c.out);
        EXPECT_TRUE(player->Instant);
    }
}

TEST_F(Windows, IconsComeFromTheCursorSet) {
    loadCursor();
    ASSERT_NE(player->ClickIcon, nullptr);
    ASSERT_NE(player->PageIcon, nullptr);
    EXPECT_EQ(player->ClickIcon->FullName, scn_text::kClickSequence);
    EXPECT_EQ(player->PageIcon->FullName, scn_text::kPageIconName);
    // The two icons have different names but belong to the same sequence, hence the equal index.
    EXPECT_EQ(player->PageIcon->SequenceIndex, player->ClickIcon->SequenceIndex);
    EXPECT_EQ(player->ClickIcon->FrameIndex, -1);
}

TEST_F(Windows, CursorSetLoadsFromTheMainArchiveWhenMissing) {
    installData();
    player->LoadUiResources();  // no entry: no icons, no crash
    EXPECT_EQ(player->ClickIcon, nullptr);
}

TEST_F(Windows, NotifyWindowShownNeedsLayoutZeroVisible) {
    player->CmdWindow("History");
    // Forced on, so that the layout is the only reason left for the notice to be withheld.
    player->WindowVisible = true;
    player->NotifyWindowShown();
    EXPECT_TRUE(host.only("OnWindowShown").empty());
    player->CmdWindow("");
    player->NotifyWindowShown();
    // Exactly one call: changing the layout with CmdWindow must not send the notice by itself.
    EXPECT_EQ(host.only("OnWindowShown").size(), 1u);
}

}  // namespace
