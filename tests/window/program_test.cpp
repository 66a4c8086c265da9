// The real program as a separate process: one copy per user, and a run on
// the sample game under the X server that scripts/test.sh provides, driven by
// real input, ending through the close question.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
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
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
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
    // The X11 and GL driver libraries that SDL loads keep allocations until
    // the process ends, some from modules already unloaded, which no
    // suppression can name (as in the window suite): the leak check of this
    // run is off. The program's own teardown is leak-checked in-process by
    // Startup.TheSampleGameStartsWithoutAMessage.
    Child game({kProgram, kSample}, {"XDG_RUNTIME_DIR=" + runtime.path(), "SDL_VIDEODRIVER=x11",
                                     "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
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

}  // namespace
