// The game program: one copy per user, the main window, the form, the loop.
#include <cstdio>
#include <exception>

#include "graphics/screenrows.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/instance.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/window.h"
#include "player/scnsound.h"
#include "shell/mainform.h"
#include "shell/messageloop.h"
#include "shell/strings.h"

namespace {
// Exit codes: a second copy, and a start that failed (no window, data files
// missing or damaged, the disc not given, a desktop too small).
constexpr int kExitSecondCopy = 1;
constexpr int kExitStartFailed = 2;
}  // namespace

int main(int argc, char** argv) {
    // A second copy ends at once, showing nothing.
    const plat::InstanceLock lock("TOVAN-Vellomaris");
    if (lock.result() == plat::InstanceLock::Result::AlreadyRunning) return kExitSecondCopy;
    if (lock.result() == plat::InstanceLock::Result::Failed) return 0;

    // Hidden until the form is made: the loop starts once it shows.
    auto window = plat::Window::open(shell_text::kCaption, 800, 600, true);
    if (!window) {
        std::fputs("TovanTrial: the window cannot be opened\n", stderr);
        return kExitStartFailed;
    }
    // Presents convert rows with the engine's vector kernels.
    window->setRowExpander(ExpandRow24To32);
    // The program's boxes carry its title; the window repaints what they
    // cover and does not take them for another application.
    plat::ProgramDialogs boxes(shell_text::kAppTitle);
    boxes.BeforeBox = [&] { window->beforeOwnBox(); };
    boxes.AfterBox = [&] { window->afterOwnBox(); };
    const plat::ScopedDialogs boxScope(boxes);

    TOndariSound sound;
    plat::SystemClock clock;
    plat::Random random;
    plat::MountTableDrives drives;
    const TShellServices services {window.get(), &sound, &clock, &random, &drives};
    TProgramStart start;
    start.ProgramDir = plat::programDirectory();
    for (int i = 1; i < argc; ++i) start.Args.push_back(plat::gamePathFromNative(argv[i]));

    try {
        TMainForm form(services, start);
        if (!form.Terminated) form.FormCreate();
        if (form.Terminated) return kExitStartFailed;
        window->show();
        const TEventSource events {[&] { return window->pollEvent(); }, [&] { return window->waitEvent(100); }};
        RunMessageLoop(form, events);
    } catch (const std::exception& e) {
        plat::dialogs().showMessage(e.what());
    }
    return 0;
}
