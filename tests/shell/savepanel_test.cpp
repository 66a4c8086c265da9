// The save/load screen over the sample game and a Saves folder in the
// scratch directory: which page and slot it opens on, what a slot shows, the
// keys, saving, loading, closing, and a missing pack.
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "graphics/txtlayout.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "player/saveformat.h"
#include "player/scnplay.h"
#include "screens_fixture.h"
#include "shell/savepanel.h"
#include "shell/strings.h"
#include "tools/samplegame_text.h"

namespace shelltest {
namespace {

// A local time as seconds since the epoch.
std::time_t localTime(int year, int month, int day, int hour, int minute) {
    std::tm t {};
    // std::tm counts years from 1900 and months from 0, so May 2004 is stored as 104 and 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime work out whether summer time applies. The hour given is then
    // the hour a local clock shows, which is what the slot text is compared with.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Takes a real path, not one in the game's backslash form. A file that can't be opened gives an
// empty vector, which the callers' ASSERT on the parsed result turns into a failure.
std::vector<std::uint8_t> fileBytes(const std::string& realPath) {
    std::ifstream in(realPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests put save files into the folder with a chosen modification time, open the screen through
// the form and read the panel's public state. Slots count from 0 and files from 1: file n is on
// page (n - 1) / 4 in slot (n - 1) % 4.
class SaveScreen : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        ASSERT_EQ(::mkdir(scratch.file("Saves").c_str(), 0755), 0);
    }

    std::string slotFile(int n) { return scratch.file("Saves/Tovan" + std::to_string(n) + ".Sav"); }

    // Builds a save in memory with the given title and preview records. Each record is a length
    // byte that counts the whole record, one more byte, the text and a closing byte, so "abc"
    // takes 6 bytes and the next record starts at offset 6.
    static TScnSaveImage image(const char* title, const std::vector<std::string>& previews = {}) {
        TScnSaveImage img;
        std::strncpy(img.Header.Title.data(), title, img.Header.Title.size() - 1);
        std::size_t at = 0;
        for (const std::string& p : previews) {
            img.Header.Preview[at] = static_cast<std::uint8_t>(p.size() + 3);
            img.Header.Preview[at + 1] = 9;
            std::memcpy(&img.Header.Preview[at + 2], p.data(), p.size());
            at += p.size() + 3;
        }
        img.Header.PreviewCount = static_cast<std::uint8_t>(previews.size());
        // The low byte of i * 7 runs 0, 7, up to 252 and then on from 3, so a shifted or missing
        // thumbnail gives different pixels. It doesn't depend on the title, so any image() has the
        // same thumbnail.
        for (std::size_t i = 0; i < img.Thumbnail.size(); ++i) img.Thumbnail[i] = static_cast<std::uint8_t>(i * 7);
        return img;
    }

    void writeBytes(int n, const std::vector<std::uint8_t>& bytes, std::time_t when) {
        plat::File f = plat::File::createReal(slotFile(n));
        ASSERT_TRUE(f.write(bytes));
        f.close();
        // Set after the file is closed, because writing stamps it with the current time. The tests
        // choose the newest save and the date in a slot through this modification time.
        const timeval times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimes(slotFile(n).c_str(), times), 0);
    }

    void writeSave(int n, std::time_t when, const char* title = "chapter") {
        writeBytes(n, scnsave::Write(image(title)), when);
    }

    // The panel object outlives the screen, but its MainMenu and PageMenu are null while the
    // screen is closed. Check IsOpen() before using them.
    TSavePanel& panel() { return *form->SavePanel; }

    // Into the game, then the screen opened as the system menu's item opens it.
    void openOverGame(bool saveMode) {
        toGame();
        form->OpenSavePanel(saveMode);
        ASSERT_EQ(form->ShellState, ssSavePanel);
        ASSERT_TRUE(panel().IsOpen());
    }

    // The form takes the key code by reference and sets it to 0 when it has used the key, so true
    // means the key was taken.
    bool key(int code) {
        int k = code;
        form->FormKeyDown(k, {});
        return k == 0;
    }

    bool execEnabled() { return panel().MainMenu->IsEnabled(panel().MainMenu->IndexOfItem("EXEC")); }
};

// ----- where it opens -----------------------------------------------------------

struct OpeningCase {
    const char* what;
    std::vector<std::pair<int, int>> files;  // file number, minutes after 10:00
    // Numbers of files written with a changed magic and dated 11:00, later than any date in files.
    std::vector<int> wrongMagic;
    int page;
    // The slot within the page, or -1 when none is selected.
    int selected;
};

TEST_F(SaveScreen, OpensOnThePageAndSlotOfTheNewestOfTheFirstNineteen) {
    // File 6 gives page 5 / 4 = 1 and slot 5 % 4 = 1; file 19 gives page 4 and slot 2. Files from
    // 20 on never decide the page, so with only 20 and 33 present the screen opens on page 0 with
    // nothing selected.
    const OpeningCase cases[] = {
        {"3 older, 6 newer", {{3, 0}, {6, 5}}, {}, 1, 1},
        {"only files 20 and up", {{20, 0}, {33, 9}}, {}, 0, -1},
        {"none", {}, {}, 0, -1},
        {"equal dates: the lowest number", {{9, 4}, {2, 4}}, {}, 0, 1},
        {"a newer file of another magic does not count", {{3, 0}}, {7}, 0, 2},
        {"19 counts, 20 does not", {{19, 0}, {20, 9}}, {}, 4, 2},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the rows before have left; for files that aren't there the call just fails,
        // which is fine.
        for (int n = 1; n <= 40; ++n) std::remove(slotFile(n).c_str());
        for (const auto& [n, minutes] : c.files) writeSave(n, localTime(2004, 5, 1, 10, minutes));
        for (int n : c.wrongMagic) {
            std::vector<std::uint8_t> bytes = scnsave::Write(image("x"));
            // Changes one byte of the magic in an otherwise valid save, so nothing but the magic
            // can keep this newer file from being chosen.
            bytes[3] = '1';
            writeBytes(n, bytes, localTime(2004, 5, 1, 11, 0));
        }
        form->OpenSavePanel(false);
        ASSERT_TRUE(panel().IsOpen());
        EXPECT_EQ(panel().Page, c.page);
        EXPECT_EQ(panel().Selected, c.selected);
        EXPECT_TRUE(panel().MainMenu->Item(c.page)->Selected) << "the page button";
        for (int s = 0; s < 4; ++s) EXPECT_EQ(panel().PageMenu->IsChecked(s), s == c.selected) << s;
        // Closes the screen so that the next row opens it anew and the choice of page and slot is
        // made again.
        key(plat::vk::Escape);
        EXPECT_FALSE(panel().IsOpen());
    }
}

// ----- what a slot shows ---------------------------------------------------------------

// What the canvases of a slot should hold, drawn on a fresh copy of the page's pack.
std::vector<std::uint8_t> expectedCanvas(TMainForm& form, int page, int slot, const std::vector<std::string>& lines,
                                         const TDIBUnit* thumb) {
    // A freshly loaded pack has untouched slot pictures to draw on. Pages count from 0 here, while
    // the pack names count from 1.
    std::unique_ptr<TMenuMan> fresh =
        form.Player->LoadMenu((std::string("Data\\") + shell_text::kSavePageStem + std::to_string(page + 1) + ".mbf").c_str());
    TDIBUnit* canvas = fresh->GetNormalImage(slot);
    if (thumb != nullptr) form.Box->Blt(canvas, const_cast<TDIBUnit*>(thumb), 59, 10);
    // lines: the two title lines (colour 6), then the previews (colour 15).
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first two lines go to rows 0 and 1 of one layout, and later lines start again at row
        // 0 of the other: lines[3] is drawn in row 1 of FileM. An empty slot passes a single line,
        // which lands in the title row.
        tagTXTLAYOUT* layout = form.Box->FindLayout(i < 2 ? "FileT" : "FileM");
        form.Box->BeginText(layout, i < 2 ? static_cast<int>(i) : static_cast<int>(i - 2), lines[i].c_str());
        layout->ColorIndex = i < 2 ? 6 : 15;
        form.Box->DrawLayoutText(canvas, layout);
    }
    // The canvas belongs to the menu in fresh, which is destroyed on return, so the pixels have to
    // be copied out.
    const auto bytes = canvas->PixelBytes();
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> canvasBytes(const TMenuMan& menu, int slot) {
    const auto bytes = menu.GetNormalImage(slot)->PixelBytes();
    return {bytes.begin(), bytes.end()};
}

TEST_F(SaveScreen, ASlotShowsThumbnailLocalDateTitleAndPreviewsAndTheFourthLeavesThePaletteAlone) {
    // As the only save, file 4 makes the screen open on page 0 with slot 3 selected.
    writeBytes(4, scnsave::Write(image("chapter 4", {"first line", "second"})), localTime(2003, 11, 2, 8, 5));
    // A copy taken before the screen opens; a reference would follow the change it is meant to
    // detect.
    const auto palette = form->Box->Palette16;
    form->OpenSavePanel(false);
    ASSERT_TRUE(panel().IsOpen());
    EXPECT_EQ(panel().Selected, 3);
    EXPECT_FALSE(panel().SlotEmpty[3]);
    EXPECT_TRUE(execEnabled());
    EXPECT_EQ(std::memcmp(&palette, &form->Box->Palette16, sizeof palette), 0) << "text palette unchanged";

    TDIBUnit thumb;
    thumb.Create(160, 120, 24);
    // The title plays no part here, since only the thumbnail is used and image() fills it the same
    // way each time.
    const TScnSaveImage written = image("");
    std::copy(written.Thumbnail.begin(), written.Thumbnail.end(), thumb.PixelBytes().begin());
    EXPECT_EQ(canvasBytes(*panel().PageMenu, 3),
              expectedCanvas(*form, 0, 3, {"2003/11/02 08:05", "    chapter 4", " first line", " second"}, &thumb));
    EXPECT_EQ(canvasBytes(*panel().PageMenu, 0), expectedCanvas(*form, 0, 0, {shell_text::kSlotEmpty}, nullptr));
}

TEST_F(SaveScreen, WrongMagicShortOrDamagedFilesShowAsEmptySlots) {
    std::vector<std::uint8_t> wrong = scnsave::Write(image("x"));
    wrong[0] = 'X';
    std::vector<std::uint8_t> shortFile = scnsave::Write(image("x"));
    shortFile.resize(392 + 1000);
    const std::vector<std::uint8_t> emptyFile;
    std::vector<std::uint8_t> noTitleEnd = scnsave::Write(image("x"));
    std::fill(noTitleEnd.begin() + 8, noTitleEnd.begin() + 72, 'a');
    writeBytes(1, wrong, localTime(2004, 1, 1, 0, 0));
    writeBytes(2, shortFile, localTime(2004, 1, 1, 0, 0));
    writeBytes(3, emptyFile, localTime(2004, 1, 1, 0, 0));
    writeBytes(4, noTitleEnd, localTime(2004, 1, 1, 0, 0));
    writeSave(5, localTime(2004, 1, 1, 0, 0));
    form->OpenSavePanel(false);
    ASSERT_TRUE(panel().IsOpen());
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(panel().SlotEmpty[s]) << s;
        EXPECT_EQ(canvasBytes(*panel().PageMenu, s), expectedCanvas(*form, 0, s, {shell_text::kSlotEmpty}, nullptr))
            << s;
    }
    // An empty slot can be selected, but it cannot be loaded.
    panel().SlotSelect(2);
    EXPECT_EQ(panel().Selected, 2);
    EXPECT_FALSE(execEnabled());
    EXPECT_FALSE(key(plat::vk::Return)) << "Enter does nothing";
    EXPECT_TRUE(panel().IsOpen());
}

TEST_F(SaveScreen, AnEntryThatLeavesThePreviewAreaLeavesTheSlotShowingTheWholeOnes) {
    std::vector<std::uint8_t> longPreview = scnsave::Write(image("x", {"abc", "de"}));
    longPreview[73 + 6] = 252;  // the second entry would leave the 255-byte area
    writeBytes(1, longPreview, localTime(2004, 1, 1, 0, 0));
    form->OpenSavePanel(false);
    ASSERT_TRUE(panel().IsOpen());
    EXPECT_FALSE(panel().SlotEmpty[0]);
    const TScnSaveImage written = image("");
    TDIBUnit thumb;
    thumb.Create(160, 120, 24);
    std::copy(written.Thumbnail.begin(), written.Thumbnail.end(), thumb.PixelBytes().begin());
    EXPECT_EQ(canvasBytes(*panel().PageMenu, 0),
              expectedCanvas(*form, 0, 0, {"2004/01/01 00:00", "    x", " abc"}, &thumb));
}

TEST_F(SaveScreen, PreviewRecordsStopAtALengthOfZero) {
    TScnSaveImage img = image("t", {"one"});
    img.Header.PreviewCount = 1;
    writeBytes(1, scnsave::Write(img), localTime(2004, 1, 1, 12, 0));
    form->OpenSavePanel(false);
    ASSERT_TRUE(panel().IsOpen());
    EXPECT_FALSE(panel().SlotEmpty[0]);
    EXPECT_EQ(scnsave::PreviewLines(panel().Header), std::vector<std::string> {"one"});
}

// ----- keys ----------------------------------------------------------------------------------

TEST_F(SaveScreen, KeysMoveTheSelectionAndThePagesRoundTheirEnds) {
    struct Case {
        int key;
        int selectedBefore;
        int selectedAfter;
        int pageBefore;
        int pageAfter;
    };
    // Codes 98, 100, 102 and 104 are 2, 4, 6 and 8 on the number pad and act like the arrows.
    // Pages run from 0 to 11 and wrap at both ends. A page change also clears the selection, as
    // the row for 102 shows: slot 2 before, -1 after.
    const Case cases[] = {
        {plat::vk::Up, -1, 3, 0, 0},   {104, -1, 3, 0, 0},          {plat::vk::Up, 0, 3, 0, 0},
        {plat::vk::Up, 2, 1, 0, 0},    {plat::vk::Down, -1, 0, 0, 0}, {98, -1, 0, 0, 0},
        {plat::vk::Down, 3, 0, 0, 0},  {plat::vk::Down, 1, 2, 0, 0},  {plat::vk::Right, -1, -1, 11, 0},
        {102, 2, -1, 3, 4},            {plat::vk::Left, -1, -1, 0, 11}, {100, 1, -1, 5, 4},
    };
    form->OpenSavePanel(true);
    ASSERT_TRUE(panel().IsOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        panel().Page = c.pageBefore;
        // Also clears the selection left by the row before. The rows that start from -1 depend on
        // that, as no slot is selected for them below.
        panel().ShowPage();
        if (c.selectedBefore >= 0) panel().SelectSlot(c.selectedBefore);
        EXPECT_TRUE(key(c.key));
        EXPECT_EQ(panel().Selected, c.selectedAfter);
        EXPECT_EQ(panel().Page, c.pageAfter);
    }
    EXPECT_FALSE(key('A')) << "other keys are left to the player";
}

// ----- closing ---------------------------------------------------------------------------------

TEST_F(SaveScreen, BackEscapeAndARightPressCloseItBackToTheGame) {
    for (const char* how : {"BACK", "Escape", "numpad 9", "right"}) {
        SCOPED_TRACE(how);
        // Only the first way needs this, since each close has to lead back to the running game.
        if (form->ShellState != ssPlaying) toGame();
        // Taken before opening, so the comparison at the end shows that closing puts back every
        // pixel the screen had covered.
        const std::vector<std::uint8_t> before = screenBytes();
        form->OpenSavePanel(true);
        ASSERT_TRUE(panel().IsOpen());
        EXPECT_TRUE(form->WinMenu->Locked);
        EXPECT_TRUE(form->Player->Paused);
        if (std::string(how) == "BACK") {
            clickItem(*panel().MainMenu, "BACK");
        } else if (std::string(how) == "Escape") {
            key(plat::vk::Escape);
        } else if (std::string(how) == "numpad 9") {
            key(105);
        } else {
            rightClick();
        }
        EXPECT_FALSE(panel().IsOpen());
        EXPECT_FALSE(panel().MainMenu);
        EXPECT_FALSE(panel().PageMenu);
        EXPECT_EQ(form->ShellState, ssPlaying);
        EXPECT_FALSE(form->WinMenu->Locked);
        EXPECT_FALSE(form->Player->Paused);
        EXPECT_EQ(screenBytes(), before) << "the screen is restored";
    }
}

TEST_F(SaveScreen, TheSystemMenusItemsOpenItInTheirModes) {
    toGame();
    for (const auto& [item, saveMode] : {std::pair {"SAVE", true}, std::pair {"LOAD", false}}) {
        SCOPED_TRACE(item);
        // Makes the item clickable whatever the state of the game has made of it.
        form->SysMenu->SetEnabled(form->SysMenu->IndexOfItem(item), true);
        form->OpenSysMenu();
        clickItem(*form->SysMenu, item);
        ASSERT_TRUE(panel().IsOpen());
        EXPECT_EQ(panel().SaveMode, saveMode);
        const TMenuMan& menu = *panel().MainMenu;
        EXPECT_TRUE(menu.IsChecked(menu.IndexOfItem(item)));
        EXPECT_FALSE(menu.IsEnabled(menu.IndexOfItem(saveMode ? "LOAD" : "SAVE")));
        // There are no saves in the folder, so the screen opens with no slot selected and there is
        // nothing to execute.
        EXPECT_FALSE(execEnabled());
        key(plat::vk::Escape);
        EXPECT_EQ(form->ShellState, ssPlaying);
    }
}

// ----- saving and loading ------------------------------------------------------------------------

TEST_F(SaveScreen, SavingOverASlotReplacesItWithoutAQuestion) {
    writeSave(1, localTime(2001, 1, 1, 1, 1), "old");
    openOverGame(true);
    // The old save is the only one, so its slot is selected on opening and EXEC can be used at
    // once.
    EXPECT_EQ(panel().Selected, 0);
    EXPECT_TRUE(execEnabled());
    // Counted before the click, so dialogs shown on the way here don't matter.
    const std::size_t questions = dialogs.questions.size();
    const std::size_t messages = dialogs.messages.size();
    clickItem(*panel().MainMenu, "EXEC");
    EXPECT_EQ(dialogs.questions.size(), questions);
    EXPECT_EQ(dialogs.messages.size(), messages);
    EXPECT_TRUE(panel().IsOpen()) << "the screen stays open";
    EXPECT_EQ(panel().Selected, -1) << "the selection is cleared";
    EXPECT_FALSE(execEnabled());
    TScnSaveHeader header;
    ASSERT_TRUE(scnsave::ReadHeader(fileBytes(slotFile(1)), header, nullptr));
    EXPECT_STREQ(header.Title.data(), sample_text::kChapter);
    EXPECT_FALSE(panel().SlotEmpty[0]);
}

TEST_F(SaveScreen, FromTheSixthPageOnASaveCannotBeExecutedByADoubleClick) {
    openOverGame(true);
    // Pages count from 0, so 5 is the sixth page and 11 the last; page 4 is the last one where the
    // double click saves.
    for (const auto& [page, saves] : {std::pair {5, false}, std::pair {11, false}, std::pair {4, true}}) {
        SCOPED_TRACE(page);
        panel().Page = page;
        panel().ShowPage();
        // Items of the main menu are indexed by page, so item 0 is the first page's button. Its
        // state goes together with the result of the double click below.
        EXPECT_EQ(panel().MainMenu->IsEnabled(0), saves);
        panel().SlotSelect(1);
        form->FormDblClick();
        // Slot 1 of page 5 is file 22, and slot 1 of page 4 is file 18.
        EXPECT_EQ(plat::fileExists("Saves\\Tovan" + std::to_string(page * 4 + 2) + ".Sav"), saves);
    }
}

TEST_F(SaveScreen, ASaveFromTheScreenLoadsBackIntoTheGame) {
    openOverGame(true);
    panel().SlotSelect(2);
    ASSERT_TRUE(key(plat::vk::Return));
    ASSERT_TRUE(plat::fileExists("Saves\\Tovan3.Sav"));
    key(plat::vk::Escape);
    TScnSaveImage saved;
    ASSERT_TRUE(scnsave::Read(fileBytes(slotFile(3)), saved));

    // The game goes on to another line.
    for (int i = 0; i < 3; ++i) {
        // Presses followed by frames carry the game past the saved line, so that loading has
        // something to undo.
        press(100, 300);
        frame(40);
    }
    // This file and loaded.Sav lie outside the Saves folder, so neither can be picked as the
    // newest save when the screen opens.
    form->Player->SaveToFile(scratch.file("moved.Sav").c_str(), nullptr);
    TScnSaveImage moved;
    ASSERT_TRUE(scnsave::Read(fileBytes(scratch.file("moved.Sav")), moved));
    // Without this check the comparison at the end would also pass if the load did nothing.
    ASSERT_NE(moved.Position.Position, saved.Position.Position);

    form->OpenSavePanel(false);
    ASSERT_TRUE(panel().IsOpen());
    EXPECT_EQ(panel().Page, 0);
    EXPECT_EQ(panel().Selected, 2) << "the newest save";
    EXPECT_TRUE(execEnabled());
    form->FormDblClick();
    EXPECT_FALSE(panel().IsOpen());
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->Player->Paused);

    // Saving again right after the load exposes the player's state in the same form as the first
    // save. Entry name, position and flags are compared, and the parts that only describe the slot
    // are left out.
    form->Player->SaveToFile(scratch.file("loaded.Sav").c_str(), nullptr);
    TScnSaveImage loaded;
    ASSERT_TRUE(scnsave::Read(fileBytes(scratch.file("loaded.Sav")), loaded));
    EXPECT_STREQ(loaded.Position.EntryName.data(), saved.Position.EntryName.data());
    EXPECT_EQ(loaded.Position.Position, saved.Position.Position);
    EXPECT_EQ(loaded.Flags, saved.Flags);
}

TEST_F(SaveScreen, ASlotThatCannotBeLoadedIsReportedAndTheGameGoesOn) {
    // A whole header over a damaged body, and a save of a script the game does not have.
    std::vector<std::uint8_t> cut = scnsave::Write(image("cut"));
    cut.resize(scnsave::kRegisters + 100);
    TScnSaveImage elsewhere = image("elsewhere");
    SetFieldText(elsewhere.Position.EntryName, "no such script");
    elsewhere.PlayState.CallDepth = 1;
    for (const auto& [name, bytes] : {std::pair {"cut", cut}, std::pair {"missing script", scnsave::Write(elsewhere)}}) {
        SCOPED_TRACE(name);
        writeBytes(1, bytes, localTime(2030, 1, 1, 0, 0));
        if (form->ShellState != ssPlaying) toGame();
        form->Player->FinishTextLine();
        form->Player->CaptureScreen();
        form->Player->SaveToFile(scratch.file("before.Sav").c_str(), nullptr);
        form->OpenSavePanel(false);
        ASSERT_TRUE(panel().IsOpen());
        ASSERT_EQ(panel().Selected, 0);
        ASSERT_FALSE(panel().SlotEmpty[0]) << "the header is whole";
        const std::size_t messages = dialogs.messages.size();
        ASSERT_TRUE(key(plat::vk::Return));
        ASSERT_EQ(dialogs.messages.size(), messages + 1);
        EXPECT_EQ(dialogs.messages.back(), shell_text::kLoadFailed);
        EXPECT_TRUE(panel().IsOpen()) << "the screen stays open";
        key(plat::vk::Escape);
        EXPECT_EQ(form->ShellState, ssPlaying);
        EXPECT_TRUE(form->Player->Running);
        EXPECT_FALSE(form->Player->Paused);
        form->Player->SaveToFile(scratch.file("after.Sav").c_str(), nullptr);
        EXPECT_EQ(fileBytes(scratch.file("after.Sav")), fileBytes(scratch.file("before.Sav")));
    }
}

TEST_F(SaveScreen, GoingToTheTitleClosesIt) {
    openOverGame(false);
    form->GoToTitle(false);
    EXPECT_FALSE(panel().IsOpen());
    EXPECT_FALSE(panel().MainMenu);
    int k = plat::vk::Escape;
    // A closed panel has no menus, so it must refuse input and leave the event to others. The code
    // needs a variable because KeyDown takes it by reference.
    EXPECT_FALSE(panel().KeyDown(k, {}));
    EXPECT_FALSE(panel().MouseDown(plat::MouseButton::Left, {}, 10, 10));
}

// ----- a missing pack --------------------------------------------------------------------------------

// The sample game with one entry of the main archive renamed away.
class SaveScreenWithoutAPack : public SaveScreen, public ::testing::WithParamInterface<const char*> {
protected:
    // Replaces the base SetUp instead of calling it, because the archive without the pack has to
    // be in place before the form is made.
    void SetUp() override {
        writeSampleGameWithout(scratch.path(), GetParam());
        // An ASSERT that fails inside a helper returns from the helper alone, so the failure is
        // checked for here before the form is built on an incomplete game.
        if (HasFatalFailure()) return;
        makeForm();
        ASSERT_EQ(::mkdir(scratch.file("Saves").c_str(), 0755), 0);
    }
};

// Opening fails either at the main menu's pack or at the first page's. In both cases what opening
// had changed must be undone: the lock on the window buttons, the pause and the screen.
TEST_P(SaveScreenWithoutAPack, DoesNotOpenAndTheGameGoesOn) {
    toGame();
    const std::vector<std::uint8_t> before = screenBytes();
    form->OpenSavePanel(true);
    EXPECT_FALSE(panel().IsOpen());
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_FALSE(form->WinMenu->Locked);
    EXPECT_FALSE(form->Player->Paused);
    EXPECT_EQ(screenBytes(), before);
    frame(5);
    EXPECT_EQ(form->ShellState, ssPlaying);
}

INSTANTIATE_TEST_SUITE_P(Packs, SaveScreenWithoutAPack,
                         ::testing::Values("SaveMenu.mbf", "\x83t\x83@\x83\x43\x83\x8BP1.mbf"),  // ファイルP1.mbf
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters and digits, which rules out the
                             // pack names themselves. The index follows the order of Values above,
                             // so the two must be changed together.
                             return info.index == 0 ? std::string("MainMenu") : std::string("FirstPage");
                         });  // ファイルP1.mbf

}  // namespace
}  // namespace shelltest
