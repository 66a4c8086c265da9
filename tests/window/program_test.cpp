// The real program as a separate process: one copy per user, and runs on the
// sample game under the X server that scripts/test.sh provides, driven by
// real input and read back from the window: from the title through the first
// lines and a choice, through the system menu and the settings screen back to
// the title, each ending through a question; keys under a dialog and a quick
// Alt+Enter, under a window manager that makes it full screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/instance.h"
#include "platform/xdriver.h"
#include "tools/scratch.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process that is killed if the test leaves it running.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& overrides) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& o : overrides)
                if (entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), overrides.begin(), overrides.end());
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Child() { kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // Ends the child at once, as a player ends a hung game.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit code once the child has ended within the time; -1 otherwise.
    int waitExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

// Waits until check() holds, polling; false when the time ran out.
template <class F>
bool eventually(F check, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (check()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

const std::string kProgram = TOVAN_PROGRAM;
const std::string kSample = TOVAN_SAMPLE_DIR;
const char kCaptionUtf8[] = "『そよかぜトヴァン』・体験版";

// The environment the game runs in under the X server, with its one-copy lock
// in the runtime directory. The X11 and GL driver libraries that SDL loads
// keep allocations until the process ends, some from modules already
// unloaded, which no suppression can name (as in the window suite): the leak
// check of these runs is off. The program's own teardown is leak-checked
// in-process by Startup.TheSampleGameStartsWithoutAMessage.
std::vector<std::string> gameEnvironment(const std::string& runtime) {
    return {"XDG_RUNTIME_DIR=" + runtime, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0"};
}

TEST(Program, ASecondCopyEndsAtOnceWithOne) {
    tools::ScratchDir runtime;
    const plat::InstanceLock first("TOVAN-Vellomaris", runtime.path());
    ASSERT_EQ(first.result(), plat::InstanceLock::Result::First);
    Child second({kProgram, kSample}, {"XDG_RUNTIME_DIR=" + runtime.path(), "SDL_VIDEODRIVER=dummy"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitExit(20s), 1);
}

TEST(Program, RunsTheSampleGameAndQuitsThroughTheCloseQuestion) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    auto x = plat::XDriver::connect();
    ASSERT_NE(x, nullptr);
    tools::ScratchDir runtime;
    Child game({kProgram, kSample}, gameEnvironment(runtime.path()));
    ASSERT_TRUE(game.started());

    plat::XDriver::WindowId main = 0;
    ASSERT_TRUE(eventually(
        [&] {
            const auto found = x->windowsTitled(kCaptionUtf8);
            if (!found.empty()) main = found.front();
            return main != 0;
        },
        30s))
        << "the window never appeared";
    const auto geometry = x->geometry(main);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 800);
    EXPECT_EQ(geometry->height, 600);

    // The game starts by itself and shows its first picture.
    ASSERT_TRUE(eventually(
        [&] {
            int w = 0, h = 0;
            const auto shown = x->capture(main, w, h);
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (shown[i] > 16) return true;
            return false;
        },
        30s))
        << "nothing but black was shown";

    // The close box asks the question; Return answers OK and the program ends.
    x->requestClose(main);
    plat::XDriver::WindowId box = 0;
    ASSERT_TRUE(eventually(
        [&] {
            for (const auto w : x->windowsTitled(kCaptionUtf8))
                if (w != main) box = w;
            return box != 0;
        },
        30s))
        << "no close question; windows: " << [&] {
               std::string all;
               for (const std::string& t : x->titles()) all += "[" + t + "] ";
               return all;
           }();
    const auto boxPlace = x->geometry(box);
    ASSERT_TRUE(boxPlace);
    x->movePointer(boxPlace->x + boxPlace->width / 2, boxPlace->y + boxPlace->height / 2);
    x->focus(box);
    std::this_thread::sleep_for(200ms);
    x->tapKey("Return");
    EXPECT_EQ(game.waitExit(30s), 0);
}


// ----- the program driven through its screens --------------------------------

// A colour read back from the window.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

bool near(Rgb shown, Rgb want, int tolerance = 24) {
    return std::abs(shown.r - want.r) <= tolerance && std::abs(shown.g - want.g) <= tolerance &&
           std::abs(shown.b - want.b) <= tolerance;
}

// One read-back of the window.
struct Shot {
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;

    bool valid() const { return width == 800 && height == 600 && pixels.size() >= 800u * 600u * 3u; }
    Rgb at(int x, int y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(x)) * 3];
        return {p[2], p[1], p[0]};
    }
    // How many pixels of the area are bright (text in the message font).
    int brightIn(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = at(x, y);
                if (c.r + c.g + c.b > 600) ++count;
            }
        return count;
    }
};

// Colours of the sample game's pictures and menu packs (tools/samplegame.cpp).
constexpr Rgb kButtonNormal {60, 80, 140};
constexpr Rgb kButtonFocus {220, 150, 60};
constexpr Rgb kButtonChecked {80, 160, 90};
constexpr Rgb kPanelInside {30, 40, 70};

// Places on the 800 x 600 screen: a point inside the border of an item, left
// of its label, and the item's middle.
struct Place {
    int x, y;
};
constexpr Place kTitleStart {400, 352}, kTitleStartFill {305, 336};
constexpr Place kTitleQuit {400, 472}, kTitleQuitFill {305, 456};
constexpr Place kWinMenuButton {768, 445}, kWinMenuButtonFill {744, 451};
// The window buttons' left edges (history, skip, auto, voice, menu; quick
// load and save are disabled), their top and width.
constexpr int kEnabledWinButtonLefts[] = {380, 440, 500, 560, 740};
constexpr int kWinButtonTop = 432, kWinButtonWidth = 56;
constexpr Place kSysMenuPanel {565, 105};
constexpr Place kSysSettings {680, 286}, kSysSettingsFill {584, 280};
constexpr Place kSysToTitle {680, 398}, kSysToTitleFill {584, 392};
constexpr Place kDialogPanel {205, 205};
constexpr Place kDialogYes {310, 342}, kDialogYesFill {244, 352};
constexpr Place kSettingsClose {60, 101}, kSettingsCloseFill {14, 101};
// speed_01 (slowest) to speed_04 (fastest): the first row's last item and the
// second row's first three.
constexpr Place kSpeedFill[4] = {{686, 101}, {14, 143}, {126, 143}, {238, 143}};
constexpr Place kSpeedSlowest {732, 101};
// The two choices' frames, a point of the room left of its window, and the
// garden's lawn above the message window.
constexpr Place kChoiceGarden {400, 208}, kChoiceGardenInside {330, 230};
constexpr Place kLawn {100, 410};
// Where nothing reacts to the pointer.
constexpr Place kAside {100, 300};
constexpr Place kAsideOfSettings {790, 590};
// A point of the message window's frame, clear of the face and the text.
constexpr Place kMessageFrame {200, 590};
constexpr Rgb kRoomFloor {120, 80, 50};

bool bluish(Rgb c) { return c.b > c.r + 40; }
// The garden's green lawn.
bool lawnAt(Rgb c) { return c.g > c.r + 50 && c.g > c.b + 50; }
// The translucent dark frame over the room's floor.
bool messageWindowAt(Rgb c) { return c.r < 80 && c.b > c.r; }
// The title's start button stands, lit by the pointer or not.
bool titleMenuUp(const Shot& s) {
    const Rgb start = s.at(kTitleStartFill.x, kTitleStartFill.y);
    return near(start, kButtonNormal) || near(start, kButtonFocus);
}

// No window of the game is left on the screen, its boxes' included (a
// program that just ended may still have some going).
bool noGameWindowLeft(plat::XDriver& x) {
    return eventually([&] { return x.windowsTitled(kCaptionUtf8).empty(); }, 30s);
}

// The program running on the sample game under the X server.
class RunningProgram {
public:
    RunningProgram() : RunningProgram(std::string()) {}
    // With the runtime directory (where the one-copy lock is) given; its own
    // when empty.
    explicit RunningProgram(const std::string& runtime)
        : x_(plat::XDriver::connect()),
          game_({kProgram, kSample}, gameEnvironment(runtime.empty() ? runtime_.path() : runtime)) {}

    // The main window found and placed; false when it never came.
    bool open() {
        if (!x_ || !game_.started()) return false;
        if (!eventually(
                [&] {
                    const auto found = x_->windowsTitled(kCaptionUtf8);
                    if (!found.empty()) main_ = found.front();
                    return main_ != 0;
                },
                30s))
            return false;
        const auto g = x_->geometry(main_);
        if (!g) return false;
        origin_ = *g;
        return true;
    }

    Shot shot() {
        Shot s;
        s.pixels = x_->capture(main_, s.width, s.height);
        return s;
    }
    // Polls the screen until check(shot) holds.
    template <class F>
    bool shows(F check) {
        return eventually(
            [&] {
                const Shot s = shot();
                return s.valid() && check(s);
            },
            30s);
    }
    bool showsAt(Place p, Rgb colour) {
        return shows([&](const Shot& s) { return near(s.at(p.x, p.y), colour); });
    }

    void moveTo(Place p) { x_->movePointer(origin_.x + p.x, origin_.y + p.y); }
    void clickAt(Place p, int button = 1) {
        moveTo(p);
        x_->click(button);
    }
    // Points at a panel item, waits until it shows focus (a press acts on the
    // focused item), then presses it.
    bool press(Place middle, Place fill) {
        moveTo(middle);
        if (!showsAt(fill, kButtonFocus)) return false;
        x_->click(1);
        return true;
    }

    // The close box and the question's box; 0 when no question came.
    plat::XDriver::WindowId askToClose() {
        x_->requestClose(main_);
        plat::XDriver::WindowId box = 0;
        eventually(
            [&] {
                for (const auto w : x_->windowsTitled(kCaptionUtf8))
                    if (w != main_) box = w;
                return box != 0;
            },
            30s);
        return box;
    }
    // The close box, the question, Return; the exit code.
    int quitThroughTheCloseQuestion() {
        const plat::XDriver::WindowId box = askToClose();
        if (box == 0) return -2;
        const auto place = x_->geometry(box);
        if (!place) return -3;
        x_->movePointer(place->x + place->width / 2, place->y + place->height / 2);
        x_->focus(box);
        std::this_thread::sleep_for(200ms);
        x_->tapKey("Return");
        return game_.waitExit(30s);
    }
    int waitExit() { return game_.waitExit(30s); }
    void kill() { game_.kill(); }
    bool noWindowLeft() { return noGameWindowLeft(*x_); }
    std::optional<plat::XDriver::Geometry> geometry() { return x_->geometry(main_); }
    plat::XDriver::Geometry screen() { return x_->screen(); }
    // Alt+Enter with the keyboard on the game's window, Alt held over
    // several frames.
    void altEnter() {
        x_->focus(main_);
        x_->pressKey("Alt_L");
        std::this_thread::sleep_for(200ms);
        x_->tapKey("Return");
        std::this_thread::sleep_for(200ms);
        x_->releaseKey("Alt_L");
    }

    // Real keys into the game's window: it is given the keyboard first
    // (where no window manager does it), and a moment to take it.
    void focus() {
        x_->focus(main_);
        std::this_thread::sleep_for(200ms);
    }
    void tapKey(std::string_view name) { x_->tapKey(name); }
    void tapChord(std::initializer_list<std::string_view> names) { x_->tapChord(names); }

private:
    std::unique_ptr<plat::XDriver> x_;
    tools::ScratchDir runtime_;
    Child game_;
    plat::XDriver::WindowId main_ = 0;
    plat::XDriver::Geometry origin_;
};

// From the title's start button to the first line of the game.
void startFromTheTitle(RunningProgram& run) {
    ASSERT_TRUE(run.open()) << "the window never appeared";
    ASSERT_TRUE(run.shows(titleMenuUp)) << "the title menu never appeared";
    ASSERT_TRUE(run.press(kTitleStart, kTitleStartFill)) << "the start button never took the focus";
    // The message window comes over the room, and its first line is typed.
    ASSERT_TRUE(run.shows([](const Shot& s) {
        return messageWindowAt(s.at(kMessageFrame.x, kMessageFrame.y)) && s.brightIn(260, 466, 790, 598) > 40;
    })) << "the first line never appeared";
}

// Clicks aside through the pages until the two choices stand over the room.
bool toTheChoices(RunningProgram& run) {
    return eventually(
        [&] {
            run.clickAt(kAside);
            std::this_thread::sleep_for(300ms);
            const Shot s = run.shot();
            return s.valid() && bluish(s.at(kChoiceGardenInside.x, kChoiceGardenInside.y));
        },
        30s);
}

// The window's menu button, the system menu's title item, and its question.
void askBackToTitle(RunningProgram& run) {
    ASSERT_TRUE(run.press(kWinMenuButton, kWinMenuButtonFill)) << "the menu button never took the focus";
    ASSERT_TRUE(run.showsAt(kSysMenuPanel, kPanelInside)) << "the system menu never opened";
    ASSERT_TRUE(run.press(kSysToTitle, kSysToTitleFill)) << "the title item never took the focus";
    ASSERT_TRUE(run.showsAt(kDialogPanel, kPanelInside)) << "no question before going back to the title";
}

TEST(Program, PlaysFromTheTitleThroughAChoiceAndQuitsThroughTheCloseQuestion) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    RunningProgram run;
    ASSERT_NO_FATAL_FAILURE(startFromTheTitle(run));

    ASSERT_TRUE(toTheChoices(run)) << "the choices never appeared";
    // The garden choice, focused by the pointer, leads to the garden picture.
    // A press is repeated only while the choices stand (one that came before
    // the pointer's focus does nothing), so no later page is clicked past.
    run.moveTo(kChoiceGarden);
    ASSERT_TRUE(eventually(
        [&] {
            const Shot s = run.shot();
            if (!s.valid()) return false;
            if (lawnAt(s.at(kLawn.x, kLawn.y))) return true;
            if (bluish(s.at(kChoiceGardenInside.x, kChoiceGardenInside.y))) {
                run.clickAt(kChoiceGarden);
                std::this_thread::sleep_for(300ms);
            }
            return false;
        },
        30s))
        << "the garden never appeared";

    EXPECT_EQ(run.quitThroughTheCloseQuestion(), 0);
}

TEST(Program, ChangesTheTextSpeedFromTheSystemMenuAndGoesBackToTheTitle) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    RunningProgram run;
    ASSERT_NO_FATAL_FAILURE(startFromTheTitle(run));
    ASSERT_TRUE(run.showsAt(kWinMenuButtonFill, kButtonNormal)) << "no window buttons";
    // Every enabled window button shows its label: white ink inside its border.
    ASSERT_TRUE(run.shows([](const Shot& s) {
        for (const int left : kEnabledWinButtonLefts)
            if (s.brightIn(left + 3, kWinButtonTop + 3, left + kWinButtonWidth - 3, kWinButtonTop + 23) < 20)
                return false;
        return true;
    })) << "a window button shows no label";

    // A right click hides the message window (the room shows through), a
    // left click brings it back.
    run.clickAt(kAside, 3);
    ASSERT_TRUE(run.shows([](const Shot& s) { return near(s.at(kMessageFrame.x, kMessageFrame.y), kRoomFloor); }))
        << "a right click did not hide the message window";
    run.clickAt(kAside, 1);
    ASSERT_TRUE(run.shows([](const Shot& s) { return messageWindowAt(s.at(kMessageFrame.x, kMessageFrame.y)); }))
        << "a left click did not bring the message window back";

    // The window's menu button opens the system menu, its settings item the
    // settings screen.
    ASSERT_TRUE(run.press(kWinMenuButton, kWinMenuButtonFill)) << "the menu button never took the focus";
    ASSERT_TRUE(run.showsAt(kSysMenuPanel, kPanelInside)) << "the system menu never opened";
    ASSERT_TRUE(run.press(kSysSettings, kSysSettingsFill)) << "the settings item never took the focus";

    // The standard speed is marked; the slowest one takes the mark.
    run.moveTo(kAsideOfSettings);
    ASSERT_TRUE(run.shows([](const Shot& s) {
        return near(s.at(kSpeedFill[2].x, kSpeedFill[2].y), kButtonChecked) &&
               near(s.at(kSpeedFill[0].x, kSpeedFill[0].y), kButtonNormal);
    })) << "the settings screen never showed the standard text speed";
    ASSERT_TRUE(run.press(kSpeedSlowest, kSpeedFill[0])) << "the slowest speed never took the focus";
    run.moveTo(kAsideOfSettings);
    ASSERT_TRUE(run.shows([](const Shot& s) {
        return near(s.at(kSpeedFill[0].x, kSpeedFill[0].y), kButtonChecked) &&
               near(s.at(kSpeedFill[2].x, kSpeedFill[2].y), kButtonNormal);
    })) << "the mark did not move to the slowest speed";

    // Closing the settings screen brings the game back with its buttons.
    ASSERT_TRUE(run.press(kSettingsClose, kSettingsCloseFill)) << "the close item never took the focus";
    run.moveTo(kAside);
    ASSERT_TRUE(run.showsAt(kWinMenuButtonFill, kButtonNormal)) << "the game did not come back";

    // The system menu's title item asks; yes goes back to the title.
    ASSERT_NO_FATAL_FAILURE(askBackToTitle(run)) << "the second time";
    ASSERT_TRUE(run.press(kDialogYes, kDialogYesFill)) << "the yes button never took the focus";
    run.moveTo(kAside);
    ASSERT_TRUE(run.showsAt(kTitleStartFill, kButtonNormal)) << "the title never came back";

    // The title's quit button asks too; yes ends the program without the close question.
    ASSERT_TRUE(run.press(kTitleQuit, kTitleQuitFill)) << "the quit button never took the focus";
    ASSERT_TRUE(run.showsAt(kDialogPanel, kPanelInside)) << "no question before quitting";
    ASSERT_TRUE(run.press(kDialogYes, kDialogYesFill)) << "the yes button never took the focus";
    EXPECT_EQ(run.waitExit(), 0);
}

// A player kills the game while its close question is up: the question goes
// with it, and the next start is the one copy and shows its window.
TEST(Program, StartsAgainAfterItWasKilledWithItsCloseQuestionUp) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    auto x = plat::XDriver::connect();
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(noGameWindowLeft(*x)) << "an earlier program's windows stay";
    tools::ScratchDir runtime;
    {
        RunningProgram killed(runtime.path());
        ASSERT_TRUE(killed.open()) << "the window never appeared";
        ASSERT_NE(killed.askToClose(), 0u) << "no close question";
        killed.kill();
        EXPECT_TRUE(killed.noWindowLeft()) << "the question outlived the program";
    }
    RunningProgram again(runtime.path());
    ASSERT_TRUE(again.open()) << "the second start showed no window";
    EXPECT_EQ(again.quitThroughTheCloseQuestion(), 0);
}

// A scenario archive that is there but damaged is as good as missing: the
// reinstall message, whose caption is the application's title, then the
// program ends, and not with 0.
TEST(Program, ADamagedScenarioArchiveEndsTheStartWithTheReinstallMessage) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    auto x = plat::XDriver::connect();
    ASSERT_NE(x, nullptr);
    tools::ScratchDir data, runtime;
    std::vector<std::uint8_t> noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 151 + 7);
    data.write("TovanTrial.SCB", noise);
    data.write("TovanTrial.ARC", noise);
    Child game({kProgram, data.path()}, gameEnvironment(runtime.path()));
    ASSERT_TRUE(game.started());
    plat::XDriver::WindowId box = 0;
    ASSERT_TRUE(eventually(
        [&] {
            const auto found = x->windowsTitled("そよかぜトヴァン");
            if (!found.empty()) box = found.front();
            return box != 0;
        },
        30s))
        << "no message titled with the application's title";
    // Return until the box has gone (a key may come before it listens).
    int exitCode = -1;
    for (int i = 0; i < 30 && exitCode == -1; ++i) {
        x->focus(box);
        x->tapKey("Return");
        exitCode = game.waitExit(1s);
    }
    EXPECT_EQ(exitCode, 2);
}

// Alt+Enter on an X server without a window manager: full screen cannot be
// had there, so the game stays in its 800 x 600 window, its picture unscaled
// and the pointer on the items it is drawn over, however often it is asked.
TEST(Program, FullScreenAndBackWithoutAWindowManagerKeepTheWindowAndThePointer) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    RunningProgram run;
    ASSERT_TRUE(run.open()) << "the window never appeared";
    ASSERT_TRUE(run.shows(titleMenuUp)) << "the title menu never appeared";
    const auto before = run.geometry();
    ASSERT_TRUE(before);

    // The pointer over each of two items lights that one and not the other.
    auto pointerHitsWhatIsDrawn = [&] {
        run.moveTo(kTitleQuit);
        if (!run.shows([](const Shot& s) {
                return near(s.at(kTitleQuitFill.x, kTitleQuitFill.y), kButtonFocus) &&
                       near(s.at(kTitleStartFill.x, kTitleStartFill.y), kButtonNormal);
            }))
            return false;
        run.moveTo(kTitleStart);
        return run.shows([](const Shot& s) {
            return near(s.at(kTitleStartFill.x, kTitleStartFill.y), kButtonFocus) &&
                   near(s.at(kTitleQuitFill.x, kTitleQuitFill.y), kButtonNormal);
        });
    };
    ASSERT_TRUE(pointerHitsWhatIsDrawn()) << "before any Alt+Enter";

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("after Alt+Enter " + std::to_string(i));
        run.altEnter();
        // The switch is followed by a second's pause.
        std::this_thread::sleep_for(1500ms);
        const auto now = run.geometry();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->width, 800);
        EXPECT_EQ(now->height, 600);
        EXPECT_EQ(now->x, before->x);
        EXPECT_EQ(now->y, before->y);
        EXPECT_TRUE(pointerHitsWhatIsDrawn());
    }
    EXPECT_EQ(run.quitThroughTheCloseQuestion(), 0);
}

// ----- keys -------------------------------------------------------------------

constexpr Place kDialogNo {490, 342}, kDialogNoFill {424, 352};

// Pixels that differ between two shots of the same size.
int differing(const Shot& a, const Shot& b) {
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!near(a.at(x, y), b.at(x, y), 8)) ++count;
    return count;
}

TEST(Program, KeysInTheBackToTitleDialogChangeNothingBehindIt) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    RunningProgram run;
    ASSERT_NO_FATAL_FAILURE(startFromTheTitle(run));
    ASSERT_TRUE(toTheChoices(run)) << "the choices never appeared";

    // The system menu's title item asks over the choices.
    run.moveTo(kAside);
    ASSERT_NO_FATAL_FAILURE(askBackToTitle(run));
    std::this_thread::sleep_for(300ms);
    const Shot asked = run.shot();
    ASSERT_TRUE(asked.valid());

    // Down would focus a choice behind the dialog, Return would take it.
    run.focus();
    run.tapKey("Down");
    run.tapKey("Return");
    std::this_thread::sleep_for(1s);
    const Shot after = run.shot();
    ASSERT_TRUE(after.valid());
    EXPECT_EQ(differing(asked, after), 0) << "a key drew over the dialog";

    // No: the choices stand as they were, and only now the keys take one.
    ASSERT_TRUE(run.press(kDialogNo, kDialogNoFill)) << "the no button never took the focus";
    run.moveTo(kAside);
    ASSERT_TRUE(run.shows([](const Shot& s) { return bluish(s.at(kChoiceGardenInside.x, kChoiceGardenInside.y)); }))
        << "the choices were gone after the dialog";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(bluish(run.shot().at(kChoiceGardenInside.x, kChoiceGardenInside.y)))
        << "a choice was taken under the dialog";
    run.focus();
    run.tapKey("Down");
    run.tapKey("Return");
    EXPECT_TRUE(run.shows([](const Shot& s) { return !bluish(s.at(kChoiceGardenInside.x, kChoiceGardenInside.y)); }))
        << "the keys took no choice after the dialog";
    EXPECT_EQ(run.quitThroughTheCloseQuestion(), 0);
}

// Pixels of the garden's lawn in a read-back of any size: the garden shows
// however the picture is placed.
int lawnPixels(const Shot& s) {
    if (s.pixels.size() < static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 3u) return 0;
    int count = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (lawnAt(s.at(x, y))) ++count;
    return count;
}

// Openbox on the X server while it lives, set up from a scratch directory so
// that no user's settings are read; a window manager that makes windows full
// screen. It is gone from the server when this ends.
class WindowManager {
public:
    WindowManager()
        : x_(plat::XDriver::connect()),
          config_(home_.write("rc.xml", bytes(config(home_.write("menu.xml", bytes(kMenu)))))),
          openbox_({"/usr/bin/openbox", "--sm-disable", "--config-file", config_},
                   {"HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.path(), "XDG_CACHE_HOME=" + home_.path(),
                    "XDG_DATA_HOME=" + home_.path()}) {}
    ~WindowManager() {
        openbox_.kill();
        if (x_) eventually([&] { return !x_->windowManagerRunning(); }, 10s);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once it manages the screen.
    bool up() {
        return x_ && openbox_.started() && eventually([&] { return x_->windowManagerRunning(); }, 30s);
    }

private:
    // An empty menu, and no key or mouse bindings: Alt+Enter reaches the game.
    static constexpr std::string_view kMenu =
        "<?xml version=\"1.0\"?>\n<openbox_menu xmlns=\"http://openbox.org/3.4/menu\"></openbox_menu>\n";
    static std::string config(const std::string& menu) {
        return "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><menu><file>" + menu +
               "</file></menu></openbox_config>\n";
    }
    static std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

    std::unique_ptr<plat::XDriver> x_;
    tools::ScratchDir home_;
    std::string config_;
    Child openbox_;
};

// Alt+Enter as four key events at once, with the pointer's focus on the
// garden (a plain Enter would take it): the window covers the screen, a second
// one brings back the 800 x 600 window with the choices, and the choice is
// never taken.
TEST(Program, AQuickAltEnterSwitchesTheModeAndTakesNoChoice) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    WindowManager wm;
    ASSERT_TRUE(wm.up()) << "openbox did not start (scripts/setup.sh installs it)";
    RunningProgram run;
    ASSERT_NO_FATAL_FAILURE(startFromTheTitle(run));
    ASSERT_TRUE(toTheChoices(run)) << "the choices never appeared";
    run.moveTo(kChoiceGarden);
    std::this_thread::sleep_for(500ms);
    ASSERT_LT(lawnPixels(run.shot()), 100);
    const auto screen = run.screen();
    auto sized = [&](int width, int height) {
        return eventually(
            [&] {
                const auto g = run.geometry();
                return g && g->width == width && g->height == height;
            },
            10s);
    };
    // The choice was not taken: the garden does not come, over a while
    // longer than the pause that follows a switch.
    auto noGarden = [&] {
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(500ms);
            if (lawnPixels(run.shot()) >= 100) return false;
        }
        return true;
    };

    run.focus();
    run.tapChord({"Alt_L", "Return"});
    ASSERT_TRUE(sized(screen.width, screen.height)) << "Alt+Enter did not make the window full screen";
    ASSERT_TRUE(noGarden()) << "Alt+Enter took the focused choice";

    run.focus();
    run.tapChord({"Alt_L", "Return"});
    ASSERT_TRUE(sized(800, 600)) << "a second Alt+Enter did not bring the window back";
    ASSERT_TRUE(noGarden()) << "the second Alt+Enter took the focused choice";
    EXPECT_TRUE(bluish(run.shot().at(kChoiceGardenInside.x, kChoiceGardenInside.y)))
        << "the window came back without the choices";
    EXPECT_EQ(run.quitThroughTheCloseQuestion(), 0);
}

}  // namespace
