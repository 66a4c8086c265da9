// Real input into the real window, sent through the X server: the wheel
// reports the pointer's own position, presses made while a message box is
// up are dropped, keys carry their own modifiers, and the window reports its
// appearance and its focus.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/window.h"
#include "platform/xdriver.h"

namespace {

using namespace std::chrono_literals;

bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

// Every event that arrives within the time, or until enough(events) holds:
// a loaded machine may deliver late what normally comes at once.
template <class Enough>
std::vector<plat::InputEvent> drainUntil(plat::Window& window, std::chrono::milliseconds time, Enough enough) {
    std::vector<plat::InputEvent> out;
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end && !enough(out)) {
        if (auto e = window.waitEvent(20)) out.push_back(*e);
    }
    return out;
}

std::vector<plat::InputEvent> drain(plat::Window& window, std::chrono::milliseconds time) {
    return drainUntil(window, time, [](const auto&) { return false; });
}

// Whether one of the events is of the kind.
bool anyOf(const std::vector<plat::InputEvent>& events, plat::InputKind kind) {
    for (const auto& e : events)
        if (e.kind == kind) return true;
    return false;
}

struct Placed {
    std::unique_ptr<plat::Window> window;
    std::unique_ptr<plat::XDriver> x;
    plat::XDriver::Geometry place;
};

std::optional<Placed> openPlaced(const char* title) {
    Placed p;
    p.window = plat::Window::open(title, 800, 600);
    p.x = plat::XDriver::connect();
    if (!p.window || !p.x) return std::nullopt;
    std::vector<plat::XDriver::WindowId> found;
    for (int i = 0; i < 100 && found.empty(); ++i) {
        drain(*p.window, 100ms);
        found = p.x->windowsTitled(title);
    }
    if (found.empty()) return std::nullopt;
    const auto g = p.x->geometry(found.front());
    if (!g) return std::nullopt;
    p.place = *g;
    return p;
}

TEST(WindowInput, TheWheelReportsThePointersOwnPosition) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto p = openPlaced("wheel test");
    ASSERT_TRUE(p);
    // The pointer comes to rest, then the wheel turns without a move between.
    p->x->movePointer(p->place.x + 123, p->place.y + 456);
    drain(*p->window, 200ms);
    p->x->click(5);  // one notch towards the player
    p->x->click(4);  // one notch away
    const auto wheelOf = [](const std::vector<plat::InputEvent>& events) {
        std::vector<plat::InputEvent> out;
        for (const auto& e : events)
            if (e.kind == plat::InputKind::Wheel) out.push_back(e);
        return out;
    };
    const auto turnedTwice = [&](const auto& events) { return wheelOf(events).size() >= 2; };
    const auto wheel = wheelOf(drainUntil(*p->window, 5s, turnedTwice));
    // Nothing more follows.
    for (const auto& e : drain(*p->window, 200ms)) EXPECT_NE(e.kind, plat::InputKind::Wheel);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].wheelNotches, -1);
    EXPECT_EQ(wheel[1].wheelNotches, 1);
    for (const auto& e : wheel) {
        EXPECT_EQ(e.x, 123);
        EXPECT_EQ(e.y, 456);
    }
}

// What a player does while a message box is up: a click at (x, y) on the
// game's window, then Return on the box, again until the box has gone (a
// loaded machine may map it late or lose a key). A box that stays gets the
// close request, so the test fails rather than waiting for ever.
void pressThroughTheBox(int x, int y) {
    auto driver = plat::XDriver::connect();
    if (!driver) return;
    bool seen = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + 90s) {
        std::this_thread::sleep_for(100ms);
        const auto boxes = driver->windowsTitled("");
        if (boxes.empty()) {
            if (seen) return;
            continue;
        }
        if (!seen) {
            driver->movePointer(x, y);
            driver->click(1);
            std::this_thread::sleep_for(200ms);
            seen = true;
        }
        if (std::chrono::steady_clock::now() < start + 60s) {
            driver->focus(boxes.front());
            driver->tapKey("Return");
        } else {
            driver->requestClose(boxes.front());
        }
        std::this_thread::sleep_for(400ms);
    }
}

TEST(WindowInput, PressesMadeWhileAMessageBoxIsUpAreDropped) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto p = openPlaced("box test");
    ASSERT_TRUE(p);
    // The player is a process of its own: the box is shown from a child
    // process that SDL forks, and a thread of this one could hold a lock
    // (under the sanitizers, the allocator's) that the child then waits for.
    const pid_t user = fork();
    if (user == 0) {
        pressThroughTheBox(p->place.x + 20, p->place.y + 20);
        _exit(0);
    }
    ASSERT_GT(user, 0);
    plat::dialogs().showMessage("box");
    ::kill(user, SIGKILL);
    ::waitpid(user, nullptr, 0);
    std::this_thread::sleep_for(200ms);
    for (const auto& e : drain(*p->window, 300ms)) EXPECT_NE(e.kind, plat::InputKind::MouseDown);
    // Afterwards presses arrive again.
    p->x->click(1);
    const auto pressed = [](const auto& events) { return anyOf(events, plat::InputKind::MouseDown); };
    EXPECT_TRUE(pressed(drainUntil(*p->window, 5s, pressed)));
}

TEST(WindowInput, KeysCarryTheModifiersTheyWereMadeWith) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto p = openPlaced("modifier test");
    ASSERT_TRUE(p);
    const auto main = p->x->windowsTitled("modifier test");
    ASSERT_FALSE(main.empty());
    p->x->focus(main.front());
    drain(*p->window, 200ms);
    // Quick chords, all over before the window reads its queue, then a
    // plain Return.
    constexpr int kChords = 8;
    for (int i = 0; i < kChords; ++i) p->x->tapChord({"Alt_L", "Return"});
    p->x->tapKey("Return");
    const auto returns = [](const std::vector<plat::InputEvent>& events) {
        std::vector<plat::InputEvent> out;
        for (const auto& e : events)
            if (e.kind == plat::InputKind::KeyDown && e.key == plat::vk::Return) out.push_back(e);
        return out;
    };
    const auto all = [&](const auto& events) { return returns(events).size() >= kChords + 1; };
    const auto events = drainUntil(*p->window, 5s, all);
    const auto enters = returns(events);
    ASSERT_EQ(enters.size(), kChords + 1u);
    for (int i = 0; i < kChords; ++i) EXPECT_TRUE(enters[i].alt) << "chord " << i;
    EXPECT_FALSE(enters.back().alt);
    // Alt's own release carries no Alt any more.
    for (const auto& e : events) {
        if (e.kind != plat::InputKind::KeyUp || e.key != plat::vk::Menu) continue;
        EXPECT_FALSE(e.alt);
    }
}

TEST(WindowInput, AHiddenWindowReportsItsAppearance) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto window = plat::Window::open("shown test", 800, 600, true);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(anyOf(drain(*window, 200ms), plat::InputKind::Shown));
    window->show();
    const auto shown = [](const auto& events) { return anyOf(events, plat::InputKind::Shown); };
    EXPECT_TRUE(shown(drainUntil(*window, 5s, shown)));
    const plat::DisplaySize desktop = window->desktopSize();
    EXPECT_EQ(desktop.width, 1024);
    EXPECT_EQ(desktop.height, 768);
    // Without a window manager nothing would make the window cover the screen.
    EXPECT_FALSE(window->canFullScreen());
    window->setCursor(plat::CursorShape::Busy);
    window->setCursor(plat::CursorShape::Arrow);
    window->setCursor(plat::CursorShape::Default);
}

// The program's boxes, shown one after the other over its window: the
// first, wider box takes the keyboard and is answered; while the second is
// up, what the first covered shows the window's picture again, not the
// first box. A process of its own plays the user (see above) and reports by
// its exit code.
enum BoxUser { kBoxesSeen = 0, kNoFirstBox, kNoSecondBox, kStalePixels };

int answerTwoBoxes(plat::XDriver::WindowId game, const char* caption) {
    auto x = plat::XDriver::connect();
    if (!x) return kNoFirstBox;
    auto waitBox = [&]() -> std::optional<plat::XDriver::WindowId> {
        for (int i = 0; i < 300; ++i) {
            const auto open = x->windowsTitled(caption);
            if (!open.empty()) return open.front();
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    };
    // Return on the box until it has gone (a key may come before it listens).
    // The next box may get the same window number, not the same width.
    auto answer = [&](plat::XDriver::WindowId box) {
        const auto place = x->geometry(box);
        for (int i = 0; i < 75 && place; ++i) {
            const auto open = x->windowsTitled(caption);
            const auto now = x->geometry(box);
            if (std::find(open.begin(), open.end(), box) == open.end() || !now || now->width != place->width) return;
            x->focus(box);
            x->tapKey("Return");
            std::this_thread::sleep_for(400ms);
        }
    };
    const auto first = waitBox();
    if (!first) return kNoFirstBox;
    std::this_thread::sleep_for(300ms);
    const auto firstPlace = x->geometry(*first);
    answer(*first);
    // The first has gone (its window's number may come back for the second).
    const auto second = waitBox();
    if (!second || !firstPlace) return kNoSecondBox;
    std::this_thread::sleep_for(300ms);
    const auto secondPlace = x->geometry(*second);
    const auto gamePlace = x->geometry(game);
    int width = 0, height = 0;
    const auto shown = x->capture(game, width, height);
    int stale = 0;
    for (int y = 0; y < height && secondPlace && gamePlace; ++y)
        for (int xx = 0; xx < width; ++xx) {
            const int rx = gamePlace->x + xx, ry = gamePlace->y + y;
            auto inside = [&](const plat::XDriver::Geometry& g) {
                return rx >= g.x && rx < g.x + g.width && ry >= g.y && ry < g.y + g.height;
            };
            if (!inside(*firstPlace) || inside(*secondPlace)) continue;
            const std::uint8_t* p = &shown[(static_cast<std::size_t>(y) * width + xx) * 3];
            if (p[0] != 40 || p[1] != 160 || p[2] != 200) ++stale;
        }
    answer(*second);
    return stale == 0 ? kBoxesSeen : kStalePixels;
}

TEST(WindowInput, TheProgramsBoxesLeaveNothingBehindAndTakeNoFocusFromIt) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto p = openPlaced("boxes test");
    ASSERT_TRUE(p);
    const std::vector<std::uint8_t> picture(800u * 600u * 3u, 0);
    std::vector<std::uint8_t> colour = picture;
    for (std::size_t i = 0; i < colour.size(); i += 3) {
        colour[i] = 40;  // blue, green, red
        colour[i + 1] = 160;
        colour[i + 2] = 200;
    }
    p->window->present(plat::DibView {colour.data(), 800, 600, 2400}, 0, 0, 800, 600);
    const auto games = p->x->windowsTitled("boxes test");
    ASSERT_FALSE(games.empty());
    p->x->focus(games.front());
    drain(*p->window, 300ms);

    plat::ProgramDialogs boxes("boxes caption");
    boxes.BeforeBox = [&] { p->window->beforeOwnBox(); };
    boxes.AfterBox = [&] { p->window->afterOwnBox(); };
    const pid_t user = fork();
    if (user == 0) _exit(answerTwoBoxes(games.front(), "boxes caption"));
    ASSERT_GT(user, 0);
    boxes.showMessage("the first box, with a long line of text that makes it wide");
    boxes.showMessage("second");
    int status = 0;
    ASSERT_EQ(::waitpid(user, &status, 0), user);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kBoxesSeen) << "the plain boxes carry the caption, the window was repainted";

    // The keyboard went to each box and came back: the window reports
    // neither as its own focus change.
    for (const auto& e : drain(*p->window, 1000ms)) {
        EXPECT_NE(e.kind, plat::InputKind::Deactivate);
        EXPECT_NE(e.kind, plat::InputKind::Activate);
    }
}

}  // namespace
