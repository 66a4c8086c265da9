// The main form under test: a recording window, the sound recorder, a manual
// clock, a seeded generator, a mount table file and scripted message boxes,
// with a scratch directory as the data directory (and the current directory
// while the test runs).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dibunit.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/gamewindow.h"
#include "platform/random.h"
#include "shell/mainform.h"
#include "shell/strings.h"
#include "tools/arcwriter.h"
#include "tools/imagerecord.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace shelltest {

// Keeps the current directory across a test that moves it.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer) != nullptr) saved_ = buffer;
    }
    ~CurrentDirectoryGuard() {
        if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_;
    }

private:
    std::string saved_;
};

// A clock whose reads can be scripted: each read advances it by the next
// step of Steps (0 when none is left); sleeps are logged and advance it.
class SteppingClock : public plat::Clock {
public:
    std::uint32_t nowMs() override {
        if (!Steps.empty()) {
            Now += Steps.front();
            Steps.erase(Steps.begin());
        }
        return Now;
    }
    void sleepMs(std::uint32_t ms) override {
        Sleeps.push_back(ms);
        Now += ms;
    }
    std::uint32_t Now = 1000;
    std::vector<std::uint32_t> Steps;
    std::vector<std::uint32_t> Sleeps;
};

// A 24-bit record of the given size, for frame images and the like.
inline std::vector<std::uint8_t> smallPicture(int w, int h, int bits = 24, int x = 0, int y = 0) {
    tools::RecordPicture p = tools::RecordPicture::blank(w, h, bits);
    p.X = static_cast<std::int16_t>(x);
    p.Y = static_cast<std::int16_t>(y);
    plat::ByteWriter out;
    tools::writeBM(out, p);
    return out.take();
}

// Keys through the form's own handlers.
inline void key(TMainForm& form, int code, TShiftState shift = {}) { form.FormKeyDown(code, shift); }
inline void keyUp(TMainForm& form, int code, TShiftState shift = {}) { form.FormKeyUp(code, shift); }
inline void altEnter(TMainForm& form) {
    TShiftState alt;
    alt.Alt = true;
    key(form, plat::vk::Return, alt);
}

// The back-to-title question opened over whatever the form shows.
inline void openToTitleDialog(TMainForm& form) {
    form.DialogKind = dkToTitle;
    form.OpenDialog(shell_text::kToTitleDialogPack);
    ASSERT_TRUE(form.Dialog);
}

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() : mounts(scratch.file("mounts")), drives(mounts) {
        writeMounts({});
        start.ProgramDir = scratch.path();
    }

    TShellServices services() { return {&window, &sound, &clock, &random, &drives}; }

    // The mount table: one iso9660 line per root.
    void writeMounts(const std::vector<std::string>& roots) {
        std::string table = "/dev/sda1 / ext4 rw 0 0\n";
        for (const std::string& r : roots) table += "/dev/sr0 " + r + " iso9660 ro 0 0\n";
        scratch.write("mounts", std::span(reinterpret_cast<const std::uint8_t*>(table.data()), table.size()));
    }

    // A file of a few bytes at the real path.
    static void touch(const std::string& realPath, std::string_view text = "x") {
        plat::File f = plat::File::createReal(realPath);
        ASSERT_TRUE(f.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    }

    // A minimal installed game in dir: the five data files, the archives
    // holding what start-up reads.
    void installGame(const std::string& dir) {
        tools::ArcWriter scenario;
        scenario.add("FlgTbl", std::vector<std::uint8_t>(16, 1));
        scenario.add("RegTbl", std::vector<std::uint8_t>(16, 2));
        // The game's first script: one that ends at once.
        scenario.add("\x83X\x83^\x81[\x83g", std::vector<std::uint8_t>(1, 0));  // スタート
        scenario.save(dir + "/TovanTrial.SCB");
        mainArchive.add("DATA\\MainWin.bmp", smallPicture(800, 176, 24, 0, 424));
        mainArchive.add("DATA\\N_SEL.BMP", smallPicture(360, 56));
        mainArchive.add("SE\\A1_19288", std::vector<std::uint8_t>(44, 0));
        mainArchive.add("SE\\A1_19290", std::vector<std::uint8_t>(30, 0));
        mainArchive.save(dir + "/TovanTrial.ARC");
        tools::ArcWriter images;
        images.add("BG\\x", smallPicture(4, 4));
        images.save(dir + "/TovanTrial.BMX");
        touch(dir + "/TovanTrial.VPK");
        touch(dir + "/TovanTrial.WSM");
    }

    // The form made and created over a game installed in the scratch directory.
    std::unique_ptr<TMainForm> createdForm() {
        installGame(scratch.path());
        auto form = std::make_unique<TMainForm>(services(), start);
        form->FormCreate();
        return form;
    }

    CurrentDirectoryGuard cwd;
    tools::ScratchDir scratch;
    std::string mounts;
    plat::MountTableDrives drives;
    plat::RecordingGameWindow window;
    tools::RecordingSound sound;
    SteppingClock clock;
    plat::Random random {1};
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs dialogScope {dialogs};
    tools::ArcWriter mainArchive;
    TProgramStart start;
};

}  // namespace shelltest
