// Start-up and shutdown of the main form: the constructor's checks, the data
// directory, FormCreate's calls into the engine, the sound library and the
// player, the text layouts, the settings defaults, and the close question.
#include <algorithm>

#include "graphics/arcload.h"
#include "platform/paths.h"
#include "graphics/dibbox.h"
#include "player/textlayouts.h"
#include "shell/strings.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace shell_text;

using Startup = ShellFixture;

// The constructor itself makes this check. It reports through a message box and sets Terminated,
// so a caller has to look at that flag before going on to FormCreate.
TEST_F(Startup, ADesktopBelow800x600IsRefusedWithItsMessage) {
    // Each size is one pixel short in one direction only, so width and height are tested apart.
    for (const plat::DisplaySize size : {plat::DisplaySize {799, 600}, plat::DisplaySize {800, 599}}) {
        // The recorder belongs to the fixture and outlives the form of the first round.
        dialogs.messages.clear();
        window.desktop = size;
        TMainForm form(services(), start);
        EXPECT_TRUE(form.Terminated);
        EXPECT_EQ(dialogs.messages, std::vector<std::string> {kScreenTooSmall});
        EXPECT_TRUE(form.FontList.empty()) << "no later constructor step runs";
    }
}

// Exactly 800x600 is the smallest desktop accepted, and there the setting is turned on; with room
// to spare it stays 0.
TEST_F(Startup, An800x600DesktopStartsInFullScreen) {
    window.desktop = {800, 600};
    auto form = createdForm();
    EXPECT_FALSE(form->Terminated);
    EXPECT_EQ(form->System.FullScreenSetting, 1);

    // The size must be set before the form is made, since the setting is decided during its
    // creation.
    window.desktop = {1024, 768};
    auto windowed = createdForm();
    EXPECT_EQ(windowed->System.FullScreenSetting, 0);
}

TEST_F(Startup, TheFirstArgumentIsTheDataDirectoryOnlyWhenItHoldsTheMainArchive) {
    // Empty at first, so the argument names a real directory that lacks the archive.
    tools::ScratchDir other;
    start.Args = {other.path()};
    {
        // The inner scope destroys this form before the second one is made with the same
        // arguments.
        TMainForm form(services(), start);
        EXPECT_EQ(form.BaseDir, scratch.path() + "/") << "no main archive there: the program's directory";
    }
    // Names are matched without regard to case.
    touch(other.file("TOVANTRIAL.ARC"));
    // The touched file holds a single byte, so at this point the constructor goes by the archive's
    // name and not by its content.
    TMainForm form(services(), start);
    EXPECT_EQ(form.BaseDir, other.path() + "/");
    char buffer[PATH_MAX];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer), other.path()) << "the data directory becomes the current directory";
}

TEST_F(Startup, ARelativeDataDirectoryStillNamesTheDataOnceItIsCurrent) {
    tools::ScratchDir parent;
    const std::string data = parent.file("game");
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    installGame(data);
    // Makes the relative argument "game" resolve to the installed data.
    ASSERT_EQ(::chdir(parent.path().c_str()), 0);
    start.Args = {"game"};
    TMainForm form(services(), start);
    // The argument has been turned into a full path. Left as "game/", it would be looked up as
    // game/game once the data directory had become the current one.
    EXPECT_EQ(form.BaseDir, data + "/");
    form.FormCreate();
    EXPECT_FALSE(form.Terminated);
    EXPECT_EQ(form.BmxPath, data + "/TovanTrial.BMX");
    EXPECT_TRUE(plat::fileExists(form.BmxPath)) << "the path holds from the new current directory";
}

TEST_F(Startup, SettingsGetTheirDefaultsAtEveryStart) {
    auto form = createdForm();
    const TSystemData& s = form->System;
    EXPECT_TRUE(s.HasMagic());
    EXPECT_EQ(s.TextSpeed, 1);
    EXPECT_EQ(s.TextOutline, 1);
    EXPECT_EQ(s.MusicVolume, 70);
    EXPECT_EQ(s.SeVolume, 70);
    EXPECT_EQ(s.VoiceVolume, 70);
    EXPECT_EQ(s.AutoWait, 30);
    EXPECT_EQ(s.LineWait, 30);
    EXPECT_EQ(s.SoundOff, 0);
    EXPECT_EQ(s.SkipAll, 0);
    EXPECT_EQ(s.EffectsOff, 0);
    EXPECT_EQ(s.SystemCursor, 0);
    // The block's font name stays empty at the start; the face in use is held in CurrentFontName.
    EXPECT_EQ(s.FontNameText(), "");
    // The message font is the first face offered.
    EXPECT_EQ(form->CurrentFontName, kGothic);
    EXPECT_EQ(form->FontIndex, 0);
    EXPECT_EQ(form->FontList, (std::vector<std::string> {kGothic, kMincho}));
    EXPECT_EQ(form->Box->MainFont->Name, kGothic);
    EXPECT_EQ(form->Box->MainFont->Height, -28);
}

// EnsureDefaults fills a block only when its magic is missing. The first call here sets defaults
// and magic, the second finds the magic and must leave both the changed setting and the table
// entry alone.
TEST_F(Startup, ABlockWithItsMagicKeepsItsValues) {
    TSystemData s;
    s.EnsureDefaults();
    s.TextSpeed = 3;
    s.CgSeen[5] = 1;
    s.EnsureDefaults();
    EXPECT_EQ(s.TextSpeed, 3);
    EXPECT_EQ(s.CgSeen[5], 1);
    // A name longer than the field is cut, not refused: 80 characters go in and 63 come back.
    s.SetFontName(std::string(80, 'a'));
    EXPECT_EQ(s.FontNameText().size(), 63u) << "at most 63 characters and the NUL";
}

TEST_F(Startup, TheSoundLibraryIsBroughtUpInOrderAndTheInterfaceSoundsRegistered) {
    auto form = createdForm();
    // Checked before the first eight calls are copied out, which would otherwise run past the end
    // of a shorter list. The two interface sounds make up the other two.
    ASSERT_GE(sound.Calls.size(), 10u);
    const std::vector<std::string> head(sound.Calls.begin(), sound.Calls.begin() + 8);
    // The library comes up first, then the music file, then the three volumes from the settings
    // block, and the three switches last. Music and voice are switched on before the effects.
    const std::vector<std::string> expected = {
        "Init", "LoadWSM TovanTrial.WSM", "SetWSMVolume 70", "SetWavVolume 70", "SetVoiceVolume 70",
        "SetWSMEnabled 1",        "SetVoiceEnabled 1", "SetWavEnabled 1",
    };
    EXPECT_EQ(head, expected);

    // The two interface sounds: the archive's path with each entry's place.
    TArcLoad arc;
    // The bare name is enough because the form has made the data directory the current one.
    ASSERT_TRUE(arc.Open("TovanTrial.ARC"));
    std::vector<std::string> statics;
    // Click before focus: the lists are compared in order, so the sequence of registration is
    // checked too.
    for (const auto& [entry, name] : {std::pair {"SE\\A1_19288", "click"}, std::pair {"SE\\A1_19290", "focus"}}) {
        ASSERT_TRUE(arc.OpenFile(entry));
        // The library is given the archive file with an offset and a size, so it can read the
        // sound in place without a separate file. The expected numbers are read from the archive
        // itself, not written out here.
        statics.push_back("LoadStaticWav " + form->MainArchive->FileName + " " + std::to_string(arc.EntryOffset) +
                          " " + std::to_string(arc.EntrySize) + " " + name);
        arc.Close();
    }
    std::vector<std::string> loaded;
    // Keeps only the calls that begin with LoadStaticWav, in the order they were made.
    for (const std::string& c : sound.Calls)
        if (c.rfind("LoadStaticWav", 0) == 0) loaded.push_back(c);
    EXPECT_EQ(loaded, statics);
}

TEST_F(Startup, AMissingInterfaceSoundIsReportedAndSkipped) {
    installGame(scratch.path());
    // Overwrites the archive installGame has just written. A new writer is used because the
    // fixture's mainArchive already holds the sounds.
    tools::ArcWriter arc;  // a main archive without the two sounds
    arc.add("DATA\\MainWin.bmp", smallPicture(8, 8));
    arc.save(scratch.file("TovanTrial.ARC"));
    TMainForm form(services(), start);
    form.FormCreate();
    // Missing sounds cost a message each time they are looked up, but start-up carries on.
    EXPECT_FALSE(form.Terminated);
    EXPECT_EQ(std::count_if(sound.Calls.begin(), sound.Calls.end(),
                            [](const std::string& c) { return c.rfind("LoadStaticWav", 0) == 0; }),
              0);
    EXPECT_FALSE(dialogs.messages.empty()) << "the archive's not-found messages";
}

TEST_F(Startup, ThePlayerGetsTheArchivesTheTablesAndTheSettings) {
    auto form = createdForm();
    TScnPlay& p = *form->Player;
    ASSERT_NE(p.ScnArchive, nullptr);
    ASSERT_NE(p.ImageArchive, nullptr);
    ASSERT_NE(p.DataArchive, nullptr);
    EXPECT_EQ(form->MainArchive, p.DataArchive.get());
    EXPECT_EQ(p.ImageArchive->FileName, form->BmxPath);
    EXPECT_EQ(form->BmxPath, form->BaseDir + "TovanTrial.BMX");
    EXPECT_EQ(form->VpkPath, form->BaseDir + "TovanTrial.VPK");
    EXPECT_EQ(form->WsmPath, "TovanTrial.WSM");
    EXPECT_TRUE(p.ReadOnlySkip);
    EXPECT_EQ(p.Box, form->Box.get());
    EXPECT_TRUE(p.OnRedraw);
    EXPECT_TRUE(p.OnCommand);
    EXPECT_TRUE(p.OnWait);
    EXPECT_TRUE(p.OnSkipReadCancel);
    EXPECT_TRUE(p.OnScriptName);
    EXPECT_TRUE(p.OnEnd);
    EXPECT_EQ(form->EndMeaning, TEndMeaning::Nothing) << "no game yet";
    EXPECT_EQ(p.OnCommand("SetDate"), 0);
    EXPECT_EQ(p.OnCommand("Movie"), 0) << "no movie file: skipped silently";
    EXPECT_TRUE(p.OnSkipReadCancel(0));
    EXPECT_EQ(p.OnScriptName("x"), 0);
    EXPECT_EQ(form->ShellState, ssStartUp);
    EXPECT_TRUE(form->NotReady);
    EXPECT_FALSE(form->InFrame);
    ASSERT_NE(form->Store, nullptr);
    EXPECT_EQ(form->Store->Name, "Store");
    EXPECT_EQ(form->Store->Width, 800);
}

TEST_F(Startup, TheFourTablesAreCopiedIntoThePlayer) {
    installGame(scratch.path());
    TMainForm form(services(), start);
    // A block that already has its magic keeps its tables.
    form.System.EnsureDefaults();
    // Marks with different values at scattered places, high indices among them, so that a copy
    // that stopped early or mixed up two tables would not compare equal.
    form.System.VoiceMutes[31] = 0x80;
    form.System.CgSeen[511] = 3;
    form.System.SceneSeen[0] = 4;
    form.System.ReadMessages[8191] = 0x40;
    form.FormCreate();
    EXPECT_EQ(form.Player->VoiceMutes, form.System.VoiceMutes);
    EXPECT_EQ(form.Player->CgSeen, form.System.CgSeen);
    EXPECT_EQ(form.Player->SceneSeen, form.System.SceneSeen);
    // The names differ on the two sides: the block's ReadMessages is the player's ReadBits.
    EXPECT_EQ(form.Player->ReadBits, form.System.ReadMessages);
}

TEST_F(Startup, TheLayoutTableHoldsTheGamesEightLayouts) {
    const auto table = TextLayoutTable();
    // Guards the loop below, which uses the table's size to index the eight expected rows.
    ASSERT_EQ(table.size(), 8u);
    // One expected layout. The face is not a column because all eight use the same one.
    struct Row {
        const char* name;
        int size, x, y, columns, rows, charSpacing, lineSpacing, align, outline, edge;
        const char* frame;
        int frameX, frameY;
    };
    // Read the first row as 20-pixel text at 266,46 with 26 columns and 3 rows, no character
    // spacing, line spacing 6, align 0, colours 14 and 8, and a frame image placed at 0,424.
    const Row expected[] = {
        {kLayoutEvent, 20, 266, 46, 26, 3, 0, 6, 0, 14, 8, "MainWin.bmp", 0, 424},
        {kLayoutEventName, 20, 266, 442, 12, 1, 0, 6, 0, 14, 8, nullptr, 0, 0},
        {kLayoutChoice, 22, 6, 15, 20, 1, 0, 0, 2, 14, 8, "N_SEL.BMP", 0, 0},
        {kLayoutChoiceF, 22, 6, 15, 20, 1, 0, 0, 2, 14, 8, "N_SEL.BMP", 0, 0},
        {"History", 24, 20, 30, 25, 20, 0, 1, 0, 0, 8, nullptr, 0, 0},
        {kLayoutSettings, 20, 92, 352, 12, 1, 1, 3, 0, 14, 8, nullptr, 0, 0},
        {"FileT", 22, 230, 15, 18, 2, 0, 2, 0, 14, 8, nullptr, 0, 0},
        {"FileM", 18, 220, 72, 26, 3, -1, 2, 0, 14, 8, nullptr, 0, 0},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TTextLayoutDef& d = table[i];
        const Row& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_STREQ(d.Name, e.name);
        EXPECT_EQ(d.FontSize, e.size);
        EXPECT_EQ(d.X, e.x);
        EXPECT_EQ(d.Y, e.y);
        EXPECT_EQ(d.Columns, e.columns);
        EXPECT_EQ(d.Rows, e.rows);
        EXPECT_EQ(d.CharSpacing, e.charSpacing);
        EXPECT_EQ(d.LineSpacing, e.lineSpacing);
        EXPECT_EQ(d.Align, e.align);
        EXPECT_EQ(d.OutlineColorIndex, e.outline);
        EXPECT_EQ(d.EdgeColorIndex, e.edge);
        // Compares first whether there is a frame at all; the name and position are looked at only
        // when one is expected.
        EXPECT_EQ(d.FrameImage == nullptr, e.frame == nullptr);
        if (e.frame != nullptr) {
            EXPECT_STREQ(d.FrameImage, e.frame);
            EXPECT_EQ(d.FrameX, e.frameX);
            EXPECT_EQ(d.FrameY, e.frameY);
        }
        EXPECT_STREQ(d.FaceName, kGothic);
    }
}

TEST_F(Startup, LayoutsAreCreatedInOrderWithSharedFramesAndTheirCaches) {
    auto form = createdForm();
    TDIBBox& box = *form->Box;
    // Fatal on purpose, since the loop below asks for layouts 0 to 7 by index.
    ASSERT_EQ(box.LayoutCount(), 8);
    const auto table = TextLayoutTable();
    for (int i = 0; i < 8; ++i) {
        const tagTXTLAYOUT* l = box.LayoutAt(i);
        SCOPED_TRACE(l->Name);
        EXPECT_EQ(l->Name, table[i].Name);
        EXPECT_EQ(l->Font.Name, kGothic);
        // The height is the table's size with a minus sign, so a 20-pixel layout has -20.
        EXPECT_EQ(l->Font.Height, -table[i].FontSize);
        ASSERT_NE(l->Cache, nullptr);
    }
    // The engine gives layouts of one face and size one cache: "設定" (asked
    // for 32 entries) shares the 1024-entry cache of the 20-pixel message window.
    EXPECT_EQ(box.FindLayout(kLayoutSettings)->Cache, box.FindLayout(kLayoutEvent)->Cache);
    EXPECT_EQ(box.FindLayout(kLayoutSettings)->Cache->Capacity, 1024);
    const tagTXTLAYOUT* event = box.FindLayout(kLayoutEvent);
    ASSERT_NE(event->Frame, nullptr);
    // The same pointer as the box's own image of that name: the layout refers to the shared
    // picture and has no copy of its own.
    EXPECT_EQ(event->Frame, box.FindImage("MainWin.bmp"));
    EXPECT_EQ(event->FrameY, 424);
    // "選択パネル" and "選択パネルF" share one loaded frame.
    EXPECT_NE(box.FindLayout(kLayoutChoice)->Frame, nullptr);
    EXPECT_EQ(box.FindLayout(kLayoutChoice)->Frame, box.FindLayout(kLayoutChoiceF)->Frame);
    // Three layouts have a frame but only two pictures are loaded, one for the message window and
    // one shared by both choice layouts.
    EXPECT_EQ(box.Images.size(), 2u);
    EXPECT_EQ(box.FindLayout("History")->Frame, nullptr);
}

// For a frame image the archive is tried first, then the Data directory on disk. Finding it in
// neither place leaves the layout without a frame and does not stop start-up.
TEST_F(Startup, AFrameImageMissingFromTheArchiveIsReadFromTheDisk) {
    installGame(scratch.path());
    tools::ArcWriter arc;  // no frame images in the archive
    arc.add("SE\\A1_19288", std::vector<std::uint8_t>(4, 0));
    // Replaces the installed archive with one that has no pictures.
    arc.save(scratch.file("TovanTrial.ARC"));
    ASSERT_EQ(::mkdir(scratch.file("Data").c_str(), 0700), 0);
    const auto frame = smallPicture(16, 8);
    // Spelled differently from the table's MainWin.bmp, so the lookup on disk has to ignore case.
    scratch.write("Data/mainwin.BMP", frame);
    TMainForm form(services(), start);
    form.FormCreate();
    EXPECT_NE(form.Box->FindLayout(kLayoutEvent)->Frame, nullptr) << "found on disk, case aside";
    EXPECT_EQ(form.Box->FindLayout(kLayoutChoice)->Frame, nullptr) << "found nowhere: no frame";
}

TEST_F(Startup, ClosingAsksOnceAndCancelKeepsTheGameRunning) {
    auto form = createdForm();
    // Only one answer is scripted; the second Close below falls back to the recorder's OK.
    dialogs.answers = {plat::Answer::Cancel};
    form->Close();
    EXPECT_FALSE(form->Closed);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The recorder joins caption and text with a bar, so both are checked at once.
    EXPECT_EQ(dialogs.questions[0], std::string(kCaption) + "|" + kQuitQuestion);
    form->Close();  // the queue is empty: OK
    EXPECT_TRUE(form->Closed);
    EXPECT_EQ(dialogs.questions.size(), 2u);
}

TEST_F(Startup, AfterTheInGameQuitNoQuestionIsAsked) {
    auto form = createdForm();
    // With this flag set, Close goes through without asking.
    form->SkipQuitConfirm = true;
    form->Close();
    EXPECT_TRUE(form->Closed);
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(Startup, ClosingFromFullScreenRestoresTheDesktop) {
    auto form = createdForm();
    form->EnterFullScreen();
    // Drops the call made on entering full screen, so the list compared below holds what closing
    // does and nothing else.
    window.calls.clear();
    form->SkipQuitConfirm = true;
    form->Close();
    EXPECT_EQ(window.calls, std::vector<std::string> {"fullscreen off"});
}

TEST_F(Startup, FormDestroyClosesTheSoundLibraryAndWaits) {
    auto form = createdForm();
    // Start-up may have slept or called the library already; only the shutdown is to be compared.
    clock.Sleeps.clear();
    sound.Calls.clear();
    // Destroying the form is what runs the shutdown. The two waits, 10 and then 200 ms, are only
    // logged by the stepping clock, so the test does not really sleep.
    form.reset();
    EXPECT_EQ(sound.Calls, std::vector<std::string> {"Close"});
    EXPECT_EQ(clock.Sleeps, (std::vector<std::uint32_t> {10, 200}));
}

TEST_F(Startup, PaintingCopiesTheWholeBackBuffer) {
    auto form = createdForm();
    form->Box->Fill(nullptr, 10, 20, 30);
    // With no area marked as changed, a paint that copied only changed parts would not produce the
    // full 800x600 area expected below.
    form->Box->BackBuffer->ResetDirty();
    form->FormPaint();
    ASSERT_FALSE(window.screen.areas.empty());
    EXPECT_EQ(window.screen.areas.back(), (plat::RecordingScreen::Area {0, 0, 800, 600}));
    // The first colour value given to Fill, 10, arrives in the third byte: pixels are stored blue,
    // green, red.
    EXPECT_EQ(window.screen.pixel(400, 300)[2], 10);
    bool resize = true;
    form->FormCanResize(1024, 768, resize);
    // The handler turns the flag from true to false, which refuses the new size.
    EXPECT_FALSE(resize);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(Startup, TheSampleGameStartsWithoutAMessage) {
    // The data comes from the sample directory named by the build, passed as the first argument;
    // the scratch directory stays empty of game files.
    start.Args = {TOVAN_SAMPLE_DIR};
    TMainForm form(services(), start);
    form.FormCreate();
    EXPECT_FALSE(form.Terminated);
    // Missing pictures or sounds would show up here as messages, so an empty list means start-up
    // found what it looked for.
    EXPECT_EQ(dialogs.messages, std::vector<std::string> {});
    EXPECT_NE(form.SysMenu, nullptr);
    EXPECT_NE(form.WinMenu, nullptr);
    EXPECT_NE(form.Box->FindBal("CURSOR"), nullptr);
    // Through its first frames the title comes up, and its start item starts
    // the game; neither shows a message.
    form.FormShow();
    // A generous number of frames: the title needs several to get through its steps, and further
    // ones leave it there.
    for (int i = 0; i < 20; ++i) {
        bool done = false;
        form.AppIdle(done);
    }
    EXPECT_EQ(form.ShellState, ssTitle);
    EXPECT_NE(form.TitleMenu, nullptr);
    // Item 0 is the start item. The handler is called directly, with no mouse input involved.
    form.TitleMenuClick(0);
    for (int i = 0; i < 20; ++i) {
        bool done = false;
        form.AppIdle(done);
    }
    EXPECT_EQ(form.ShellState, ssPlaying);
    // The list was not cleared in between, so this covers the whole run from the constructor to
    // the first frames of the game.
    EXPECT_EQ(dialogs.messages, std::vector<std::string> {});
}

}  // namespace
}  // namespace shelltest
