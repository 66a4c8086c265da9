// Choices, overlays and script menus driven through the frame tick with
// latched pointer moves and presses, keys and the recording host.
#include "tests/player/choices_fixture.h"
#include "tools/scriptasm.h"

namespace {

using choicedata::Bgr;
using choicedata::kBlue;
using choicedata::kRed;
using playertest::ChoicesFixture;

// The scripted choice test spells the same bytes as escapes in its script source. SetUp registers
// the layout under this name and the buttons refer to it, so both spellings have to stay
// identical.
constexpr char kPanel[] = "\x91\x49\x91\xF0\x83\x70\x83\x6C\x83\x8B";  // 選択パネル
constexpr Bgr kPanelColour {0x60, 0x60, 0x60};
constexpr int kKeyEnter = 13;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kPad2 = 98;

class ChoicesThroughTicks : public ChoicesFixture {
protected:
    void SetUp() override {
        ChoicesFixture::SetUp();
        choicedata::addChoiceLayout(box, kPanel, 0, 0, kPanelColour);
        player->Paused = false;
        player->State = psMenuWait;
    }
    void moveTo(int x, int y) {
        player->MouseMove({}, x, y);
        player->Tick(true);
    }
    void press(TMouseButton b, int x, int y) {
        player->MouseDown(b, {}, x, y);
        player->Tick(true);
    }
    tagSBUTTON& choice(std::size_t i) { return *player->Choices.at(i); }
    // Loads source as the scenario entry "main" and runs it to its first wait.
    void runScript(const std::string& source) {
        const tools::AssembledScript s = tools::assembleScript(source);
        ASSERT_TRUE(s.ok()) << s.errorLine << ": " << s.error;
        scenario.add("main", s.bytes);
        installScenario();
        player->LoadScenario("main");
        player->Tick(true);
    }
};

TEST_F(ChoicesThroughTicks, APointerMoveFocusesAndALeftPressSelects) {
    origin(100, 100, 0, 40);
    button(0, 0, "one", ".first", kPanel);
    button(0, 0, "two", ".second", kPanel);
    moveTo(100, 150);  // on the left edge of "two"
    EXPECT_EQ(player->FocusedChoice, nullptr);
    moveTo(101, 150);
    EXPECT_EQ(player->FocusedChoice, &choice(1));
    press(TMouseButton::Left, 101, 150);
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_EQ(player->Choices.size(), 2u);  // a '.' target leaves them
    EXPECT_EQ(player->State, psMenuWait);
}

TEST_F(ChoicesThroughTicks, CursorKeysAndEnterInTheMenuWait) {
    origin(100, 100, 0, 40);
    button(0, 0, "one", "L1", kPanel);
    button(0, 0, "two", "L2", kPanel);
    player->KeyDown(kKeyDown, {});
    EXPECT_EQ(player->FocusedChoice, &choice(0));
    player->KeyDown(kKeyUp, {});
    EXPECT_EQ(player->FocusedChoice, &choice(1));
    player->KeyDown(kPad2, {});
    EXPECT_EQ(player->FocusedChoice, &choice(0));
    player->KeyDown(kKeyEnter, {});
    EXPECT_TRUE(player->Choices.empty());
    EXPECT_EQ(player->State, psRun);  // the jump advanced the script
}

TEST_F(ChoicesThroughTicks, AnimationsStepInFrameTicksOnly) {
    player->State = psClickWait;
    player->Paused = true;  // nothing dispatches; the animations still step
    overlay('A', 0, "anm.loop");
    button(400, 300, "anim", "L", "Abtn.bal");
    player->Tick(false);
    EXPECT_EQ(at(0, 0), kBackdrop);
    EXPECT_EQ(at(400, 300), kBackdrop);
    player->Paused = false;
    player->State = psMenuWait;
    player->Tick(false);
    EXPECT_EQ(at(0, 0), kBackdrop);
    player->Tick(true);
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(400, 300), kRed);
    player->Tick(true);
    EXPECT_EQ(at(0, 0), kBlue);
}

TEST_F(ChoicesThroughTicks, TheAnimationWaitEndsWhenItsSequenceEnds) {
    player->State = psRun;
    overlay('A', 'w', "anm.run");
    ASSERT_EQ(player->State, psAnimWait);
    int ticks = 0;
    while (player->State == psAnimWait && ticks < 20) {
        player->Tick(true);
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);  // the end frame runs in the fifth step, the wait sees it in the next tick
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(bgAt(0, 0), kBlue);
}

TEST_F(ChoicesThroughTicks, AScriptedChoiceJumpsToItsLabel) {
    runScript("rec 0x24 hex:5B w:100 w:100 w:0 w:40\n"
              "rec 0x24 w:0 w:0 one L1 \"\\x91\\x49\\x91\\xF0\\x83\\x70\\x83\\x6C\\x83\\x8B\"\n"
              "rec 0x24 w:0 w:0 two L2 \"\\x91\\x49\\x91\\xF0\\x83\\x70\\x83\\x6C\\x83\\x8B\"\n"
              "sys 5\n"
              "label L1\nevent 1\nsys 5\n"
              "label L2\nevent 2\nsys 5\n");
    ASSERT_EQ(player->State, psMenuWait);
    ASSERT_EQ(player->Choices.size(), 2u);
    moveTo(101, 150);
    EXPECT_EQ(player->FocusedChoice, &choice(1));
    press(TMouseButton::Left, 101, 150);
    EXPECT_EQ(host.only("OnEvent"), (std::vector<std::string> {"OnEvent 2"}));
    EXPECT_TRUE(player->Choices.empty());
    // The label's menu wait has nothing left to pick; it waits all the same.
    EXPECT_EQ(player->State, psMenuWait);
    player->Tick(true);
    EXPECT_EQ(player->State, psMenuWait);
    EXPECT_EQ(staticSounds(), (std::vector<std::string> {"PlayStaticWav focus 50", "PlayStaticWav click 50"}));
}

TEST_F(ChoicesThroughTicks, ScriptMenuAOpensWithItsHandlersAndAClickJumpsToTheItemsLabel) {
    runScript("sys 20 menua.mbf\nsys 5\nlabel go\nevent 7\nsys 5\n");
    ASSERT_NE(player->MenuA, nullptr);
    ASSERT_EQ(player->State, psMenuWait);
    moveTo(610, 505);
    EXPECT_EQ(host.only("OnCommand"), (std::vector<std::string> {"OnCommand MenuFocus"}));
    EXPECT_EQ(staticSounds(), (std::vector<std::string> {"PlayStaticWav focus 50"}));
    press(TMouseButton::Left, 610, 505);
    EXPECT_EQ(host.only("OnEvent"), (std::vector<std::string> {"OnEvent 7"}));
    EXPECT_NE(player->MenuA, nullptr);  // the menu stays open
    EXPECT_EQ(player->State, psMenuWait);
    player->MenuA.reset();
    EXPECT_EQ(host.only("OnCommand").back(), "OnCommand MenuClose");
}

TEST_F(ChoicesThroughTicks, ScriptMenuBBindsOnlyItsClick) {
    runScript("sys 22 \"DATA\\\\menua.mbf\"\nsys 5\nlabel go\nevent 8\nsys 5\n");
    ASSERT_NE(player->MenuB, nullptr);
    moveTo(610, 505);
    press(TMouseButton::Left, 610, 505);
    // Moving onto the item and pressing it gives no command and no sound in this slot, yet the
    // press still reaches the label.
    EXPECT_TRUE(host.only("OnCommand").empty());
    EXPECT_TRUE(staticSounds().empty());
    EXPECT_EQ(host.only("OnEvent"), (std::vector<std::string> {"OnEvent 8"}));
}

}  // namespace
