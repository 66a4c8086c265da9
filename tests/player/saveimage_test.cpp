// Saving and loading a running game: a game saved, loaded into a fresh player
// and saved again gives the same file and the same screen; damaged files
// leave the player reset; a failed write keeps the old save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/random.h"
#include "player/saveformat.h"
#include "player/scnplay.h"
#include "player/strings.h"
#include "tests/player/choices_data.h"
#include "tests/player/player_fixture.h"
#include "tests/player/window_layouts.h"
#include "tools/arcwriter.h"
#include "tools/balwriter.h"
#include "tools/mbfwriter.h"
#include "tools/scenariowriter.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace {

using choicedata::Bgr;

// The script: two pictures, music, two calls deep, a speaker with a face, a
// typed line, an overlay animation, three text choices, script menu A, and a
// menu wait. "done" marks where the choices lead.
constexpr const char* kMain =
    "pic 0 0 0 BG\\A01\n"
    "pic 1 40 30 SP\\B01\n"
    "trans 0\n"
    "music 0 12\n"
    "call @sub\n"
    "label done\n"
    "event 99\n"
    "sys 5\n";
// A page of text over a background, waiting at the page end. (A speaker's
// plate comes back after a load in the plain text colour and the face with
// the next line, so this page has none.)
constexpr const char* kPage =
    "pic 0 0 0 BG\\A01\n"
    "pic 1 40 30 SP\\B01\n"
    "trans 0\n"
    "msg 2\n"
    "text \"\\x82\\xA0\\x82\\xA2\"\n"
    "text \"\\x82\\xA4\"\n"
    "page\n"
    "event 5\n";
// main calls sub and sub calls sub2, which stops at its menu wait without returning. That leaves
// two callers on the stack, the depth the tests below count on.
constexpr const char* kSub =
    "call @sub2\n"
    "ret\n";

// Put together at run time because the choice records name their layout through kLayoutChoice. All
// three choices lead to main:done, so a test may pick any of them and see the same event.
std::string sub2Script() {
    std::string s;
    s += "chapter \"Chapter one\"\n";
    s += "speaker Alice smile\n";
    s += "msg 1\n";
    s += "text \"\\x82\\xA0\\x82\\xA2\\x82\\xA4\"\n";  // three kana
    s += "sys 20 menua.mbf\n";
    s += "rec 0x50 b:0x41 b:0x20 \"anm.loop\"\n";     // 'P' animation overlay
    s += "rec 0x24 w:100 w:300 \"one\" \"@main:done\" \"" + std::string(playertest::kLayoutChoice) + "\"\n";
    s += "rec 0x24 w:100 w:340 \"two\" \"@main:done\" \"" + std::string(playertest::kLayoutChoice) + "\"\n";
    s += "rec 0x24 w:100 w:380 \"three\" \"@main:done\" \"" + std::string(playertest::kLayoutChoice) + "\"\n";
    s += "sys 5\n";
    return s;
}

std::vector<std::uint8_t> faceCursorSet() {
    return tools::writeLoopingCell(scn_text::kClickSequence, choicedata::solidCell(1, 6), 2, 2);
}

// The data files of the game, written once into a scratch directory.
struct GameFiles {
    // Names in the scripts must have an entry in the matching archive: "BG\\A01" is looked for
    // among the images, while the face "smile", the animation "anm.loop" and "menua.mbf" come from
    // FACE, PAnm and DATA in the data archive. A new name in a script needs its entry here.
    GameFiles() {
        tools::ScenarioWriter scenario;
        std::string error;
        // EXPECT is used because a fatal gtest assertion can't stand in a constructor. A script
        // that doesn't assemble is reported with its error text, and the set-up goes on.
        EXPECT_TRUE(scenario.addSource("main", kMain, &error)) << error;
        EXPECT_TRUE(scenario.addSource("sub", kSub, &error)) << error;
        EXPECT_TRUE(scenario.addSource("page", kPage, &error)) << error;
        EXPECT_TRUE(scenario.addSource("sub2", sub2Script(), &error)) << error;
        scenarioPath = scratch.file("game.scb");
        scenario.save(scenarioPath);

        tools::ArcWriter images;
        images.add("BG\\A01", choicedata::picture(0, 0, 800, 600, Bgr {10, 80, 30}));
        images.add("SP\\B01", choicedata::picture(0, 0, 120, 200, Bgr {200, 10, 10}));
        imagePath = scratch.file("game.img");
        images.save(imagePath);

        tools::ArcWriter data;
        data.add("PAnm\\anm.bal", choicedata::animationFile());
        data.add("DATA\\Cursor.bal", faceCursorSet());
        data.add("FACE\\smile.bmp", choicedata::picture(10, 300, 60, 60, Bgr {0, 200, 200}));
        tools::MbfWriter menu;
        menu.add("N_go", choicedata::picture(600, 500, 40, 20, choicedata::kRed));
        menu.add("F_go", choicedata::picture(600, 500, 40, 20, choicedata::kBlue));
        data.add("DATA\\menua.mbf", menu.build());
        dataPath = scratch.file("game.dat");
        data.save(dataPath);
    }
    tools::ScratchDir scratch;
    std::string scenarioPath, imagePath, dataPath;
};

// One running program's player: its own screen box, archives and services.
struct Game {
    // The player is handed the addresses of this object's box and services, so a Game has to stay
    // where it was built; the tests hold it in a unique_ptr or as a local.
    explicit Game(const GameFiles& files) {
        // The back buffer has to exist before AttachScreen, which makes the player's own surfaces
        // to go with the box.
        box.CreateScreen(800, 600);
        playertest::addGameLayouts(box, layoutScratch);
        player.SetServices(&sound, &clock, &random);
        player.AttachScreen(&box);
        auto open = [](const std::string& path) {
            auto arc = std::make_unique<TArcLoad>();
            arc->Open(path);
            return arc;
        };
        player.ScnArchive = open(files.scenarioPath);
        player.ImageArchive = open(files.imagePath);
        player.DataArchive = open(files.dataPath);
        player.ReadOnlySkip = true;
    }
    // The manual clock moves only here, 33 per frame and before the tick, so a run is the same
    // each time. 200 frames move it by 6600.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(33);
            player.Tick(true);
        }
    }
    // Copies the visible pixels row by row, three bytes each, so any padding at the end of a row
    // stays out of the comparison. An 800 x 600 screen gives 1440000 bytes.
    std::vector<std::uint8_t> screen() const {
        const TDIBUnit& b = *box.BackBuffer;
        std::vector<std::uint8_t> out;
        for (int y = 0; y < b.Height; ++y) {
            // The cast is only there to call ScanLine; the row is read and not changed.
            const std::uint8_t* row = const_cast<TDIBUnit&>(b).ScanLine(y);
            out.insert(out.end(), row, row + b.Width * 3);
        }
        return out;
    }

    tools::ScratchDir layoutScratch;
    TDIBBox box;
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random {7};
    // Declared last so that it is destroyed first, while the box, sound, clock and generator it
    // was given still exist.
    TScnPlay player;
};

class SaveImage : public ::testing::Test {
protected:
    plat::FakeFonts fonts;
    // The scopes follow the doubles they install, so they are undone before those doubles go away.
    // Games made in a test body are gone before either.
    plat::ScopedFonts fontScope {fonts};
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs dialogScope {dialogs};
    GameFiles files;

    // A game played to its menu wait, two calls deep.
    std::unique_ptr<Game> playToMenu() {
        auto game = std::make_unique<Game>(files);
        game->player.StartScenario("main");
        // More frames than the script needs: it types its line, shows the choices and then stays
        // in the menu wait, so extra ticks don't carry it further. The first test checks that the
        // wait was reached.
        game->frames(200);
        return game;
    }
    std::string savePath(const std::string& name) { return files.scratch.file(name); }
};

// The checks before the save make sure the game really holds each kind of state: callers, choices,
// menu, animation, music and history. Without them, two equal files could merely be two files
// lacking the same part.
TEST_F(SaveImage, SaveLoadSaveGivesTheSameFileAndScreen) {
    auto first = playToMenu();
    TScnPlay& p = first->player;
    ASSERT_EQ(p.State, ssMenuWait) << dialogs.messages.size();
    ASSERT_EQ(p.CallStack.size(), 2u);
    ASSERT_EQ(p.Choices.size(), 3u);
    ASSERT_NE(p.MenuA, nullptr);
    ASSERT_EQ(p.Animations.size(), 1u);
    ASSERT_EQ(p.MusicTrack, 12);
    ASSERT_GT(p.HistoryCount, 0u);
    // The thumbnail is made from this capture, so it has to come before the save.
    p.CaptureScreen();
    const std::string a = savePath("a.sav");
    p.SaveToFile(a.c_str(), nullptr);
    const auto fileA = plat::readWholeFile(a);
    ASSERT_EQ(fileA.size(), scnsave::FileSize(2));
    // The track number is also found in the last register, and a load finishes its sound calls by
    // starting track 12 again.
    EXPECT_EQ(p.Registers[1023], 12);

    // A separate Game shares nothing with the first but the archives, so whatever matches
    // afterwards came through the file.
    auto second = std::make_unique<Game>(files);
    second->player.LoadFromFile(a.c_str());
    TScnPlay& q = second->player;
    EXPECT_TRUE(q.Running);
    EXPECT_EQ(q.State, ssMenuWait);
    EXPECT_EQ(q.CallStack.size(), 2u);
    EXPECT_EQ(q.Choices.size(), 3u);
    EXPECT_NE(q.MenuA, nullptr);
    EXPECT_EQ(q.ChapterTitle, "Chapter one");
    EXPECT_EQ(second->sound.Calls.back(), "PlayWSM 12");

    second->box.CopyImage(q.MsgSurface, p.MsgSurface);  // the same capture, as the thumbnail's source
    const std::string b = savePath("b.sav");
    q.SaveToFile(b.c_str(), nullptr);
    EXPECT_EQ(plat::readWholeFile(b), fileA);
}

TEST_F(SaveImage, TheScreenAfterALoadIsTheScreenThatWasSaved) {
    Game first(files);
    first.player.StartScenario("page");
    first.frames(200);
    ASSERT_EQ(first.player.State, ssPageWait);
    first.player.CaptureScreen();
    const auto before = first.screen();
    const std::string a = savePath("page.sav");
    first.player.SaveToFile(a.c_str(), nullptr);

    Game second(files);
    second.player.LoadFromFile(a.c_str());
    EXPECT_EQ(second.player.State, ssPageWait);
    // Both games run the same two frames after the save, so they are compared at the same step of
    // the page wait. The comparison below is a plain true or false, which spares a failure from
    // printing over a million bytes.
    second.frames(2);
    first.frames(2);
    // The page icon is drawn again by the wait's next step.
    EXPECT_TRUE(second.screen() == first.screen());
    // The page's preview is its two stored lines.
    TScnSaveHeader h;
    ASSERT_TRUE(scnsave::ReadHeader(plat::readWholeFile(a), h, nullptr));
    EXPECT_EQ(scnsave::PreviewLines(h), (std::vector<std::string> {"\x82\xA0\x82\xA2", "\x82\xA4"}));
}

TEST_F(SaveImage, PreviewTakesTheFirstThreeCaptions) {
    auto game = playToMenu();
    // Builds the file in memory only; SaveImage then holds the bytes that ReadHeader takes. At a
    // menu wait the preview shows the choice captions and not the typed line, while the page test
    // above gets its text lines.
    game->player.BuildSaveImage(nullptr);
    TScnSaveHeader h;
    ASSERT_TRUE(scnsave::ReadHeader(game->player.SaveImage, h, nullptr));
    EXPECT_EQ(h.PreviewCount, 3);
    EXPECT_EQ(scnsave::PreviewLines(h), (std::vector<std::string> {"one", "two", "three"}));
}

TEST_F(SaveImage, ALoadContinuesInTheCallerAfterTheReturn) {
    auto first = playToMenu();
    const std::string a = savePath("a.sav");
    first->player.SaveToFile(a.c_str(), nullptr);
    auto second = std::make_unique<Game>(files);
    playertest::RecordingHost host;
    // Bound before the load, so events fired by the load itself are recorded too. The single
    // SetDate command is checked along with the script's event.
    host.bindAll(second->player);
    second->player.LoadFromFile(a.c_str());
    // Picking a choice jumps to main:done, which fires event 99.
    second->player.FocusNextChoice();
    second->player.SelectFocusedChoice();
    second->frames(3);
    EXPECT_EQ(host.only("OnEvent"), (std::vector<std::string> {"OnEvent 99"}));
    EXPECT_EQ(host.only("OnCommand"), (std::vector<std::string> {"OnCommand SetDate"}));
}

// The dropped press clears SwallowClick and isn't latched in ClickPending, so just one press is
// lost and the next one counts again.
TEST_F(SaveImage, TheFirstPressAfterALoadIsDropped) {
    auto first = playToMenu();
    const std::string a = savePath("a.sav");
    first->player.SaveToFile(a.c_str(), nullptr);
    auto second = std::make_unique<Game>(files);
    second->player.LoadFromFile(a.c_str());
    EXPECT_TRUE(second->player.SwallowClick);
    second->player.MouseDown(TMouseButton::Left, {}, 110, 310);
    EXPECT_FALSE(second->player.ClickPending);
    EXPECT_FALSE(second->player.SwallowClick);
}

// A damaged file still ends the game in progress: the player is reset and paused instead of going
// on with a half-loaded state. The scenario runs for a few frames first so that there is something
// to reset.
TEST_F(SaveImage, DamagedFilesLeaveThePlayerResetAndNotRunning) {
    auto first = playToMenu();
    const std::string a = savePath("a.sav");
    first->player.SaveToFile(a.c_str(), nullptr);
    const auto good = plat::readWholeFile(a);
    // The offsets are those of the format test. The call depth is 3 in the good file, so setting
    // its top byte to 0x40 makes it 0x40000003.
    const std::pair<const char*, std::function<void(std::vector<std::uint8_t>&)>> cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"short", [](auto& b) { b.resize(1000); }},
        {"call depth huge", [](auto& b) { b[77484 + 3] = 0x40; }},
        {"window count 9", [](auto& b) { b[77468] = 9; }},
        {"cut text store", [](auto& b) { b[78268 + 72] = 200; }},
    };
    for (const auto& [name, damage] : cases) {
        auto bytes = good;
        damage(bytes);
        const std::string path = savePath("bad.sav");
        ASSERT_TRUE(plat::writeFileAtomically(path, bytes));
        auto game = std::make_unique<Game>(files);
        game->player.StartScenario("main");
        game->frames(5);
        game->player.LoadFromFile(path.c_str());
        EXPECT_FALSE(game->player.Running) << name;
        EXPECT_TRUE(game->player.Paused) << name;
        EXPECT_TRUE(game->player.CallStack.empty()) << name;
        EXPECT_TRUE(game->player.Choices.empty()) << name;
        // More ticks must not bring the reset player back to life.
        game->frames(3);
        EXPECT_FALSE(game->player.Running) << name;
    }
}

// Unlike a damaged file, one that can't be read is noticed before any reset, so the running game
// keeps its choices.
TEST_F(SaveImage, AMissingFileLeavesThePlayerUntouched) {
    auto game = playToMenu();
    game->player.LoadFromFile(savePath("none.sav").c_str());
    EXPECT_TRUE(game->player.Running);
    EXPECT_EQ(game->player.Choices.size(), 3u);
}

TEST_F(SaveImage, SavedStatesWithoutTheirDataResumeByRunningRecords) {
    // Transitions, scrolls, wipes, movies and the like can't be picked up halfway from a save, so
    // they come back as ssRun and the script goes on with its next record. Page and menu waits are
    // resumed as they were.
    const std::pair<int, int> cases[] = {{ssTransition, ssRun}, {ssScroll, ssRun},  {ssWipe, ssRun},
                                         {ssMovieWait, ssRun},  {ssTx0, ssRun},     {ssScreenEffect, ssRun},
                                         {ssPageWait, ssPageWait}, {ssMenuWait, ssMenuWait}};
    auto first = playToMenu();
    for (const auto& [saved, resumed] : cases) {
        // The state is forced by hand on a game that stays at its menu, so the saves differ in the
        // state while the rest comes from the same game.
        first->player.State = saved;
        const std::string a = savePath("s.sav");
        first->player.SaveToFile(a.c_str(), nullptr);
        auto second = std::make_unique<Game>(files);
        second->player.LoadFromFile(a.c_str());
        EXPECT_EQ(second->player.State, resumed) << saved;
    }
}

TEST_F(SaveImage, AFailedWriteKeepsTheOldSave) {
    auto game = playToMenu();
    const std::string path = savePath("slot.sav");
    game->player.SaveToFile(path.c_str(), nullptr);
    const auto before = plat::readWholeFile(path);
    // Two failed reads would both be empty and compare equal, so the first save must be known to
    // exist.
    ASSERT_FALSE(before.empty());
    // A directory where the temporary file would go makes the write fail.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0755), 0);
    // Changes what would be written, so a save that went through after all would differ from the
    // old file.
    game->player.ChapterTitle = "changed";
    game->player.SaveToFile(path.c_str(), nullptr);
    EXPECT_EQ(plat::readWholeFile(path), before);
}

TEST_F(SaveImage, ALongChapterTitleIsCut) {
    auto game = playToMenu();
    // The title field has 64 bytes including the NUL, so 63 of the 70 letters are kept.
    game->player.ChapterTitle = std::string(70, 'T');
    game->player.BuildSaveImage(nullptr);
    TScnSaveHeader h;
    ASSERT_TRUE(scnsave::ReadHeader(game->player.SaveImage, h, nullptr));
    EXPECT_EQ(FieldText(h.Title), std::string(63, 'T'));
}

}  // namespace
