// The screen after a transition, after a load and at a new game, through
// scripts and frame ticks: the message window coming back, the click-wait
// icon's cell, speakers' faces and plates, half-width text and script menu A,
// each load made into a second program's player and compared with the first.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/tmenuman.h"
#include "platform/files.h"
#include "tests/player/second_player.h"
#include "tests/player/text_fixture.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"

namespace {

using playertest::kJi;
using playertest::kKan;
using playertest::kLayoutEvent;
using playertest::screenBytes;
using playertest::SecondPlayer;
using texttest::Pixel;

const std::string kEvent = std::string("\"") + kLayoutEvent + "\"";

constexpr std::array<std::uint8_t, 3> kPicture {10, 80, 30};  // the background picture, blue green red
constexpr std::array<std::uint8_t, 3> kFace {0, 200, 200};
constexpr std::array<std::uint8_t, 3> kMenuBack {200, 200, 0};
constexpr std::array<std::uint8_t, 3> kItem {0, 0, 220};

const Pixel kBlack {0, 0, 0};

Pixel pixel(const std::array<std::uint8_t, 3>& bgr) { return {bgr[0], bgr[1], bgr[2]}; }

// Rows 0 to bottom - 1 of two screens are the same.
bool sameRowsAbove(TDIBBox& a, TDIBBox& b, int bottom) {
    for (int y = 0; y < bottom; ++y)
        if (std::memcmp(a.BackBuffer->ScanLine(y), b.BackBuffer->ScanLine(y), 800 * 3) != 0) return false;
    return true;
}

class ScreenRestore : public playertest::ScriptedTextFixture {
protected:
    ScreenRestore() {
        images.add("BG", tools::solidBM(0, 0, 800, 600, kPicture));
        data.add("DATA\\Cursor.bal", playertest::cursorFile());
        data.add("FACE\\smile.bmp", tools::solidBM(10, 300, 60, 60, kFace));
        tools::MbfWriter plain;
        plain.add("N_go", tools::solidBM(120, 220, 40, 20, kItem));
        data.add("DATA\\plain.mbf", plain.build());
        tools::MbfWriter backed;
        backed.setBase(tools::solidBM(100, 200, 200, 100, kMenuBack));
        backed.add("N_go", tools::solidBM(120, 220, 40, 20, kItem));
        data.add("DATA\\backed.mbf", backed.build());
        installData();
        installImages();
    }

    // Saves the running game (the capture as the shell makes it before a save).
    std::vector<std::uint8_t> save(const std::string& name) {
        return playertest::saveGame(*player, scratch.file(name));
    }
    // The saved game loaded into a second program over the same data files,
    // with this program's text look and its host's slots bound.
    std::unique_ptr<SecondPlayer> loadInSecondProgram(const std::string& name) {
        auto second = std::make_unique<SecondPlayer>(
            playertest::GameArchives {scratch.file("TovanTrial.scb"), scratch.file("TovanTrial.dat"),
                                      scratch.file("TovanTrial.img")},
            1);
        playertest::setTextLook(second->box);
        second->host.bindAll(second->player);
        second->player.LoadFromFile(scratch.file(name).c_str());
        return second;
    }
    // The second program's save, from the same capture as the first one's.
    std::vector<std::uint8_t> saveAgain(SecondPlayer& second) {
        return second.saveFromCaptureOf(*player, scratch.file("again.sav"));
    }

    bool areaIs(int x, int y, int w, int h, Pixel want) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (screenAt(x + c, y + r) != want) return false;
        return true;
    }
};

// ----- after a transition ---------------------------------------------------

TEST_F(ScreenRestore, ATransitionWithoutAPictureLoadStillGetsTheWindowBackAtTheNextPage) {
    // An empty 'G' takes a sprite away; nothing loads a picture before '~'.
    runScripts({{"main", "pic 0 0 0 BG\ntrans 0\nwindow " + kEvent + "\nmsg 1\ntext \"" + kKan +
                             "\"\npage\npic 1 0 0 \"\"\ntrans 0\nmsg 2\ntext \"" + kJi + "\"\npage\nwait 100\n"}});
    runUntil(psPageWait);
    ASSERT_EQ(screenAt(10, 430), frameColour());
    host.Events.clear();
    driver.frame("L");
    runUntil(psPageWait);
    EXPECT_EQ(screenAt(10, 430), frameColour());
    EXPECT_EQ(screenAt(266 + 10, 470 + 8), blendOver(15, 252, frameColour()));
    EXPECT_TRUE(player->WindowVisible);
    EXPECT_TRUE(player->WindowShownMark);
    EXPECT_EQ(host.only("OnWindowVisible").back(), "OnWindowVisible true");
    EXPECT_FALSE(host.only("OnWindowShown").empty());  // the shell's window buttons come back
    driver.frame("R");  // and right-click hiding works again
    EXPECT_TRUE(player->WindowHidden);
    EXPECT_EQ(screenAt(10, 430), pixel(kPicture));
}

// ----- the click-wait icon ----------------------------------------------------

TEST_F(ScreenRestore, TheClickWaitIconLeavesThisPageUnderItNotThePageBefore) {
    runScripts({{"main", "window " + kEvent + "\nmsg 1\ntext \"" + kKan + kJi + kKan + kJi + kKan + kJi +
                             "\"\npage\nmsg 2\ntext \"" + kJi + "/c\"\nwait 100\n"}});
    runUntil(psPageWait);
    driver.frame("L");
    runUntil(psLineWait);
    driver.run(". . . .");
    ASSERT_NE(player->ClickIcon, nullptr);
    const int x = player->ClickIcon->X;
    const int y = player->ClickIcon->Y;
    ASSERT_EQ(x, 266 + 20 + 8);  // inside the first page's second character
    EXPECT_EQ(driver.frame("L"), psTimedWait);
    EXPECT_TRUE(areaIs(x, y, 6, 6, frameColour()));
}

// ----- after a load ---------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::string script;
    int wait;  // the state the game is saved in
};

TEST_F(ScreenRestore, ALoadedGameShowsTheSavedScreenAndSavesTheSameFile) {
    const LoadCase cases[] = {
        {"speaker with face and plate",
         "window " + kEvent + "\nmsg 1\nspeaker Alice smile\ntext \"" + kKan + "/c\"\nwait 100\n", psLineWait},
        {"half-width characters",
         "window " + kEvent + "\nmsg 1\ntext \"AB" + kKan + "\"\ntext \"x y" + kJi + "/c\"\nwait 100\n", psLineWait},
        {"half-width characters in novel mode", "window History\nmsg 1\ntext \"AB" + kKan + "/p\"\n",
         psPageWait},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        scenario = tools::ArcWriter();
        runScripts({{"main", "pic 0 0 0 BG\ntrans 0\n" + c.script}});
        runUntil(c.wait);
        const auto file = save("game.sav");
        auto second = loadInSecondProgram("game.sav");
        EXPECT_EQ(second->player.State, c.wait);
        // The wait icons come back with the wait's next step.
        driver.run(". .");
        second->driver.run(". .");
        EXPECT_TRUE(second->screen() == screenBytes(*box.BackBuffer));
        EXPECT_TRUE(saveAgain(*second) == file);
    }
}

TEST_F(ScreenRestore, ThePlateAfterALoadHasThePlateColourAndTheFaceIsShown) {
    runScripts({{"main", "pic 0 0 0 BG\ntrans 0\nwindow " + kEvent + "\nmsg 1\nspeaker " + kKan + " smile\ntext \"" +
                             kJi + "/c\"\nwait 100\n"}});
    runUntil(psLineWait);
    save("game.sav");
    auto second = loadInSecondProgram("game.sav");
    const Pixel plate = texttest::pixelAt(*second->box.BackBuffer, 266 + 10, 442 + 8);
    EXPECT_EQ(plate, blendOver(6, 252, frameColour()));  // 【 in colour 6
    EXPECT_EQ(texttest::pixelAt(*second->box.BackBuffer, 20, 310), pixel(kFace));
}

// ----- no face of the game before ----------------------------------------------------

TEST_F(ScreenRestore, NeitherANewGameNorALoadBringsBackTheFaceOfTheGameBefore) {
    const std::string face = "window " + kEvent + "\nmsg 1\nspeaker Alice smile\ntext \"" + kKan + "/c\"\nwait 100\n";
    const std::string plain = "window " + kEvent + "\nmsg 1\ntext \"" + kJi + "/c\"\ntext \"" + kKan + "/c\"\nwait 100\n";
    runScripts({{"plain", plain}, {"face", face}});
    runUntil(psLineWait);
    save("plain.sav");

    startGame("face");
    runUntil(psLineWait);
    ASSERT_EQ(screenAt(20, 310), pixel(kFace));
    startGame("plain");
    runUntil(psLineWait);
    EXPECT_EQ(screenAt(20, 310), kBlack) << "new game";

    startGame("face");
    runUntil(psLineWait);
    ASSERT_EQ(screenAt(20, 310), pixel(kFace));
    player->LoadFromFile(scratch.file("plain.sav").c_str());
    driver.frame("L");  // the first press after a load is dropped
    EXPECT_EQ(player->CurrentWindow->LineCount, 1);
    driver.frame("L");
    runUntil(psLineWait);
    EXPECT_EQ(player->CurrentWindow->LineCount, 2);
    EXPECT_EQ(screenAt(20, 310), kBlack) << "load";
}

TEST_F(ScreenRestore, WithTheNamesSetANewGameShowsNoNameImageOfTheGameBeforeAndALoadTheSavedOne) {
    tools::MbfWriter names;
    names.add(scn_text::kNamesClear, tools::solidBM(300, 440, 8, 4, {30, 30, 30}, 32));
    names.add("Aki", tools::solidBM(300, 440, 8, 4, {150, 150, 150}));
    {
        plat::File handle = plat::File::openReadReal(scratch.write("NAMES.mbf", names.build()));
        ASSERT_NE(box.LoadMbf("NAMES.mbf", handle, "NAMES"), nullptr);
    }
    const Pixel blank {30, 30, 30};
    const Pixel named {150, 150, 150};
    runScripts({{"aki", "window " + kEvent + "\nmsg 1\nspeaker Aki \"\"\ntext \"" + kKan + "/c\"\nwait 100\n"},
                {"plain", "window " + kEvent + "\nmsg 1\ntext \"" + kJi + "/c\"\nwait 100\n"}});
    runUntil(psLineWait);
    ASSERT_EQ(screenAt(301, 441), named);
    save("aki.sav");

    startGame("plain");
    runUntil(psLineWait);
    EXPECT_EQ(screenAt(301, 441), blank) << "new game";
    player->LoadFromFile(scratch.file("aki.sav").c_str());
    EXPECT_EQ(screenAt(301, 441), named) << "load";
}

// ----- script menu A ------------------------------------------------------------------

struct MenuCase {
    const char* pack;
    bool background;
};

TEST_F(ScreenRestore, ScriptMenuAComesBackAsItWasAndClosingItLeavesThePicture) {
    for (const MenuCase c : {MenuCase {"plain.mbf", false}, MenuCase {"backed.mbf", true}}) {
        SCOPED_TRACE(c.pack);
        scenario = tools::ArcWriter();
        // A line typed under the open menu, out of its way.
        runScripts({{"main", std::string("pic 0 0 0 BG\ntrans 0\nsys 20 ") + c.pack + "\nwindow " + kEvent +
                                 "\nmsg 1\ntext \"" + kKan + "\"\nsys 5\nlabel go\nsys 21\nwait 100\n"}});
        runUntil(psMenuWait);
        ASSERT_EQ(screenAt(130, 225), pixel(kItem));
        ASSERT_EQ(screenAt(250, 280), c.background ? pixel(kMenuBack) : pixel(kPicture));
        const auto file = save("menu.sav");
        auto second = loadInSecondProgram("menu.sav");
        ASSERT_NE(second->player.MenuA, nullptr);
        EXPECT_EQ(second->player.State, psMenuWait);
        // (The message window is drawn again over the whole menu: above it.)
        EXPECT_TRUE(sameRowsAbove(second->box, box, 424));
        if (c.background) {  // the menu's background went into Bg at its own place
            EXPECT_EQ(texttest::pixelAt(*second->player.BgSurface, 250, 280), pixel(kMenuBack));
            EXPECT_EQ(texttest::pixelAt(*second->player.BgSurface, 50, 50), pixel(kPicture));
        }
        EXPECT_TRUE(saveAgain(*second) == file);

        // A click on the item closes the menu in both programs and leaves
        // the picture it was opened over.
        driver.pointer(130, 225);
        EXPECT_EQ(driver.run("> L"), "10 6");
        second->driver.pointer(130, 225);
        EXPECT_EQ(second->driver.run("L > L"), "10 10 6");  // the first press after a load is dropped
        EXPECT_EQ(second->player.MenuA, nullptr);
        EXPECT_EQ(screenAt(130, 225), pixel(kPicture));
        EXPECT_EQ(screenAt(250, 280), pixel(kPicture));
        EXPECT_TRUE(second->screen() == screenBytes(*box.BackBuffer));
    }
}

}  // namespace
