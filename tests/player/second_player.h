// A second program's player over archives the first one wrote: its own
// screen box with the game's layouts, its own services, host and driver,
// nothing started. Save tests load into it what the first player saved and
// compare the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tests/player/player_fixture.h"
#include "tests/player/tick_driver.h"
#include "tests/player/window_layouts.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace playertest {

// The archive files a program opens.
struct GameArchives {
    std::string Scenario;
    std::string Data;
    std::string Images;
};

// The visible pixels of a screen, row after row.
inline std::vector<std::uint8_t> screenBytes(const TDIBUnit& screen) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < screen.Height; ++y) {
        const std::uint8_t* row = screen.ScanLine(y);
        out.insert(out.end(), row, row + screen.Width * 3);
    }
    return out;
}

// Saves the running game as the shell does (the screen captured first) and
// gives the file.
inline std::vector<std::uint8_t> saveGame(TScnPlay& player, const std::string& path) {
    player.CaptureScreen();
    player.SaveToFile(path.c_str(), nullptr);
    return plat::readWholeFile(path);
}

// The second program's player. Its host is not bound: a test binds it where
// the events or the shell's answers matter.
struct SecondPlayer {
    SecondPlayer(const GameArchives& files, std::uint32_t seed) : random {seed} {
        box.CreateScreen(800, 600);
        addGameLayouts(box, layoutScratch);
        player.SetServices(&sound, &clock, &random);
        player.AttachScreen(&box);
        player.ScnArchive = openArchiveFile(files.Scenario);
        player.ImageArchive = openArchiveFile(files.Images);
        player.DataArchive = openArchiveFile(files.Data);
    }

    // n plain frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) driver.frame();
    }
    std::vector<std::uint8_t> screen() const { return screenBytes(*box.BackBuffer); }

    // Saves the loaded game from the first player's capture, so that both
    // files' thumbnails come from one screen; gives the file.
    std::vector<std::uint8_t> saveFromCaptureOf(const TScnPlay& first, const std::string& path) {
        box.CopyImage(player.MsgSurface, first.MsgSurface);
        player.SaveToFile(path.c_str(), nullptr);
        return plat::readWholeFile(path);
    }

    tools::ScratchDir layoutScratch;
    TDIBBox box;
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random;
    TScnPlay player;
    RecordingHost host;
    TickDriver driver {player, clock, host};
};

}  // namespace playertest
