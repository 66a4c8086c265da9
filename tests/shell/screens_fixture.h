// The main form over the sample game, for the screens a player passes
// through: the title, the dialogs, the window buttons and the system menu,
// the settings screen. Input goes through the form's own handlers.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tmenuman.h"
#include "platform/files.h"
#include "shell_fixture.h"
#include "tools/samplegame.h"

namespace shelltest {

class ScreensFixture : public ShellFixture {
protected:
    // The sample game in the scratch directory, the form made, created and shown.
    void SetUp() override {
        ASSERT_TRUE(tools::writeSampleGame(scratch.path()));
        makeForm();
    }

    void makeForm() {
        form = std::make_unique<TMainForm>(services(), start);
        form->FormCreate();
        ASSERT_FALSE(form->Terminated);
        form->Box->MovieClock = &movieClock;
        form->Box->MovieSoundOutput = plat::MovieSound::Off;
        form->FormShow();
    }

    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            bool done = false;
            form->AppIdle(done);
        }
    }

    // Frames until the title menu is up (start-up, then the title steps).
    void toTitleMenu() {
        for (int i = 0; i < 20 && !(form->ShellState == ssTitle && form->SubState == 3); ++i) frame();
        ASSERT_EQ(form->ShellState, ssTitle);
        ASSERT_EQ(form->SubState, 3);
        ASSERT_TRUE(form->TitleMenu);
    }

    // From the title menu into the game, with frames until the main message
    // window shows its first line.
    void toGame() {
        toTitleMenu();
        clickItem(*form->TitleMenu, "START");
        ASSERT_EQ(form->ShellState, ssPlaying);
        for (int i = 0; i < 200 && !form->Player->WindowVisible; ++i) frame();
        ASSERT_TRUE(form->Player->WindowVisible);
        frame(5);
    }

    // The centre of an item's normal picture.
    static std::pair<int, int> centreOf(const TMenuMan& menu, std::string_view item) {
        const int index = menu.IndexOfItem(item);
        EXPECT_GE(index, 0) << item;
        const TDIBUnit* image = menu.GetNormalImage(index);
        if (image == nullptr) image = menu.GetFocusImage(index);
        if (image == nullptr) return {-1, -1};
        return {image->X + image->Width / 2, image->Y + image->Height / 2};
    }

    void moveTo(int x, int y) { form->FormMouseMove({}, x, y); }
    void press(int x, int y, plat::MouseButton button = plat::MouseButton::Left) {
        form->FormMouseDown(button, {}, x, y);
        form->FormMouseUp(button, {}, x, y);
    }
    // Moves onto the item, then presses it. menu may be gone afterwards.
    void clickItem(const TMenuMan& menu, std::string_view item) {
        const auto [x, y] = centreOf(menu, item);
        // From beside it, so the hover test runs even when the pointer is there already.
        moveTo(x - 1, y);
        moveTo(x, y);
        press(x, y);
    }
    void rightClick(int x = 400, int y = 300) { press(x, y, plat::MouseButton::Right); }

    std::vector<std::uint8_t> screenBytes() const {
        const auto bytes = form->Box->BackBuffer->PixelBytes();
        return {bytes.begin(), bytes.end()};
    }

    // Sound calls of one kind ("PlayStaticWav click 50") since the last clear.
    int soundCount(std::string_view call) const {
        int n = 0;
        for (const std::string& c : sound.Calls) n += c == call;
        return n;
    }

    plat::ManualClock movieClock;
    std::unique_ptr<TMainForm> form;
};

// The sample game in dir with one entry of the main archive renamed away
// (the last letter of its name becomes 'Z'), so that looking it up fails.
inline void writeSampleGameWithout(const std::string& dir, std::string_view entry) {
    ASSERT_TRUE(tools::writeSampleGame(dir));
    const std::string arc = dir + "/TovanTrial.ARC";
    std::vector<std::uint8_t> bytes = plat::readWholeFile(arc);
    const std::vector<std::uint8_t> name(entry.begin(), entry.end());
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end()) << entry;
    at[static_cast<std::ptrdiff_t>(name.size()) - 1] = 'Z';
    plat::File out = plat::File::createReal(arc);
    ASSERT_TRUE(out.write(bytes));
}

}  // namespace shelltest
