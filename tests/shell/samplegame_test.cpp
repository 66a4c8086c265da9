// The sample game through the real player: it starts from its title menu,
// types its first line, takes a choice by click and ends back at the title.
// Its screens as a player sees them: whole, centred button labels, choice
// captions centred in their frames, voice replay from the history, the
// selected save slot with its content, a settings screen without overlaps.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "platform/files.h"
#include "platform/window.h"
#include "player/scnplay.h"
#include "player/textlayouts.h"
#include "screens_fixture.h"
#include "shell/savepanel.h"
#include "shell/strings.h"
#include "tools/samplegame_text.h"

namespace shelltest {
namespace {

using namespace sample_text;

// Frames until done() holds, clicking through the player's waits when click
// is set; false after limit frames.
template <class F>
bool playUntil(TMainForm& form, F done, bool click, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        bool idle = false;
        form.AppIdle(idle);
        const int s = form.Player->State;
        if (click && (s == psPageWait || s == psClickWait || s == psLineWait))
            form.FormMouseDown(plat::MouseButton::Left, TShiftState {}, 400, 550);
    }
    return done();
}

class SampleGame : public ShellFixture {
protected:
    SampleGame() {
        start.Args = {TOVAN_SAMPLE_DIR};
        form = std::make_unique<TMainForm>(services(), start);
        form->FormCreate();
        form->FormShow();
    }

    template <class F>
    bool playUntil(F done, bool click) {
        return shelltest::playUntil(*form, done, click);
    }

    // Waits for the title menu and presses its start button (at 400, 352 in
    // the sample's title pack); false when the menu never came up.
    bool startFromTheTitle() {
        if (!playUntil([&] { return form->ShellState == ssTitle && form->SubState == 3; }, false)) return false;
        form->FormMouseMove(TShiftState {}, 400, 352);
        form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, 400, 352);
        return form->ShellState == ssPlaying;
    }

    std::unique_ptr<TMainForm> form;
};

TEST_F(SampleGame, TheFirstLineIsTypedInTheMessageWindow) {
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(startFromTheTitle());
    ASSERT_TRUE(playUntil([&] { return p.State == psPageWait; }, false));
    EXPECT_EQ(form->ShellState, ssPlaying);
    EXPECT_EQ(p.GetCurrentWindowName(), shell_text::kLayoutEvent);
    EXPECT_TRUE(p.WindowVisible);
    EXPECT_STREQ(p.GetHistoryLine(static_cast<int>(p.HistoryCount) - 1), "/") << "the page ended";
    EXPECT_TRUE(dialogs.messages.empty());
    // The music of the game plays and the first voice was asked for.
    bool music = false, voice = false;
    for (const std::string& c : sound.Calls) {
        music = music || c == "PlayWSM 2";
        voice = voice || c.rfind("PlayVoice", 0) == 0;
    }
    EXPECT_TRUE(music);
    EXPECT_TRUE(voice);
}

TEST_F(SampleGame, AChoiceByClickSetsTheFlagAndTheRoadEndsAtTheTitle) {
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(startFromTheTitle());
    ASSERT_TRUE(playUntil([&] { return p.State == psMenuWait && p.Choices.size() == 2; }, true));
    // Click the first choice (the garden).
    const tagSBUTTON& garden = *p.Choices.front();
    const int x = (garden.Left + garden.Right) / 2, y = (garden.Top + garden.Bottom) / 2;
    form->FormMouseMove(TShiftState {}, x, y);
    bool idle = false;
    form->AppIdle(idle);
    form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, x, y);
    form->AppIdle(idle);
    EXPECT_EQ(p.FlagAt(1), 1);
    // The rest of the road, clicked through, ends back at the title.
    ASSERT_TRUE(playUntil([&] { return form->ShellState == ssTitle && form->SubState == 2; }, true));
    EXPECT_TRUE(dialogs.messages.empty());
}

// Ctrl held through the whole road: the skip ticks present at most once per
// 16 ms of the clock, and what the screen shows at the end is the picture.
TEST_F(SampleGame, SkippingPresentsAtTheRefreshRateAndShowsTheLastPicture) {
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(startFromTheTitle());
    window.screen.areas.clear();
    const std::uint32_t begin = clock.Now;
    int frames = 0;
    for (; frames < 3000 && form->ShellState != ssTitle; ++frames) {
        p.CtrlSkipOn();
        bool idle = false;
        form->AppIdle(idle);
        if (p.State == psMenuWait && !p.Choices.empty()) {
            p.FocusNextChoice();
            p.SelectFocusedChoice();
        }
    }
    ASSERT_EQ(form->ShellState, ssTitle) << "the road ends at the title";
    const std::uint32_t elapsed = clock.Now - begin;
    EXPECT_GT(elapsed / 33, 3u) << "the road took frames of skip ticks";
    EXPECT_LE(window.screen.areas.size(), elapsed / TMainForm::kPresentIntervalMs + 1);
    // The title's frames show the title picture whole.
    for (int i = 0; i < 3; ++i) {
        bool idle = false;
        form->AppIdle(idle);
    }
    const TDIBUnit& back = *form->Box->BackBuffer;
    for (int y = 0; y < 600; y += 37) {
        for (int x = 0; x < 800; x += 41) {
            const std::uint8_t* shown = window.screen.pixel(x, y);
            const std::uint8_t* drawn = back.ScanLine(y) + x * 3;
            ASSERT_EQ((std::vector<int> {shown[0], shown[1], shown[2]}), (std::vector<int> {drawn[0], drawn[1], drawn[2]}))
                << x << ", " << y;
        }
    }
}

// ----- the looks of the sample's screens ------------------------------------------

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
    bool meets(const Rect& o) const {
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

Rect rectOf(const TDIBUnit& u) { return {u.X, u.Y, u.X + u.Width, u.Y + u.Height}; }

const std::uint8_t* pixelOf(const TDIBUnit& u, int x, int y) { return u.ScanLine(y) + x * u.BytesPerPixel; }

bool sameColour(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 3) == 0; }

// The ink of a label in a picture: within area (picture coordinates), the
// pixels whose colour differs from the fill at the area's top-left corner.
struct Ink {
    Rect bounds {INT_MAX, INT_MAX, -1, -1};
    bool any() const { return bounds.right >= 0; }
};

Ink inkOf(const TDIBUnit& u, const Rect& area) {
    Ink ink;
    const std::uint8_t* fill = pixelOf(u, area.left, area.top);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (sameColour(pixelOf(u, x, y), fill)) continue;
            ink.bounds = {std::min(ink.bounds.left, x), std::min(ink.bounds.top, y), std::max(ink.bounds.right, x + 1),
                          std::max(ink.bounds.bottom, y + 1)};
        }
    return ink;
}

// True when every pixel of the picture's outer ring of the given width has the colour of its corner.
bool borderIntact(const TDIBUnit& u, int width) {
    const std::uint8_t* corner = pixelOf(u, 0, 0);
    for (int y = 0; y < u.Height; ++y)
        for (int x = 0; x < u.Width; ++x) {
            const bool ring = x < width || y < width || x >= u.Width - width || y >= u.Height - width;
            if (ring && !sameColour(pixelOf(u, x, y), corner)) return false;
        }
    return true;
}

class SampleLooks : public ScreensFixture {
protected:
    template <class F>
    bool playUntil(F done) {
        return shelltest::playUntil(*form, done, true);
    }

    // The bytes of the back buffer within a screen rectangle.
    std::vector<std::uint8_t> screenArea(const Rect& b) const {
        std::vector<std::uint8_t> out;
        const TDIBUnit& screen = *form->Box->BackBuffer;
        for (int y = b.top; y < b.bottom; ++y) {
            const std::uint8_t* row = pixelOf(screen, b.left, y);
            out.insert(out.end(), row, row + (b.right - b.left) * screen.BytesPerPixel);
        }
        return out;
    }
};

// The shell's text layout of that name; null when there is none.
const TTextLayoutDef* layoutDef(const char* name) {
    for (const TTextLayoutDef& d : TextLayoutTable())
        if (std::strcmp(d.Name, name) == 0) return &d;
    return nullptr;
}

// Runs of ink along one row of a picture within [left, right).
std::vector<int> inkRuns(const TDIBUnit& u, int y, int left, int right, const std::uint8_t* fill) {
    std::vector<int> runs;
    bool in = false;
    for (int x = left; x < right; ++x) {
        const bool ink = !sameColour(pixelOf(u, x, y), fill);
        if (ink && !in) runs.push_back(0);
        if (ink) ++runs.back();
        in = ink;
    }
    return runs;
}

// Every labelled button of the shell's panels shows its whole label, centred,
// with its border untouched: a label cut short would stand left of centre.
TEST_F(SampleLooks, EveryButtonShowsItsWholeLabelCentred) {
    toTitleMenu();
    const char* packs[] = {kTitleMenuPack,      kQuitDialogPack,     kToTitleDialogPack, "data\\WinMenu.mbf",
                           "data\\SysMenu.mbf", "Data\\SaveMenu.mbf", kSettingsPack};
    for (const char* pack : packs) {
        SCOPED_TRACE(pack);
        std::unique_ptr<TMenuMan> menu = form->Player->LoadMenu(pack);
        ASSERT_TRUE(menu);
        ASSERT_GT(menu->ItemCount(), 0);
        for (int i = 0; i < menu->ItemCount(); ++i) {
            const std::string name = menu->GetItemName(i);
            SCOPED_TRACE(name);
            for (const TDIBUnit* look : {menu->Item(i)->ImageN, menu->Item(i)->ImageF, menu->Item(i)->ImageD}) {
                if (look == nullptr) continue;
                EXPECT_TRUE(borderIntact(*look, 3));
                const Ink ink = inkOf(*look, {3, 3, look->Width - 3, look->Height - 3});
                ASSERT_TRUE(ink.any());
                EXPECT_NEAR(ink.bounds.centreX(), look->Width / 2.0, 1.0);
                EXPECT_NEAR(ink.bounds.centreY(), look->Height / 2.0, 1.0);
            }
        }
    }
}

// An underscore in an item name shows: in a name without descenders it is
// the label's lowest ink, one line under the letters.
TEST_F(SampleLooks, UnderscoresOfItemNamesShow) {
    toTitleMenu();
    std::unique_ptr<TMenuMan> menu = form->Player->LoadMenu(kSettingsPack);
    ASSERT_TRUE(menu);
    int checked = 0;
    for (int i = 0; i < menu->ItemCount(); ++i) {
        const std::string name = menu->GetItemName(i);
        if (name.find('_') == std::string::npos || name.find_first_of("gjpqy") != std::string::npos) continue;
        SCOPED_TRACE(name);
        const TDIBUnit& look = *menu->GetNormalImage(i);
        const Ink ink = inkOf(look, {3, 3, look.Width - 3, look.Height - 3});
        ASSERT_TRUE(ink.any());
        const std::vector<int> runs =
            inkRuns(look, ink.bounds.bottom - 1, ink.bounds.left, ink.bounds.right, pixelOf(look, 3, 3));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_GE(runs[0], 5);
        ++checked;
    }
    EXPECT_GE(checked, 40);
}

// The choice frames are as wide as the choice layout's text grid, so the
// captions stand in the middle of their frames.
TEST_F(SampleLooks, ChoiceCaptionsAreCentredInTheirFrames) {
    const TTextLayoutDef* choice = layoutDef(shell_text::kLayoutChoice);
    ASSERT_NE(choice, nullptr);
    toGame();
    ASSERT_TRUE(playUntil([&] { return form->Player->State == psMenuWait; }));
    ASSERT_EQ(form->Player->Choices.size(), 2u);
    for (const auto& button : form->Player->Choices) {
        for (const TDIBUnit* look : {button->NormalImage.get(), button->FocusImage.get()}) {
            ASSERT_NE(look, nullptr);
            EXPECT_EQ(look->Width, 2 * choice->X + choice->Columns * choice->FontSize);
            const Ink ink = inkOf(*look, {3, 3, look->Width - 3, look->Height - 3});
            ASSERT_TRUE(ink.any());
            EXPECT_NEAR(ink.bounds.centreX(), look->Width / 2.0, 3.0);
            EXPECT_NEAR(ink.bounds.centreY(), look->Height / 2.0, 4.0);
        }
        EXPECT_NEAR((button->Left + button->Right) / 2.0, 400.0, 1.0) << "centred on the screen";
    }
}

// The voiced speaker lines get replay frames in the history, and a click
// on one plays that line's voice again.
TEST_F(SampleLooks, VoicedLinesCanBeReplayedFromTheHistory) {
    toGame();
    std::vector<std::string> voices;
    ASSERT_TRUE(playUntil([&] {
        for (const std::string& c : sound.Calls)
            if (c.rfind("PlayVoice", 0) == 0 && std::find(voices.begin(), voices.end(), c) == voices.end())
                voices.push_back(c);
        return form->Player->State == psMenuWait;
    }));
    ASSERT_EQ(voices.size(), 2u) << "the two voiced lines";
    form->ToggleHistory();
    frame();
    TScnPlay& p = *form->Player;
    ASSERT_TRUE(p.HistoryOpen);
    ASSERT_EQ(p.VoiceButtonCount, 2);
    const TDIBUnit& screen = *form->Box->BackBuffer;
    for (int i = 0; i < p.VoiceButtonCount; ++i) {
        SCOPED_TRACE(i);
        const auto& b = p.VoiceButtons[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.State, 1) << "framed";
        // The frame's left edge is drawn in blue halfway down.
        const std::uint8_t* edge = pixelOf(screen, b.Left, (b.Top + b.Bottom) / 2);
        EXPECT_EQ(edge[0], 255);
        EXPECT_EQ(edge[1], 0);
        EXPECT_EQ(edge[2], 0);
    }
    const auto& second = p.VoiceButtons[1];
    sound.Calls.clear();
    const int x = (second.Left + second.Right) / 2, y = (second.Top + second.Bottom) / 2;
    moveTo(x, y);
    frame();  // the player takes pointer moves in its tick
    EXPECT_EQ(p.HoveredVoiceButton, 1);
    press(x, y);
    frame();
    EXPECT_EQ(soundCount(voices[1]), 1);
}

// A checked slot shows its content: the thumbnail of the save in the slot.
TEST_F(SampleLooks, TheSelectedSlotShowsItsThumbnail) {
    ASSERT_EQ(::mkdir(scratch.file("Saves").c_str(), 0755), 0);
    toGame();
    // Save into the first slot, then open the load screen, which selects it.
    form->OpenSavePanel(true);
    key(*form, plat::vk::Down);
    key(*form, plat::vk::Return);
    key(*form, plat::vk::Escape);
    form->OpenSavePanel(false);
    ASSERT_TRUE(form->SavePanel->IsOpen());
    ASSERT_EQ(form->SavePanel->Selected, 0);
    ASSERT_TRUE(form->SavePanel->PageMenu->IsChecked(0));
    form->SavePanel->PageMenu->Draw();

    const std::vector<std::uint8_t> file = plat::readWholeFile(scratch.file("Saves/Tovan1.Sav"));
    ASSERT_GE(file.size(), 392u + 160u * 120u * 3u);
    const TDIBUnit& slot = *form->SavePanel->PageMenu->GetNormalImage(0);
    const TDIBUnit& screen = *form->Box->BackBuffer;
    int differing = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::uint8_t* thumb = &file[392 + static_cast<std::size_t>((119 - y) * 480 + x * 3)];
            differing += !sameColour(pixelOf(screen, slot.X + 59 + x, slot.Y + 10 + y), thumb);
        }
    EXPECT_EQ(differing, 0);
}

// The settings screen: no button covers another, the screen's title or the
// font preview, and the preview's plate is put back at every change.
TEST_F(SampleLooks, SettingsButtonsLeaveTheTitleAndTheFontPreviewFree) {
    toTitleMenu();
    clickItem(*form->TitleMenu, "CONFIG");
    ASSERT_TRUE(form->ConfigMenu);
    TMenuMan& menu = *form->ConfigMenu;
    ASSERT_NE(menu.GetBackground(), nullptr) << "the preview's plate";
    const Rect plate = rectOf(*menu.GetBackground());
    const std::vector<std::uint8_t> opened = screenArea(plate);

    const TTextLayoutDef* preview = layoutDef(shell_text::kLayoutSettings);
    ASSERT_NE(preview, nullptr);
    const Rect line {preview->X, preview->Y, preview->X + preview->Columns * preview->FontSize,
                    preview->Y + preview->FontSize};
    EXPECT_TRUE(plate.left <= line.left && line.right <= plate.right && plate.top <= line.top &&
                line.bottom <= plate.bottom)
        << "the plate lies under the preview";

    // The title: the bright pixels of the screen's dark background picture.
    form->Player->ShowPicture(kSettingsPicture);
    const TDIBUnit& screen = *form->Box->BackBuffer;
    Rect title {INT_MAX, INT_MAX, -1, -1};
    for (int y = 0; y < screen.Height; ++y)
        for (int x = 0; x < screen.Width; ++x) {
            const std::uint8_t* px = pixelOf(screen, x, y);
            if (px[0] > 200 && px[1] > 200 && px[2] > 200)
                title = {std::min(title.left, x), std::min(title.top, y), std::max(title.right, x + 1),
                         std::max(title.bottom, y + 1)};
        }
    ASSERT_FALSE(title.empty());
    for (int i = 0; i < menu.ItemCount(); ++i) {
        SCOPED_TRACE(menu.GetItemName(i));
        const Rect item = rectOf(*menu.GetNormalImage(i));
        EXPECT_FALSE(item.meets(title));
        EXPECT_FALSE(item.meets(plate));
        for (int j = 0; j < i; ++j) EXPECT_FALSE(item.meets(rectOf(*menu.GetNormalImage(j)))) << menu.GetItemName(j);
    }

    // One face on and back: the preview is as it was at the opening.
    menu.Draw();
    ASSERT_EQ(screenArea(plate), opened);
    clickItem(menu, "font_dw");
    ASSERT_TRUE(form->FontChanged) << "a second face to step to";
    EXPECT_NE(screenArea(plate), opened);
    clickItem(menu, "font_up");
    EXPECT_EQ(screenArea(plate), opened);
}

}  // namespace
}  // namespace shelltest
