// Choice buttons of every form and look, hover, keyboard focus, selection,
// removal and clearing, the link-word underline and the script menus.
#include "tests/player/choices_fixture.h"

namespace {

using choicedata::Bgr;
using choicedata::kBlue;
using choicedata::kGreen;
using choicedata::kRed;
using playertest::ChoicesFixture;

// Sends script records and pointer positions to the player, then compares the button list, the
// saved records in PlayState, the pixels and the sounds. Choices adds two layouts, the second
// named like the first plus "F", so colour alone tells a focused text button from an unfocused
// one. Tests usually set the origin, add buttons, then hover, focus or select. Buttons die when
// the list is cleared, so positions needed afterwards are copied first. LinkWords and MenuHandlers
// reuse the same setup.
constexpr char kPanel[] = "\x91\x49\x91\xF0\x83\x70\x83\x6C\x83\x8B";  // 選択パネル
constexpr Bgr kPanelColour {0x60, 0x60, 0x60};
constexpr Bgr kFocusColour {0x90, 0x90, 0x90};
// The frame offset is added to the origin: with the origin at (100, 400) the first button's corner
// is at (110, 420).
constexpr int kFrameX = 10;
constexpr int kFrameY = 20;
// These are whole recorded calls, arguments included, so a different sound or number fails the
// comparison.
const std::string kFocusSound = "PlayStaticWav focus 50";
const std::string kClickSound = "PlayStaticWav click 50";

class Choices : public ChoicesFixture {
protected:
    void SetUp() override {
        ChoicesFixture::SetUp();
        choicedata::addChoiceLayout(box, kPanel, kFrameX, kFrameY, kPanelColour);
        choicedata::addChoiceLayout(box, std::string(kPanel) + "F", kFrameX, kFrameY, kFocusColour);
    }
    // Refers to an object held by pointer in the list, so the reference is good only until that
    // button is removed. An index past the end throws.
    tagSBUTTON& choice(std::size_t i) { return *player->Choices.at(i); }
    // Three text buttons one below the other at origin (100, 400), step 40.
    void threeTextButtons() {
        origin(100, 400, 0, 40);
        button(1, 2, "one", "L1", kPanel);
        button(3, 4, "two", "L2", kPanel);
        button(5, 6, "three", "L3", kPanel);
    }
};

// The records carry (1, 2), (3, 4) and (5, 6), yet the positions follow the origin: the tops are
// 420, 460 and 500. The saved records must hold these computed positions, not the ones sent.
TEST_F(Choices, TextButtonsArePlacedFromTheOriginWhateverTheirRecordsSay) {
    threeTextButtons();
    ASSERT_EQ(player->Choices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const tagSBUTTON& b = choice(static_cast<std::size_t>(i));
        EXPECT_EQ(b.X, kFrameX + 100);
        EXPECT_EQ(b.Y, kFrameY + 400 + 40 * i);
        EXPECT_EQ(b.Right - b.Left, 200);
        EXPECT_EQ(b.Bottom - b.Top, 30);
        const TScnChoiceRec& r = player->PlayState.ChoiceRecs[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.X, b.X);
        EXPECT_EQ(r.Y, b.Y);
        EXPECT_EQ(r.Bottom, b.Bottom);
        EXPECT_EQ(FieldText(r.Name), kPanel);
    }
    EXPECT_EQ(player->PlayState.ChoiceCount, 3);
    EXPECT_EQ(player->ChoiceCaptions, (std::vector<std::string> {"one", "two", "three"}));
    EXPECT_EQ(FieldText(player->PlayState.ChoiceRecs[1].Target), "L2");
    // Pixel (110, 460) is the top left corner of the second button.
    EXPECT_EQ(at(kFrameX + 100, kFrameY + 440), kPanelColour);
    // The step is added after each text button: 400 + 3 * 40 = 520.
    EXPECT_EQ(player->ChoiceOrigin[1], 520);
}

// One failing look of each form: a plain layout name, an M image pack, an A animation file and an
// O loaded object. Each still raises the saved count, while only the M and A forms report a
// missing entry.
TEST_F(Choices, AMissingLayoutCountsTheRecordButMakesNoButton) {
    button(0, 0, "x", "L", "nolayout");
    button(0, 0, "y", "L", "Mnopack");
    button(0, 0, "z", "L", "Anobal");
    button(0, 0, "w", "L", "Onotloaded");
    EXPECT_TRUE(player->Choices.empty());
    EXPECT_EQ(player->PlayState.ChoiceCount, 4);
    EXPECT_EQ(dialogs.messages.size(), 2u);  // the two archive entries
}

// A point on an edge is outside, so x must be greater than Left and less than Right, and y
// likewise between Top and Bottom.
TEST_F(Choices, HoverUsesStrictEdgesAndFocusesOnce) {
    threeTextButtons();
    const tagSBUTTON& b = choice(0);
    const int midY = (b.Top + b.Bottom) / 2;
    struct Case {
        int x, y;
        bool focused;
    };
    // The four misses come first and the two hits follow each other, so the focus is gained once
    // and a single focus sound must cover them all.
    for (const Case c : {Case {b.Left, midY, false}, Case {b.Right, midY, false}, Case {b.Left + 5, b.Top, false},
                         Case {b.Left + 5, b.Bottom, false}, Case {b.Left + 1, midY, true},
                         Case {b.Right - 1, b.Bottom - 1, true}}) {
        player->HoverTest(c.x, c.y);
        EXPECT_EQ(player->FocusedChoice == &b, c.focused) << c.x << "," << c.y;
    }
    player->HoverTest(b.Left + 2, midY);  // still the same button: no second sound
    EXPECT_EQ(staticSounds(), (std::vector<std::string> {kFocusSound}));
    EXPECT_EQ(at(b.X + 1, b.Y + 1), kFocusColour);
    player->HoverTest(b.Left, midY);
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_EQ(at(b.X + 1, b.Y + 1), kPanelColour);
}

TEST_F(Choices, HoverDoesNothingWhilePausedOrInTransitionsWaitsAndEffects) {
    threeTextButtons();
    const tagSBUTTON& b = choice(1);
    for (TScnState state : {psTransition, psAnimWait, psScreenEffect}) {
        player->State = state;
        player->HoverTest(b.Left + 1, b.Top + 1);
        EXPECT_EQ(player->FocusedChoice, nullptr) << state;
    }
    player->State = psMenuWait;
    player->Paused = true;
    player->HoverTest(b.Left + 1, b.Top + 1);
    EXPECT_EQ(player->FocusedChoice, nullptr);
}

// A non-zero result from OnChoiceFocus refuses the focus, and the refusal must also keep the focus
// sound from playing.
TEST_F(Choices, AHostThatRefusesTheFocusKeepsTheButtonUnfocused) {
    threeTextButtons();
    player->OnChoiceFocus = [](tagSBUTTON*) { return 1; };
    player->HoverTest(choice(0).Left + 1, choice(0).Top + 1);
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_TRUE(staticSounds().empty());
}

// With no focus, next takes the first button and previous takes the last. With three buttons,
// previous from index 0 gives 2 and next from 2 gives 0.
TEST_F(Choices, CursorKeysMoveTheFocusRoundTheList) {
    // An empty list has no entry to wrap to, so this call must return before it picks an index.
    player->FocusPrevChoice();  // an empty list: nothing
    threeTextButtons();
    player->FocusNextChoice();
    EXPECT_EQ(player->FocusedChoice, &choice(0));
    player->FocusPrevChoice();
    EXPECT_EQ(player->FocusedChoice, &choice(2));
    player->FocusNextChoice();
    EXPECT_EQ(player->FocusedChoice, &choice(0));
    player->UnfocusChoice();
    player->FocusPrevChoice();
    EXPECT_EQ(player->FocusedChoice, &choice(2));
}

TEST_F(Choices, ADotTargetPlaysTheClickAndSelectsNothing) {
    origin(0, 0, 0, 40);
    button(0, 0, "stay", ".none", kPanel);
    player->FocusNextChoice();
    sound.Calls.clear();
    player->State = psMenuWait;
    player->SelectFocusedChoice();
    EXPECT_EQ(staticSounds(), (std::vector<std::string> {kClickSound}));
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_EQ(player->Choices.size(), 1u);
    EXPECT_EQ(player->State, psMenuWait);
    player->SelectFocusedChoice();  // no focus: nothing, no sound
    EXPECT_EQ(staticSounds().size(), 1u);
}

TEST_F(Choices, SelectingAJumpTargetClearsAndErasesTheButtons) {
    threeTextButtons();
    const int x = choice(1).X + 1, y = choice(1).Y + 1;
    player->FocusNextChoice();
    player->State = psMenuWait;
    player->SelectFocusedChoice();
    EXPECT_TRUE(player->Choices.empty());
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);
    EXPECT_TRUE(player->ChoiceCaptions.empty());
    EXPECT_NE(player->State, psMenuWait);
    EXPECT_EQ(at(x, y), kBackdrop);
}

// A caption starting with '-' removes the button whose caption matches the rest. A match leaves
// the saved count at 2 although one button remains; a failed match sets the count to the list
// size, 1.
TEST_F(Choices, RemovingTheSecondOfTwoErasesItAndKeepsTheCount) {
    origin(0, 0, 0, 40);
    button(0, 0, "first", "L1", kPanel);
    button(0, 0, "second", "L2", kPanel);
    // Two steps put the focus on the second button, so its removal must also clear the focus
    // pointer.
    player->FocusNextChoice();
    player->FocusNextChoice();
    const int x = choice(1).X + 1, y = choice(1).Y + 1;
    button(0, 0, "-second", "", "");
    ASSERT_EQ(player->Choices.size(), 1u);
    EXPECT_EQ(choice(0).Caption, "first");
    EXPECT_EQ(player->FocusedChoice, nullptr);
    EXPECT_EQ(player->PlayState.ChoiceCount, 2);
    EXPECT_EQ(at(x, y), kBackdrop);

    button(0, 0, "-nobody", "", "");  // no match: the count follows the list
    EXPECT_EQ(player->Choices.size(), 1u);
    EXPECT_EQ(player->PlayState.ChoiceCount, 1);
}

TEST_F(Choices, AThreeByteRecordClearsEveryButton) {
    threeTextButtons();
    player->CmdButton(shortRecord('$'));
    EXPECT_TRUE(player->Choices.empty());
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);
    // Pixel (111, 421) is one pixel inside the corner of the first button.
    EXPECT_EQ(at(kFrameX + 101, kFrameY + 401), kBackdrop);
}

// The layout name carries the number the new button would have: two exist, so "SELECT3" is looked
// up. The origin returns to zero even when the layout is missing, but the step of 40 stays. Unlike
// a '$' record, a failed lookup is not counted.
TEST_F(Choices, TextChoiceLooksForTheNumberedLayoutAndResetsTheOrigin) {
    origin(50, 60, 0, 40);
    button(0, 0, "a", "L", kPanel);
    button(0, 0, "b", "L", kPanel);
    player->CmdSelect(record('?', tools::RecordPayload().cstr("c").cstr("L3")));
    EXPECT_EQ(player->ChoiceOrigin[0], 0);
    EXPECT_EQ(player->ChoiceOrigin[1], 0);
    EXPECT_EQ(player->ChoiceOrigin[3], 40);
    EXPECT_EQ(player->PlayState.ChoiceCount, 2);  // no "SELECT3": not counted
    EXPECT_EQ(player->Choices.size(), 2u);

    choicedata::addChoiceLayout(box, "SELECT3", 300, 200, kPanelColour);
    player->CmdSelect(record('?', tools::RecordPayload().cstr("c").cstr("L3")));
    ASSERT_EQ(player->Choices.size(), 3u);
    EXPECT_EQ(player->PlayState.ChoiceCount, 3);
    // With the origin at zero the button sits at the layout's own frame position.
    EXPECT_EQ(choice(2).X, 300);
    EXPECT_EQ(FieldText(player->PlayState.ChoiceRecs[2].Name), "SELECT3");
    // The caption list keeps its two entries, because this kind of choice adds no caption there.
    EXPECT_EQ(player->ChoiceCaptions.size(), 2u);
    EXPECT_EQ(at(301, 201), kPanelColour);
}

// The picture's own offset (5, 5) is added to the record's position: 100 + 5 = 105 on the left,
// and 105 + 30 = 135 on the right. Edges are strict here too, so x = 105 misses and x = 106 hits.
// The saved name drops the M prefix.
TEST_F(Choices, BitmapButtonShowsImageOneAndFocusesWithImageZero) {
    button(100, 200, "bmp", "L", "Mbtn.mbf");
    ASSERT_EQ(player->Choices.size(), 1u);
    const tagSBUTTON& b = choice(0);
    EXPECT_EQ(b.Kind, 4);
    EXPECT_EQ(b.Left, 105);
    EXPECT_EQ(b.Top, 205);
    EXPECT_EQ(b.Right, 135);
    EXPECT_EQ(b.Bottom, 225);
    EXPECT_EQ(player->PlayState.ChoiceRecs[0].Kind, 4);
    EXPECT_EQ(FieldText(player->PlayState.ChoiceRecs[0].Name), "btn.mbf");
    EXPECT_EQ(at(105, 205), kRed);
    player->HoverTest(105, 210);
    EXPECT_EQ(player->FocusedChoice, nullptr);
    player->HoverTest(106, 210);
    EXPECT_EQ(player->FocusedChoice, &b);
    EXPECT_EQ(at(106, 210), kBlue);
    player->HoverTest(0, 0);
    EXPECT_EQ(at(106, 210), kRed);
}

// Focusing only switches the sequence; the new cell appears at the next frame step. That is why
// each colour check on a live button follows stepFrames.
TEST_F(Choices, AnimationButtonRunsItsThreeSequences) {
    button(400, 300, "anim", "L", "Abtn.bal");
    ASSERT_EQ(player->Choices.size(), 1u);
    tagSBUTTON& b = choice(0);
    ASSERT_TRUE(b.Anim);
    EXPECT_NE(box.FindBal("btn.bal"), nullptr);
    EXPECT_EQ(at(400, 300), kBackdrop);  // drawn by the frame step
    stepFrames(1);
    EXPECT_EQ(at(400, 300), kRed);

    player->HoverTest(405, 305);
    EXPECT_EQ(player->FocusedChoice, &b);
    EXPECT_EQ(b.Anim->SequenceIndex, 1);
    stepFrames(1);
    EXPECT_EQ(at(400, 300), kBlue);

    player->SelectFocusedChoice();  // a jump target clears the buttons...
    EXPECT_TRUE(player->Choices.empty());
    EXPECT_EQ(at(400, 300), kBackdrop);  // ...and erases the animation from Bg
}

// The dot target keeps the button alive after the click, with sequence 2 running. While
// ClickedAnimButton points at it, the pointer cannot focus it again.
TEST_F(Choices, ASelectedAnimationButtonTakesNoFocusByPointerUntilCleared) {
    button(400, 300, "anim", ".stay", "Abtn.bal");
    tagSBUTTON& b = choice(0);
    stepFrames(1);
    player->HoverTest(405, 305);
    player->SelectFocusedChoice();
    EXPECT_EQ(player->ClickedAnimButton, &b);
    EXPECT_EQ(b.Anim->SequenceIndex, 2);
    stepFrames(1);
    // Moves away first, so the next call is a fresh entry and not a stay on the same button.
    player->HoverTest(0, 0);
    player->HoverTest(405, 305);
    EXPECT_EQ(player->FocusedChoice, nullptr);
    // Clearing destroys the button, so ClickedAnimButton must be reset or it would point at a dead
    // object.
    player->ClearChoices();
    EXPECT_EQ(player->ClickedAnimButton, nullptr);
}

// An object button draws group 0, red, and swaps to group 1, blue, on focus. Its 10-pixel cell at
// x = 50 covers 50 to 59, so 49 and 60 miss while 50 hits, unlike the strict edges of the other
// looks.
TEST_F(Choices, ObjectButtonHitsByItsCellRectanglesAndSwapsGroups) {
    button(50, 60, "obj", "L", "Oobj");
    ASSERT_EQ(player->Choices.size(), 1u);
    EXPECT_EQ(at(50, 60), kRed);
    player->HoverTest(49, 60);
    EXPECT_EQ(player->FocusedChoice, nullptr);
    player->HoverTest(50, 60);  // the cell's rectangle includes its edge
    EXPECT_EQ(player->FocusedChoice, &choice(0));
    EXPECT_EQ(at(50, 60), kBlue);
    player->HoverTest(60, 60);
    EXPECT_EQ(at(50, 60), kRed);
}

// The register receives the index of the part hit, not a button number. Group 2 has cells at x = 0
// and x = 20, each 10 wide, so x = 25 writes 1, x = 15 falls in the gap and x = 5 writes 0. The
// group does not change on focus, because both parts belong to it.
TEST_F(Choices, RegisterButtonWritesThePartUnderThePointerAndKeepsItsGroup) {
    registerButton(7, "obj.Two");
    ASSERT_EQ(player->Choices.size(), 1u);
    tagSBUTTON& b = choice(0);
    EXPECT_EQ(b.Group, 2);
    EXPECT_EQ(b.Right, -1);
    EXPECT_EQ(at(20, 0), kBlue);
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);  // no saved record

    player->HoverTest(25, 5);  // part 1
    EXPECT_EQ(player->FocusedChoice, &b);
    EXPECT_EQ(player->Registers[7], 1);
    player->HoverTest(15, 5);  // between the parts
    EXPECT_EQ(player->FocusedChoice, nullptr);
    player->HoverTest(5, 5);  // part 0 of the same group
    EXPECT_EQ(player->FocusedChoice, &b);
    EXPECT_EQ(player->Registers[7], 0);
    EXPECT_EQ(b.Group, 2);
}

// Register numbers -1 and 5000 still make buttons, but focusing them must write nothing. The
// missing file makes no button, so three records give two.
TEST_F(Choices, RegisterButtonsOutsideTheRegistersOrWithoutTheirFileChangeNothing) {
    registerButton(-1, "obj.G0");
    registerButton(5000, "obj.G0");
    registerButton(3, "nofile.G0");
    ASSERT_EQ(player->Choices.size(), 2u);
    // A full copy, so a stray write to any register is noticed.
    const auto before = player->Registers;
    player->FocusNextChoice();
    player->FocusNextChoice();
    EXPECT_EQ(player->Registers, before);
}

// The caption is 80 bytes of two-byte characters and is kept to 62, which is 31 whole characters;
// a 63rd byte would split the next one. The single-byte target has no such limit and keeps 127 of
// its 130 bytes. A refused record adds no button either.
TEST_F(Choices, ASixtyFifthRecordIsRefusedAndLongTextIsCutAtACharacterBoundary) {
    std::string caption;
    for (int i = 0; i < 40; ++i) caption += "\x82\xA0";  // あ
    for (int i = 0; i < TScnPlayState::kChoices; ++i) button(0, 0, caption, std::string(130, 't'), kPanel);
    EXPECT_EQ(player->PlayState.ChoiceCount, 64);
    button(0, 0, "more", "L", kPanel);
    EXPECT_EQ(player->PlayState.ChoiceCount, 64);
    EXPECT_EQ(player->Choices.size(), 64u);
    const TScnChoiceRec& r = player->PlayState.ChoiceRecs[63];
    EXPECT_EQ(FieldText(r.Caption), caption.substr(0, 62));
    EXPECT_EQ(FieldText(r.Target), std::string(127, 't'));
}

// Adds one link word covering x 50 to 90 and y 50 to 66, placed directly in the player's list
// without any text being drawn.
class LinkWords : public Choices {
protected:
    void SetUp() override {
        Choices::SetUp();
        auto w = std::make_unique<LINKWORDS>();
        w->Word = "word";
        w->Left = 50;
        w->Top = 50;
        w->Right = 90;
        w->Bottom = 66;
        player->Links.push_back(std::move(w));
    }
};

// The line is drawn on row 66 - 2 = 64 and includes both end columns, 50 and 90, although the
// hover test excludes the left edge. Rows 63 and 65 must stay untouched. Leaving puts the covered
// pixels back and releases the image that held them.
TEST_F(LinkWords, HoverUnderlinesInYellowAtBottomMinusTwoAndRestoresOnLeaving) {
    constexpr Bgr kYellow {0, 255, 255};
    player->HoverTest(50, 60);  // the left edge: not over the word
    EXPECT_EQ(player->HoveredLink, nullptr);
    player->HoverTest(51, 60);
    ASSERT_EQ(player->HoveredLink, player->Links[0].get());
    for (int x = 50; x <= 90; ++x) EXPECT_EQ(at(x, 64), kYellow) << x;
    EXPECT_EQ(at(49, 64), kBackdrop);
    EXPECT_EQ(at(91, 64), kBackdrop);
    EXPECT_EQ(at(60, 63), kBackdrop);
    EXPECT_EQ(at(60, 65), kBackdrop);
    player->HoverTest(200, 200);
    EXPECT_EQ(player->HoveredLink, nullptr);
    EXPECT_EQ(at(60, 64), kBackdrop);
    EXPECT_EQ(player->LinkUnderImage, nullptr);
}

// Point (55, 55) lies in both the button, which covers 48 to 57, and the word, and the button
// wins. The buttons are then cleared so that the hidden window alone keeps the word from being
// hovered.
TEST_F(LinkWords, AButtonUnderThePointerOrAHiddenWindowLeavesTheWordAlone) {
    button(48, 48, "obj", "L", "Oobj");  // a 10 x 10 cell over the word's left end
    player->HoverTest(55, 55);
    EXPECT_EQ(player->FocusedChoice, &choice(0));
    EXPECT_EQ(player->HoveredLink, nullptr);
    player->ClearChoices();
    player->WindowHidden = true;
    player->HoverTest(70, 55);
    EXPECT_EQ(player->HoveredLink, nullptr);
}

class MenuHandlers : public Choices {};

// The N_ and F_ pictures count as one item. A missing entry gives a null panel and one message.
TEST_F(MenuHandlers, LoadMenuBuildsAPanelOrReportsTheMissingEntry) {
    auto menu = player->LoadMenu("DATA\\menua.mbf");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->ItemCount(), 1);
    EXPECT_EQ(player->LoadMenu("Data\\none.mbf"), nullptr);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(MenuHandlers, SoundsAndHostTexts) {
    // Of these four kinds only two make a sound, the click first and then the focus.
    for (int kind : {0, 1, 2, 3}) player->MenuSound(kind);
    EXPECT_EQ(staticSounds(), (std::vector<std::string> {kClickSound, kFocusSound}));
    player->MenuFocus(0);
    player->MenuUnFocus(0);
    player->MenuA = player->LoadMenu("DATA\\menua.mbf");
    // The callback runs while the menu is being destroyed, so the reset below is what produces the
    // MenuClose text.
    player->MenuA->OnDestroy = [this](TMenuMan& m) { player->MenuClose(m); };
    player->MenuA.reset();
    EXPECT_EQ(host.only("OnCommand"),
              (std::vector<std::string> {"OnCommand MenuFocus", "OnCommand MenuUnFocus", "OnCommand MenuClose"}));
}

TEST_F(MenuHandlers, MenuBClickMakesTheScreenTheBackdrop) {
    player->MenuB = player->LoadMenu("DATA\\menua.mbf");
    box.Fill(nullptr, 0, 255, 0);
    player->MenuB->FocusName = "go";
    player->State = psMenuWait;
    player->MenuBClick(0);
    EXPECT_EQ(bgAt(10, 10), kGreen);
    EXPECT_NE(player->State, psMenuWait);
}

// Five records are saved, three text, one bitmap and one object. The register button has none, so
// it does not come back.
TEST_F(Choices, RebuildAfterALoadMakesTheSavedButtonsAgain) {
    threeTextButtons();
    button(100, 200, "bmp", "L", "Mbtn.mbf");
    button(50, 60, "obj", "L", "Oobj");
    registerButton(1, "obj.G0");
    player->DeleteChoices();
    player->ChoiceCaptions.clear();
    // Put back by hand, as a load would restore it; the records themselves are still in PlayState.
    player->PlayState.ChoiceCount = 5;
    // Wipes the old pictures, so the panel colour checked below can only come from the rebuild.
    paintBackdrop();

    player->RebuildChoices();
    ASSERT_EQ(player->Choices.size(), 5u);
    EXPECT_EQ(choice(2).Y, kFrameY + 480);
    EXPECT_EQ(choice(3).Left, 105);
    EXPECT_EQ(choice(4).Kind, 1);
    // Only the text buttons give captions, so three entries stand for five buttons.
    EXPECT_EQ(player->ChoiceCaptions, (std::vector<std::string> {"one", "two", "three"}));
    EXPECT_EQ(at(kFrameX + 101, kFrameY + 481), kPanelColour);
    EXPECT_EQ(player->PlayState.ChoiceCount, 5);
}

}  // namespace
