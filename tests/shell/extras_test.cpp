// The extras screens over the sample game, opened directly as an entry to
// them would: the CG gallery and its viewer, the music room, the
// recollection, and the staff roll on a fake clock.
#include <algorithm>
#include <cstdio>

#include "graphics/arcload.h"
#include "player/scnplay.h"
#include "screens_fixture.h"
#include "shell/strings.h"

namespace shelltest {
namespace {

// Opens the extras screens on a form with the sample game and checks them through menu state,
// recorded sound calls and drawn pixels. A test first calls enter(), then marks pictures or scenes
// as seen, and only then opens a screen, since the items are enabled from those marks when the
// menu is built. The tabs and page buttons are worked by simulated clicks. The form's menus, page
// numbers and current track are the state that the steps of a test share.
class Extras : public ScreensFixture {
protected:
    // The title menu up, then the extras entered with the game's panels locked.
    void enter() {
        toTitleMenu();
        form->DestroyTitleMenu(false);
        form->ShellState = ssExtras;
        if (form->WinMenu) form->WinMenu->SetLocked(true);
        if (form->SysMenu) form->SysMenu->SetLocked(true);
    }

    // Turns the picture's name into its archive index, which MarkCgSeen needs beside the name, and
    // closes the archive before marking. A failed assertion returns from this helper only: the
    // calling test is marked as failed but runs on with the picture unseen.
    void seeCg(const char* name) {
        TArcLoad& images = *form->Player->ImageArchive;
        const int index = images.FindIndex(name);
        images.Close();
        ASSERT_GE(index, 0) << name;
        form->Player->MarkCgSeen(name, index);
    }

    void seeScene(const std::string& name) {
        const int index = form->Player->FindSceneIndex(name.c_str());
        ASSERT_GE(index, 0);
        form->Player->MarkSceneSeen(name.c_str(), index);
    }

    // Looks the menu up on each call, because a page flip or a change of screen replaces the
    // object; a reference kept across such a click could dangle.
    TMenuMan& menu() { return *form->ExtrasMenu; }
    TMenuMan& page() { return *form->ExtrasPageMenu; }
    bool enabled(TMenuMan& m, std::string_view item) { return m.IsEnabled(m.IndexOfItem(item)); }
    bool checked(TMenuMan& m, std::string_view item) { return m.IsChecked(m.IndexOfItem(item)); }
};

// ----- the CG gallery -------------------------------------------------------------

TEST_F(Extras, CgItemsAreEnabledByAnySeenPictureOfTheirs) {
    struct Case {
        std::vector<const char*> seen;
        bool ev001, ev012, ev020;
    };
    const Case cases[] = {
        {{}, false, false, false},
        {{"EV\\ev012_b"}, false, true, false},
        {{"EV\\ev012"}, false, true, false},
        {{"EV\\ev001", "EV\\ev012_a"}, true, true, false},
    };
    enter();
    for (const Case& c : cases) {
        // The cases share one form, so the marks of the case before are wiped first. OpenCgMode
        // then runs again over an open gallery and has to work out the enabled items anew.
        form->Player->CgSeen.fill(0);
        for (const char* name : c.seen) seeCg(name);
        form->OpenCgMode();
        ASSERT_TRUE(form->ExtrasMenu);
        ASSERT_TRUE(form->ExtrasPageMenu);
        EXPECT_EQ(form->ExtrasMode, 1);
        EXPECT_TRUE(checked(menu(), "CG"));
        EXPECT_TRUE(checked(menu(), "P1"));
        EXPECT_EQ(enabled(page(), "ev001"), c.ev001);
        EXPECT_EQ(enabled(page(), "ev012,ab"), c.ev012);
        // No case marks ev020, so this item shows that marking other pictures does not enable it.
        EXPECT_EQ(enabled(page(), "ev020"), c.ev020);
    }
}

TEST_F(Extras, AnUnseenCgHasTheCoverDrawnOverItsPlace) {
    enter();
    form->OpenCgMode();
    const TDIBUnit* cover = menu().GetPartImage(0);
    ASSERT_NE(cover, nullptr);
    const TDIBUnit* place = page().GetPackImage(page().IndexOfItem("ev020"));
    ASSERT_NE(place, nullptr);
    TDIBUnit* background = page().GetBackground();
    ASSERT_NE(background, nullptr);
    // The cover's picture lies at the item's place in the background, which starts at y 144.
    for (int y : {0, 60, 119}) {
        // The item's Y counts from the top of the screen and the background begins at 144, so
        // cover row y lies in background row Y - 144 + y. Both pictures hold 3 bytes a pixel,
        // hence the X offset times 3. Rows 0, 60 and 119 are sampled, which needs a cover of at
        // least 120 rows.
        const std::uint8_t* got = background->ScanLine(place->Y - 144 + y) + place->X * 3;
        const std::uint8_t* want = cover->ScanLine(y);
        EXPECT_TRUE(std::equal(want, want + cover->Width * 3, got)) << y;
    }
}

TEST_F(Extras, TheViewerStepsThroughTheVariantsAndReturnsToTheGallery) {
    enter();
    seeCg("EV\\ev012_b");
    form->OpenCgMode();
    clickItem(page(), "ev012,ab");
    EXPECT_EQ(form->ShellState, ssCgView);
    EXPECT_TRUE(menu().Locked);
    EXPECT_TRUE(page().Locked);
    // Only ev012_b was seen, yet the viewer lists the item's whole set, the plain picture first
    // and then the variants a and b. The list holds bare names; the planes below carry them with
    // the EV folder in front.
    EXPECT_EQ(form->CgViewList, (std::vector<std::string> {"ev012", "ev012_a", "ev012_b"}));
    for (const char* shown : {"EV\\ev012", "EV\\ev012_a", "EV\\ev012_b"}) {
        ASSERT_NE(form->Player->Planes[0], nullptr);
        EXPECT_EQ(form->Player->Planes[0]->SourceName, shown);
        // The picture covers the screen.
        EXPECT_TRUE(std::equal(form->Player->Planes[0]->PixelBytes().begin(),
                               form->Player->Planes[0]->PixelBytes().begin() + 2400,
                               form->Box->BackBuffer->PixelBytes().begin()));
        // Each press moves one picture on. The third comes while ev012_b, the last, is shown, and
        // so closes the viewer and unlocks both menus.
        press(5, 5);
    }
    EXPECT_EQ(form->ShellState, ssExtras);
    EXPECT_FALSE(menu().Locked);
    EXPECT_FALSE(page().Locked);
}

TEST_F(Extras, PageButtonsBuildAnotherPageOnly) {
    enter();
    form->OpenCgMode();
    clickItem(menu(), "P3");
    EXPECT_EQ(form->CgPage, 3);
    // Kept as an address to compare and never dereferenced, since the click on P4 replaces this
    // menu.
    const TMenuMan* third = form->ExtrasPageMenu.get();
    clickItem(menu(), "P3");
    EXPECT_EQ(form->ExtrasPageMenu.get(), third) << "the page shown is not built again";
    clickItem(menu(), "P4");
    EXPECT_EQ(form->CgPage, 4);
    EXPECT_NE(form->ExtrasPageMenu.get(), third);
    EXPECT_TRUE(checked(menu(), "P4"));
    EXPECT_FALSE(checked(menu(), "P3"));
    // The page is kept between visits.
    form->OpenMusicRoom();
    // The music room has no page menu, so the gallery's is destroyed here while CgPage keeps its
    // 4; the next OpenCgMode builds page 4 from that number.
    EXPECT_FALSE(form->ExtrasPageMenu);
    form->OpenCgMode();
    EXPECT_EQ(form->CgPage, 4);
    EXPECT_TRUE(checked(menu(), "P4"));
}

TEST_F(Extras, TitleTabAndRightClickLeaveForTheTitle) {
    // The second pass enters from the title that the first pass returned to, on the same form, so
    // it also checks that the extras can be entered again after being left.
    for (bool byTab : {true, false}) {
        enter();
        form->OpenCgMode();
        if (byTab) {
            clickItem(menu(), shell_text::kTabTitle);
        } else {
            rightClick();
        }
        EXPECT_EQ(form->ShellState, ssTitle);
        EXPECT_EQ(form->SubState, 2) << "no opening movie";
        EXPECT_FALSE(form->ExtrasMenu);
        EXPECT_FALSE(form->ExtrasPageMenu);
    }
}

// ----- the music room -----------------------------------------------------------------

TEST_F(Extras, MusicRoomPlaysChecksStopsAndARightClickForgetsTheTrack) {
    enter();
    form->OpenCgMode();
    // Emptied after the gallery is open, so the counts below begin with the click on BGM. They add
    // up through the test: one StopWSM for opening the room, a second for STOP on a playing track.
    sound.Calls.clear();
    clickItem(menu(), "BGM");
    EXPECT_EQ(form->ExtrasMode, 2);
    // The track is -1 on opening, the item's number while one is chosen (m05 gives 5), and 0 after
    // a right click.
    EXPECT_EQ(form->MusicRoomTrack, -1);
    EXPECT_EQ(soundCount("StopWSM"), 1);
    EXPECT_EQ(soundCount("SetWSMEnabled 1"), 1);
    EXPECT_TRUE(checked(menu(), "BGM"));

    clickItem(menu(), "m05");
    EXPECT_EQ(form->MusicRoomTrack, 5);
    EXPECT_EQ(soundCount("PlayWSM 5"), 1);
    // The format gives m01 to m13, and i == 5 demands that exactly one of the thirteen is marked.
    for (int i = 1; i <= 13; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "m%02d", i);
        EXPECT_EQ(checked(menu(), name), i == 5) << name;
    }
    // Again: the library keeps its current track, the mark stays.
    clickItem(menu(), "m05");
    EXPECT_TRUE(checked(menu(), "m05"));

    clickItem(menu(), "STOP");
    EXPECT_EQ(soundCount("StopWSM"), 2);
    EXPECT_FALSE(checked(menu(), "m05")) << "STOP clears the playing track's mark";

    // A right click forgets the track without a StopWSM call. STOP then finds no track to act on,
    // which is why the count stays at 2.
    clickItem(menu(), "m02");
    rightClick();
    EXPECT_EQ(form->ExtrasMode, 2) << "the music room stays open";
    EXPECT_EQ(form->MusicRoomTrack, 0);
    clickItem(menu(), "STOP");
    EXPECT_EQ(soundCount("StopWSM"), 2) << "nothing to stop";
}

// ----- the recollection ---------------------------------------------------------------------

TEST_F(Extras, RecollectionItemsFollowTheirSeenScenesAndPagesFlip) {
    enter();
    // A scene's seen name is a prefix and the item's digit. The first prefix belongs to page 1 and
    // the second to page 2, so item 3 stays disabled on page 1 although a scene numbered 3 has
    // been seen.
    seeScene(std::string(shell_text::kSceneSeenA) + "1");
    seeScene(std::string(shell_text::kSceneSeenB) + "3");
    form->OpenRecollection();
    ASSERT_TRUE(form->ExtrasMenu);
    EXPECT_EQ(form->ExtrasMode, 3);
    EXPECT_TRUE(checked(menu(), shell_text::kTabRecollection));
    EXPECT_TRUE(enabled(menu(), "1"));
    EXPECT_FALSE(enabled(menu(), "2"));
    EXPECT_FALSE(enabled(menu(), "3"));
    const TMenuMan* first = form->ExtrasMenu.get();
    clickItem(menu(), "PREV");
    // PREV on page 1 does not go below 1, but it does build the menu again, unlike a gallery
    // button for the page already shown.
    EXPECT_EQ(form->RecollectionPage, 1);
    EXPECT_NE(form->ExtrasMenu.get(), first) << "page 1 is built again";
    clickItem(menu(), "NEXT");
    EXPECT_EQ(form->RecollectionPage, 2);
    EXPECT_FALSE(enabled(menu(), "1"));
    EXPECT_TRUE(enabled(menu(), "3"));
}

TEST_F(Extras, ASceneStartsItsEntryPlaysAsAGameAndReturnsToItsPage) {
    enter();
    seeScene(std::string(shell_text::kSceneSeenB) + "3");
    form->RecollectionPage = 2;
    form->OpenRecollection();
    sound.Calls.clear();
    clickItem(menu(), "3");
    EXPECT_EQ(form->ShellState, ssRecollection);
    EXPECT_EQ(form->Player->EntryName, std::string(shell_text::kSceneEntryB) + "3");
    EXPECT_FALSE(form->WinMenu->Locked);
    EXPECT_FALSE(form->SysMenu->Locked);
    EXPECT_EQ(soundCount("SetWSMEnabled 1"), 1);
    // The scene: its line, a click, its end.
    for (int i = 0; i < 400 && form->ShellState == ssRecollection; ++i) {
        frame();
        if (i % 20 == 19) press(100, 300);
    }
    EXPECT_EQ(form->ShellState, ssExtras);
    EXPECT_EQ(form->ExtrasMode, 3);
    EXPECT_EQ(form->RecollectionPage, 2);
    EXPECT_TRUE(form->WinMenu->Locked);
    EXPECT_TRUE(form->SysMenu->Locked);
    EXPECT_EQ(form->EndMeaning, TEndMeaning::Nothing);
}

// ----- a missing pack -------------------------------------------------------------------------

struct MissingPack {
    const char* entry;  // renamed away in the main archive
    int screen;         // the screen it belongs to (1 CG gallery, 2 music room)
    const char* label;  // the test's name
};

class ExtrasWithoutAPack : public Extras, public ::testing::WithParamInterface<MissingPack> {
protected:
    // Replaces the inherited set-up, since the archive must be written without the pack before the
    // form is made. The check between the two is needed because a fatal assertion inside the
    // writing helper returns from that helper only.
    void SetUp() override {
        writeSampleGameWithout(scratch.path(), GetParam().entry);
        if (HasFatalFailure()) return;
        makeForm();
    }
};

TEST_P(ExtrasWithoutAPack, TheScreenDoesNotOpenAndTheOneShownGoesOn) {
    enter();
    // The recollection is opened first so that there is a working screen to lose; its menu's
    // address shows later whether it was replaced.
    form->OpenRecollection();
    ASSERT_TRUE(form->ExtrasMenu);
    const TMenuMan* shown = form->ExtrasMenu.get();
    sound.Calls.clear();
    // The gallery needs two packs, and each is missing in one run. Even with only the page's pack
    // gone, the recollection must keep its menu, so the old screen may be given up only once both
    // have loaded.
    if (GetParam().screen == 1) {
        form->OpenCgMode();
        EXPECT_FALSE(form->ExtrasPageMenu);
    } else {
        form->OpenMusicRoom();
        EXPECT_EQ(soundCount("StopWSM"), 0) << "the music goes on";
    }
    EXPECT_EQ(form->ExtrasMode, 3);
    EXPECT_EQ(form->ExtrasMenu.get(), shown);
    EXPECT_EQ(form->ShellState, ssExtras);
    // Its tabs still work.
    clickItem(menu(), "NEXT");
    EXPECT_EQ(form->RecollectionPage, 2);
}

// Google Test allows only ASCII letters, digits and underscores in the names of parameterized
// tests, so the label is used in place of the pack's name with its dot and other bytes.
INSTANTIATE_TEST_SUITE_P(Packs, ExtrasWithoutAPack,
                         ::testing::Values(MissingPack {"CGmode.mbf", 1, "CgMode"}, MissingPack {"CG_P1.mbf", 1, "CgPage1"},
                                           MissingPack {"\x89\xB9\x8A\x79\x8A\xD3\x8F\xDC.mbf", 2,
                                                        "MusicRoom"}),  // 音楽鑑賞.mbf
                         [](const ::testing::TestParamInfo<MissingPack>& info) { return std::string(info.param.label); });  // 音楽鑑賞.mbf

// ----- the staff roll ------------------------------------------------------------------------------

class StaffRoll : public Extras {
protected:
    // A credits picture: row r is blank when r is a multiple of 3, else its
    // pixels take palette index r % 256 (blue r, green 255 - r, red 7).
    void rollOf(int rows) {
        auto image = std::make_unique<TDIBUnit>();
        image->Create(320, rows, 8);
        for (int i = 0; i < 256; ++i) {
            image->Palette()[i * 4] = static_cast<std::uint8_t>(i);
            image->Palette()[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
            image->Palette()[i * 4 + 2] = 7;
        }
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* row = image->ScanLine(r);
            // The first pixel alone marks a row as blank. The fill below gives blank rows a colour
            // too: row 3 is full of index 3 but must come out black, so a roll that ignored the
            // mark would be caught.
            row[0] = r % 3 == 0 ? 0 : 1;
            std::fill(row + 1, row + 320, static_cast<std::uint8_t>(r % 256));
        }
        form->StaffRollImage = std::move(image);
        form->ShellState = ssStaffRoll;
        // The roll starts from this state: its first step moves on to 2 and takes that frame's
        // time as the start. The image has to be in place before that step.
        form->SubState = 1;
    }

    void stepAt(std::uint32_t ms) {
        // Times in the tests are relative to a start at 5000, which holds only if a test's first
        // step is stepAt(0). The offset keeps a roll that counts from zero from passing.
        form->FrameTime = 5000 + ms;
        form->StaffRollStep();
    }

    // The screen row y shows picture row r.
    void expectRow(int y, int r) {
        const std::uint8_t* px = form->Box->BackBuffer->ScanLine(y);
        // Row 85 is expected as blue 85, green 170, red 7; row 480 is a multiple of 3 and so
        // black.
        const std::uint8_t want[3] = {static_cast<std::uint8_t>(r % 3 == 0 ? 0 : r % 256),
                                      static_cast<std::uint8_t>(r % 3 == 0 ? 0 : 255 - r % 256),
                                      static_cast<std::uint8_t>(r % 3 == 0 ? 0 : 7)};
        // Columns 320 and 638 are the ends of a strip 319 wide, the picture's 320 columns less the
        // marking pixel. Row 85 has index 1 in that pixel and 85 elsewhere, so drawing the mark at
        // column 320 would fail here.
        EXPECT_TRUE(std::equal(want, want + 3, px + 320 * 3)) << y;
        EXPECT_TRUE(std::equal(want, want + 3, px + 638 * 3)) << y;
    }
};

TEST_F(StaffRoll, RowsScrollOneASecondOver85SecondsAndTheRollEnds) {
    toTitleMenu();
    // 565 rows on a screen of 480 leave 85 to travel, and at one row a second the roll ends at
    // 85000 ms. Part seconds are dropped, so 42500 ms gives row 42.
    rollOf(565);
    form->Box->BackBuffer->ResetDirty();
    stepAt(0);
    EXPECT_EQ(form->SubState, 2);
    EXPECT_TRUE(form->Box->ScreenClipOn);
    // The clip stops at column 320, exactly where the roll's own strip begins, so the two do not
    // overlap.
    EXPECT_EQ(form->Box->ScreenClip.Right, 320);
    EXPECT_EQ(form->Box->ScreenClip.Bottom, 480);
    stepAt(999);
    EXPECT_EQ(form->StaffRollOffset, 0);
    EXPECT_TRUE(form->Box->BackBuffer->DirtyEmpty()) << "nothing drawn before the first row";
    stepAt(1000);
    EXPECT_EQ(form->StaffRollOffset, 1);
    EXPECT_FALSE(form->Box->BackBuffer->DirtyEmpty());
    expectRow(0, 1);
    expectRow(2, 3);
    expectRow(479, 480);
    stepAt(42500);
    EXPECT_EQ(form->StaffRollOffset, 42);
    stepAt(84999);
    EXPECT_EQ(form->SubState, 2);
    stepAt(85000);
    EXPECT_EQ(form->SubState, 0);
    EXPECT_EQ(form->StaffRollOffset, 85);
    EXPECT_FALSE(form->Box->ScreenClipOn);
    expectRow(0, 85);
    // 479 + 85 = 564, the picture's last row: the roll ends as soon as its bottom edge has come
    // into view.
    expectRow(479, 564);
}

TEST_F(StaffRoll, ExactlyTheRollsHeightNeverMovesNorEnds) {
    toTitleMenu();
    // 480 - 480 leaves no rows to travel, so no time, however long, changes the offset.
    rollOf(480);
    form->Box->BackBuffer->ResetDirty();
    for (std::uint32_t ms : {0u, 1000u, 85000u, 200000u, 4000000u}) stepAt(ms);
    EXPECT_EQ(form->SubState, 2);
    EXPECT_EQ(form->StaffRollOffset, 0);
    EXPECT_TRUE(form->Box->BackBuffer->DirtyEmpty());
    EXPECT_TRUE(form->Box->ScreenClipOn);
}

TEST_F(StaffRoll, ARightClickSkipsOnlyWhenTheSettingAllowsIt) {
    toTitleMenu();
    rollOf(565);
    // The roll must have started before the click, so that both clicks meet it in state 2.
    stepAt(0);
    form->System.StaffRollSkippable = 0;
    rightClick();
    EXPECT_EQ(form->SubState, 2);
    form->System.StaffRollSkippable = 1;
    rightClick();
    // The click only sets 99; the next step does the ending. That step comes at 100 ms, far short
    // of 85000, so the skip alone accounts for the 0.
    EXPECT_EQ(form->SubState, 99);
    stepAt(100);
    EXPECT_EQ(form->SubState, 0);
}

TEST_F(StaffRoll, TheFrameStepRunsItOnTheFramesClock) {
    toTitleMenu();
    rollOf(565);
    frame();
    EXPECT_EQ(form->SubState, 2);
    EXPECT_TRUE(form->Box->ScreenClipOn);
    // Going to the title switches the clip off again.
    form->GoToTitle(false);
    EXPECT_FALSE(form->Box->ScreenClipOn);
}

}  // namespace
}  // namespace shelltest
