// Saving and loading a running game: a game saved, loaded into a fresh player
// and saved again gives the same file and the same screen, also for full
// pages and long preview lines; a file that cannot be loaded leaves the
// running game as it was; a failed write keeps the old save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/tmenuman.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "player/saveformat.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "player/strings.h"
#include "tests/player/choices_data.h"
#include "tests/player/player_fixture.h"
#include "tests/player/second_player.h"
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
// face and plate after a load have tests of their own, with the screen
// restore tests, so this page has none.)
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

// One page of the main window: lines text records of the given length.
std::string longPage(int lines, int length) {
    std::string s = "pic 0 0 0 BG\\A01\ntrans 0\nmsg 3\n";
    for (int i = 0; i < lines; ++i) s += "text " + std::string(static_cast<std::size_t>(length), static_cast<char>('a' + i)) + "\n";
    return s + "page\nevent 5\n";
}

// A novel-mode page (a window without a frame image): speakers and long lines
// until the store is full, ending in a page wait.
std::string novelPage() {
    std::string s = "pic 0 0 0 BG\\A01\ntrans 0\nwindow History\nmsg 4\n";
    for (int i = 0; i < 9; ++i) {
        s += "speaker Bob\n";
        s += "text " + std::string(240, static_cast<char>('a' + i)) + "\n";
    }
    return s + "text \"end/p\"\nevent 5\n";
}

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
    GameFiles() {
        tools::ScenarioWriter scenario;
        std::string error;
        EXPECT_TRUE(scenario.addSource("main", kMain, &error)) << error;
        EXPECT_TRUE(scenario.addSource("sub", kSub, &error)) << error;
        EXPECT_TRUE(scenario.addSource("page", kPage, &error)) << error;
        EXPECT_TRUE(scenario.addSource("sub2", sub2Script(), &error)) << error;
        EXPECT_TRUE(scenario.addSource("full", longPage(12, 200), &error)) << error;
        EXPECT_TRUE(scenario.addSource("preview", longPage(3, 120), &error)) << error;
        EXPECT_TRUE(scenario.addSource("novel", novelPage(), &error)) << error;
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

// One running program's player: its own screen box, archives and services;
// skipping goes over read text only.
struct Game : playertest::SecondPlayer {
    explicit Game(const GameFiles& files)
        : SecondPlayer({files.scenarioPath, files.dataPath, files.imagePath}, 7) {
        player.ReadOnlySkip = true;
    }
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

TEST_F(SaveImage, SaveLoadSaveGivesTheSameFileAndScreen) {
    auto first = playToMenu();
    TScnPlay& p = first->player;
    ASSERT_EQ(p.State, psMenuWait) << dialogs.messages.size();
    ASSERT_EQ(p.CallStack.size(), 2u);
    ASSERT_EQ(p.Choices.size(), 3u);
    ASSERT_NE(p.MenuA, nullptr);
    ASSERT_EQ(p.Animations.size(), 1u);
    ASSERT_EQ(p.MusicTrack, 12);
    ASSERT_GT(p.HistoryCount, 0u);
    const std::string a = savePath("a.sav");
    const auto fileA = playertest::saveGame(p, a);
    ASSERT_EQ(fileA.size(), scnsave::FileSize(2));
    EXPECT_EQ(p.Registers[registerIndex(TRegister::MusicTrack)], 12);

    auto second = std::make_unique<Game>(files);
    second->player.LoadFromFile(a.c_str());
    TScnPlay& q = second->player;
    EXPECT_TRUE(q.Running);
    EXPECT_EQ(q.State, psMenuWait);
    EXPECT_EQ(q.CallStack.size(), 2u);
    EXPECT_EQ(q.Choices.size(), 3u);
    EXPECT_NE(q.MenuA, nullptr);
    EXPECT_EQ(q.ChapterTitle, "Chapter one");
    EXPECT_EQ(second->sound.Calls.back(), "PlayWSM 12");

    EXPECT_EQ(second->saveFromCaptureOf(p, savePath("b.sav")), fileA);
}

TEST_F(SaveImage, TheScreenAfterALoadIsTheScreenThatWasSaved) {
    Game first(files);
    first.player.StartScenario("page");
    first.frames(200);
    ASSERT_EQ(first.player.State, psPageWait);
    first.player.CaptureScreen();
    const auto before = first.screen();
    const std::string a = savePath("page.sav");
    first.player.SaveToFile(a.c_str(), nullptr);

    Game second(files);
    second.player.LoadFromFile(a.c_str());
    EXPECT_EQ(second.player.State, psPageWait);
    second.frames(2);
    first.frames(2);
    // The page icon is drawn again by the wait's next step.
    EXPECT_TRUE(second.screen() == first.screen());
    // The page's preview is its two stored lines.
    TScnSaveHeader h;
    ASSERT_TRUE(scnsave::ReadHeader(plat::readWholeFile(a), h, nullptr));
    EXPECT_EQ(scnsave::PreviewLines(h), (std::vector<std::string> {"\x82\xA0\x82\xA2", "\x82\xA4"}));
}

// Plays a script from its start until it waits at a page end.
void playToPageWait(Game& game, const char* entry) {
    game.player.StartScenario(entry);
    for (int i = 0; i < 3000 && game.player.State != psPageWait; ++i) {
        game.frames(1);
        // Line and corner waits go on at a click.
        if (game.player.State != psPageWait && i % 10 == 9) game.player.MouseDown(TMouseButton::Left, {}, 400, 300);
    }
    ASSERT_EQ(game.player.State, psPageWait);
}

// Saves a game, loads it into a fresh player and saves that again: the two
// files are equal. Gives the first file.
std::vector<std::uint8_t> roundTrip(const GameFiles& files, Game& first, const std::string& a, const std::string& b) {
    const auto fileA = playertest::saveGame(first.player, a);
    Game second(files);
    EXPECT_TRUE(second.player.LoadFromFile(a.c_str()));
    EXPECT_TRUE(second.player.Running);
    EXPECT_FALSE(second.player.Paused);
    EXPECT_EQ(second.player.State, first.player.State);
    EXPECT_EQ(second.saveFromCaptureOf(first.player, b), fileA);
    return fileA;
}

TEST_F(SaveImage, APageOverItsStoreSavesOnlyTheLinesThatFitAndLoadsAgain) {
    Game first(files);
    playToPageWait(first, "full");
    // Ten lines of 203 bytes fill the 2051-byte store; the last two are typed only.
    const TScnWindowRec& w = first.player.PlayState.Windows[0];
    EXPECT_EQ(w.LineCount, 10);
    EXPECT_EQ(w.WritePos, TScnWindowRec::kTextStoreOffset + 10 * 203);
    roundTrip(files, first, savePath("full.sav"), savePath("full2.sav"));
}

TEST_F(SaveImage, ANovelModePageOverItsStoreLoadsAgain) {
    Game first(files);
    playToPageWait(first, "novel");
    ASSERT_TRUE(first.player.NovelMode);
    // Speakers of 6 bytes and lines of 243: eight pairs fill 1992 bytes, the
    // ninth speaker fits, its line does not, the closing "end" line does.
    const TScnWindowRec& w = first.player.PlayState.Windows[0];
    EXPECT_EQ(w.LineCount, 18);
    EXPECT_EQ(w.WritePos, TScnWindowRec::kTextStoreOffset + 2006);
    roundTrip(files, first, savePath("novel.sav"), savePath("novel2.sav"));
}

TEST_F(SaveImage, ThreeLongLinesLoadAndShowTheirWholeEntriesOnTheSaveScreen) {
    Game first(files);
    playToPageWait(first, "preview");
    const auto bytes = roundTrip(files, first, savePath("preview.sav"), savePath("preview2.sav"));
    // The area holds the first 254 bytes of the store: two lines of 123 bytes whole, the third cut.
    TScnSaveHeader h;
    ASSERT_TRUE(scnsave::ReadHeader(bytes, h, nullptr));
    EXPECT_EQ(h.PreviewCount, 3);
    EXPECT_EQ(scnsave::PreviewLines(h), (std::vector<std::string> {std::string(120, 'a'), std::string(120, 'b')}));
}

TEST_F(SaveImage, WritePosIsTakenFromTheStoredRecordsNotFromTheFile) {
    Game first(files);
    playToPageWait(first, "page");
    const std::string a = savePath("page.sav");
    first.player.SaveToFile(a.c_str(), nullptr);
    const std::int32_t writePos = first.player.PlayState.Windows[0].WritePos;
    auto bytes = plat::readWholeFile(a);
    // The first window's WritePos says the store is full.
    const std::int32_t full = TScnWindowRec::kTextStoreOffset + TScnWindowRec::kTextStoreBytes;
    for (int i = 0; i < 4; ++i) bytes[78268 + 2192 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(full >> (8 * i));
    ASSERT_TRUE(plat::writeFileAtomically(a, bytes));
    Game second(files);
    ASSERT_TRUE(second.player.LoadFromFile(a.c_str()));
    EXPECT_EQ(second.player.PlayState.Windows[0].WritePos, writePos);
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

TEST_F(SaveImage, AFileThatCannotBeLoadedLeavesTheGameAsItWasAndRunning) {
    auto first = playToMenu();
    const std::string a = savePath("a.sav");
    first->player.SaveToFile(a.c_str(), nullptr);
    const auto good = plat::readWholeFile(a);
    std::vector<std::uint8_t> noise(3000);
    unsigned seed = 99;
    for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::pair<const char*, std::function<void(std::vector<std::uint8_t>&)>> cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"short", [](auto& b) { b.resize(1000); }},
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"header alone", [](auto& b) { b.resize(392); }},
        {"random bytes", [&](auto& b) { b = noise; }},
        {"magic and noise", [&](auto& b) { b.assign({'T', 'V', 'N', '0'}); b.insert(b.end(), noise.begin(), noise.end()); }},
        {"call depth huge", [](auto& b) { b[77484 + 3] = 0x40; }},
        {"window count 9", [](auto& b) { b[77468] = 9; }},
        {"cut text store", [](auto& b) { b[78268 + 72] = 200; }},
        {"a script the game lacks", [](auto& b) { b[114908] = 'X'; }},
    };
    auto game = playToMenu();
    const std::string before = savePath("before.sav");
    game->player.SaveToFile(before.c_str(), nullptr);
    const auto screen = game->screen();
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        auto bytes = good;
        damage(bytes);
        const std::string path = savePath("bad.sav");
        ASSERT_TRUE(plat::writeFileAtomically(path, bytes));
        const std::size_t soundCalls = game->sound.Calls.size();
        EXPECT_EQ(game->player.ReadSaveFile(path.c_str()), nullptr);
        EXPECT_FALSE(game->player.LoadFromFile(path.c_str()));
        EXPECT_TRUE(game->player.Running);
        EXPECT_FALSE(game->player.Paused);
        EXPECT_EQ(game->player.State, psMenuWait);
        EXPECT_EQ(game->player.CallStack.size(), 2u);
        EXPECT_EQ(game->player.Choices.size(), 3u);
        EXPECT_NE(game->player.MenuA, nullptr);
        EXPECT_EQ(game->player.Animations.size(), 1u);
        EXPECT_EQ(game->sound.Calls.size(), soundCalls) << "the music plays on";
        EXPECT_TRUE(game->screen() == screen);
        EXPECT_TRUE(dialogs.messages.empty()) << "the caller says what the player sees";
        const std::string after = savePath("after.sav");
        game->player.SaveToFile(after.c_str(), nullptr);
        EXPECT_EQ(plat::readWholeFile(after), plat::readWholeFile(before));
    }
    EXPECT_NE(game->player.ReadSaveFile(a.c_str()), nullptr);
}

// The game read and checked is the game loaded: a file damaged or removed
// after its check (the shell ends the running game in between) cannot make
// the load fail.
TEST_F(SaveImage, AReadSaveLoadsAsReadWhateverItsFileBecomes) {
    auto game = playToMenu();
    const std::string path = savePath("read.sav");
    game->player.SaveToFile(path.c_str(), nullptr);
    const auto before = plat::readWholeFile(path);
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "damaged");
        ASSERT_TRUE(plat::writeFileAtomically(path, before));
        std::unique_ptr<TScnPlay::TSavedGame> saved = game->player.ReadSaveFile(path.c_str());
        ASSERT_NE(saved, nullptr);
        if (removed) {
            std::remove(path.c_str());
        } else {
            ASSERT_TRUE(plat::writeFileAtomically(path, std::vector<std::uint8_t> {'T', 'V', 'N', '0'}));
        }
        game->player.EndScenario();
        ASSERT_TRUE(game->player.LoadSaved(std::move(*saved)));
        EXPECT_TRUE(game->player.Running);
        EXPECT_EQ(game->player.State, psMenuWait);
        const std::string after = savePath("after.sav");
        game->player.SaveToFile(after.c_str(), nullptr);
        EXPECT_EQ(plat::readWholeFile(after), before);
    }
}

TEST_F(SaveImage, AMissingFileLeavesThePlayerUntouched) {
    auto game = playToMenu();
    EXPECT_FALSE(game->player.LoadFromFile(savePath("none.sav").c_str()));
    EXPECT_TRUE(game->player.Running);
    EXPECT_EQ(game->player.Choices.size(), 3u);
}

TEST_F(SaveImage, SavedStatesWithoutTheirDataResumeByRunningRecords) {
    const std::pair<TScnState, TScnState> cases[] = {{psTransition, psRun}, {psScroll, psRun},  {psWipe, psRun},
                                         {psMovieWait, psRun},  {psTx0, psRun},     {psScreenEffect, psRun},
                                         {psPageWait, psPageWait}, {psMenuWait, psMenuWait}};
    auto first = playToMenu();
    for (const auto& [saved, resumed] : cases) {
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
