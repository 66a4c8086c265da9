// History: the ring, its line forms and the view.
#include "tests/player/text_fixture.h"

#include <cstring>

#include "graphics/tmenuman.h"

namespace {

using playertest::TextFixture;

// The tests fill the ring through AddHistoryLine and AddHistoryName, read it back by index from
// the oldest line, and open the view on it. A speaker line takes its voice from VoiceRec at the
// moment it is added, so setVoice has to come before AddHistoryName.
class History : public TextFixture {
protected:
    // While the replay-return slot is set nothing is recorded.
    void SetUp() override { player->OnReplayReturn = nullptr; }
    // The offset sits in bytes 16 to 19, and 0 there means no voice. Byte 0 is a mark that shows
    // the block was copied from its start, and the 50 in byte 12 comes back in the replay call.
    void setVoice(std::uint32_t offset) {
        player->VoiceRec.fill(0);
        player->VoiceRec[0] = 0xAB;
        std::memcpy(player->VoiceRec.data() + 16, &offset, 4);
        player->VoiceRec[12] = 50;
    }
};

TEST_F(History, RingKeepsTheLast256Lines) {
    // With 300 lines in 256 slots the first 44 are overwritten, so index 0 holds "45". HistoryPos
    // goes on counting past the ring size while HistoryCount stops at it.
    for (int i = 1; i <= 300; ++i) player->AddHistoryLine(std::to_string(i).c_str());
    EXPECT_EQ(player->HistoryPos, 300u);
    EXPECT_EQ(player->HistoryCount, 256u);
    EXPECT_STREQ(player->GetHistoryLine(0), "45");
    EXPECT_STREQ(player->GetHistoryLine(255), "300");
    // An index outside the ring is clamped to the newest or the oldest line. An empty ring has no
    // line to clamp to and gives null.
    EXPECT_STREQ(player->GetHistoryLine(999), "300");
    EXPECT_STREQ(player->GetHistoryLine(-3), "45");
    player->ClearHistory();
    EXPECT_EQ(player->GetHistoryLine(0), nullptr);
}

TEST_F(History, TextLinesAreCutTo63Bytes) {
    player->AddHistoryLine(std::string(100, 'x').c_str());
    EXPECT_EQ(std::strlen(player->GetHistoryLine(0)), 63u);
}

TEST_F(History, NothingIsRecordedDuringAReplay) {
    // It is the filled slot that blocks recording; the handler itself does nothing.
    player->OnReplayReturn = [](TScnPlay*) {};
    player->AddHistoryLine("a");
    player->AddHistoryName("b");
    EXPECT_EQ(player->HistoryCount, 0u);
}

TEST_F(History, SpeakerLinesAndTheirCuts) {
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "\x8A\xBF";  // 80 bytes
    struct Case {
        std::string name;
        bool voice;
        std::size_t nameBytes;
    };
    // A line has 64 bytes. Without a voice, 1 + 2 + 58 + 2 bytes and the terminator fill it. A
    // voice adds '#' and 20 bytes behind the terminator, so 37 are left for the name: 1 + 2 + 37 +
    // 2 + 1 + 1 + 20 = 64. Two-byte characters bring that down to 36.
    const Case cases[] = {
        {"Aki", false, 3},
        {"Aki", true, 3},
        {longName, false, 58},
        {longName, true, 36},  // 37 would split a character
        {std::string(50, 'a'), true, 37},
    };
    for (const Case& c : cases) {
        player->ClearHistory();
        setVoice(c.voice ? 1234 : 0);
        player->AddHistoryName(c.name.c_str());
        const char* line = player->GetHistoryLine(0);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line[0], '%');
        EXPECT_EQ(std::string(line + 1, 2), scn_text::kSpeakerOpen);
        const std::size_t len = std::strlen(line);
        EXPECT_EQ(len, 1 + 2 + c.nameBytes + 2) << c.name.size();
        EXPECT_EQ(std::string(line + len - 2, 2), scn_text::kSpeakerClose);
        if (c.voice) {
            ASSERT_LE(len + 2 + 20, 64u);
            // The voice stands behind the terminator, so code that reads the line as a string does
            // not see it.
            EXPECT_EQ(line[len + 1], '#');
            EXPECT_EQ(static_cast<std::uint8_t>(line[len + 2]), 0xAB);
            std::uint32_t offset = 0;
            std::memcpy(&offset, line + len + 2 + 16, 4);
            EXPECT_EQ(offset, 1234u);
        } else {
            EXPECT_EQ(line[len + 1], 0);
        }
    }
}

TEST_F(History, ViewNeedsItsLayout) {
    player->AddHistoryLine("a");
    // The lookup is case-sensitive, so the renamed layout is not found. A line was added first so
    // that an empty history cannot be the reason the view stays closed.
    box.FindLayout("History")->Name = "history";
    player->OpenHistory();
    EXPECT_FALSE(player->HistoryOpen);
    EXPECT_FALSE(player->Paused);
}

TEST_F(History, EmptyHistoryButtonRunsTheClosingSteps) {
    // With no lines recorded the toggle does not open the view, but the close event still fires
    // once.
    player->ToggleHistory();
    EXPECT_EQ(host.only("OnHistoryClose").size(), 1u);
    EXPECT_FALSE(player->HistoryOpen);
}

TEST_F(History, SpeakerWithVoiceGetsAFrameAroundItsLines) {
    player->LoadHistoryScrollBar("Data\\VscrBar.mbf");  // no archive: an empty panel
    setVoice(1234);
    player->AddHistoryName("Aki");
    for (int i = 0; i < 3; ++i) player->AddHistoryLine("\x8A\xBF");
    // The "/" becomes the empty line that separates the two speakers and closes the frame of the
    // first.
    player->AddHistoryLine("/");
    // Bo must be added without a voice, or he would get a second button.
    setVoice(0);
    player->AddHistoryName("Bo");
    player->AddHistoryLine("\x8A\xBF");
    player->OpenHistory();
    ASSERT_TRUE(player->HistoryOpen);
    EXPECT_TRUE(player->Paused);
    ASSERT_EQ(player->VoiceButtonCount, 1);
    const auto& b = player->VoiceButtons[0];
    tagTXTLAYOUT* l = box.FindLayout("History");
    // Lines of 25 pixels from y 30: name, three lines, an empty line; the frame
    // ends 8 pixels above the line after the empty one.
    EXPECT_EQ(b.State, 1);
    EXPECT_EQ(b.Left, 28);
    EXPECT_EQ(b.Right, 668);
    EXPECT_EQ(b.Top, 30 - l->Descent + 2);
    // Bo stands on the sixth row, whose top is 30 + 5 * 25 = 155; the frame ends above it by the
    // descent and 8 pixels.
    EXPECT_EQ(b.Bottom, 30 + 5 * 25 - l->Descent - 8);
    // The frame is drawn in blue.
    const texttest::Pixel blue {255, 0, 0};
    // Pixels are written blue, green, red, so {255, 0, 0} is blue and {255, 255, 0} is cyan.
    EXPECT_EQ(screenAt(300, b.Top), blue);
    // Hover frames it in cyan and replays its voice on a click.
    EXPECT_TRUE(player->HistoryHover(300, b.Top + 10));
    EXPECT_EQ(player->HoveredVoiceButton, 0);
    EXPECT_EQ(screenAt(300, b.Top), (texttest::Pixel {255, 255, 0}));
    player->VoicePackPath = "V.VPK";
    EXPECT_TRUE(player->ReplayHoveredHistoryVoice());
    // 1234 and 50 are the values setVoice stored, carried through the ring into the button.
    EXPECT_EQ(sound.Calls.back(), "PlayVoice V.VPK 1234 50 100");
    EXPECT_TRUE(player->HistoryHover(10, 10));  // framed again in blue
    EXPECT_EQ(player->HoveredVoiceButton, -1);
    EXPECT_FALSE(player->ReplayHoveredHistoryVoice());
    // Speaker lines in 9, text indented 25 pixels in 7.
    EXPECT_EQ(screenAt(20 + 12, 30 + 12), texttest::blendedOverBlack(9, 252));
    EXPECT_EQ(screenAt(20 + 25 + 12, 30 + 25 + 12), texttest::blendedOverBlack(7, 252));
    player->CloseHistory();
    EXPECT_FALSE(player->HistoryOpen);
    EXPECT_FALSE(player->Paused);
    EXPECT_EQ(host.only("OnHistoryClose").size(), 1u);
    EXPECT_TRUE(player->WindowVisible);
}

TEST_F(History, NoMoreThan32VoiceButtons) {
    // The view shows 40 rows, so all 40 speakers with a voice would fit and it is the button limit
    // that stops the count at 32.
    box.FindLayout("History")->Rows = 40;
    setVoice(77);
    for (int i = 0; i < 40; ++i) player->AddHistoryName("a");
    player->OpenHistory();
    EXPECT_EQ(player->VoiceButtonCount, 32);
}

TEST_F(History, WheelWithTheViewClosed) {
    player->Running = true;
    player->MouseWheelUp();  // nothing
    EXPECT_FALSE(player->HistoryOpen);
    player->Paused = true;
    player->MouseWheelDown();  // paused: no advance
    EXPECT_FALSE(player->HistoryOpen);
}

}  // namespace
