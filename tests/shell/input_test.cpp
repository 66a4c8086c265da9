// Routing of presses and moves: which panel receives an event, in which
// order, and when one that takes it keeps it from the rest.
#include <algorithm>

#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "platform/files.h"
#include "tools/mbfwriter.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// A panel that takes every left press (it has no items), or that turns its
// one screen-wide item's focus on at the first move.
enum class Panel { None, TakesPresses, TakesMoves, Hidden };

// One form serves every row of a test. arrange() swaps in fresh panels and state, the test sends
// one event, and the panels' callbacks write their names to log in the order they ran. The player
// writes nothing there, so receivers() adds it from the flag the player sets when it latches an
// event.
class Routing : public ShellFixture {
protected:
    Routing() {
        form = createdForm();
        form->FormShow();
        form->ShellState = ssPlaying;
    }

    // Writes a one-picture pack to the scratch directory and loads it as a menu, so the tests run
    // against real menu code. Panel::None gives a null pointer, which leaves that panel of the
    // form unset.
    std::unique_ptr<TMenuMan> panel(Panel kind, const std::string& name) {
        if (kind == Panel::None) return nullptr;
        tools::MbfWriter pack;
        if (kind == Panel::TakesMoves) {
            pack.add("N_A", smallPicture(800, 600));
        } else {
            // Hidden gets the same pack as TakesPresses. The two then differ only in SetVisible,
            // so a press that passes a hidden panel does so because of its visibility and not its
            // contents.
            pack.add("P_part", smallPicture(4, 4));
        }
        const std::string path = scratch.write(name + ".mbf", pack.build());
        plat::File file = plat::File::openReadReal(path);
        auto menu = std::make_unique<TMenuMan>(form->Box.get());
        menu->Load(path, file);
        menu->SetVisible(kind != Panel::Hidden);
        // Both callbacks drop the item index and log the panel's name. The log therefore tells
        // which panel took an event, but not whether it was taken as a click or as a focus change.
        menu->OnClick = [this, name](int) { log.push_back(name); };
        menu->OnFocus = [this, name](int) { log.push_back(name); };
        return menu;
    }

    // The order of the fields matters to the tables below. Some rows fill them by position
    // (dialog, config, sys, win, title, state) and others by designators, which C++ wants in
    // declaration order.
    struct Setup {
        Panel dialog = Panel::None, config = Panel::None, sys = Panel::None, win = Panel::None,
              title = Panel::None;
        // A row that names no state runs as if a game were being played.
        TShellState state = ssPlaying;
        bool windowVisible = false;
        bool inFrame = false;
        bool notReady = false;
        bool historyOpen = false;
    };

    // Sets each panel and flag that a Setup describes, including those left at their defaults. A
    // row thus starts without the panels of the row before, though the form is the same one.
    void arrange(const Setup& s) {
        log.clear();
        form->Dialog = panel(s.dialog, "dialog");
        form->ConfigMenu = panel(s.config, "config");
        form->SysMenu = panel(s.sys, "sys");
        form->WinMenu = panel(s.win, "win");
        form->TitleMenu = panel(s.title, "title");
        form->ShellState = s.state;
        form->Player->WindowVisible = s.windowVisible;
        form->Player->HistoryOpen = s.historyOpen;
        form->InFrame = s.inFrame;
        form->NotReady = s.notReady;
        // receivers() takes these flags as the sign that the player latched the current event. One
        // left over from an earlier row would put "player" into a row where it has no place.
        form->Player->ClickPending = false;
        form->Player->MovePending = false;
    }

    // The receivers in routing order: the panels that took the event, with
    // "player" where the player latched it: a press just before the title
    // menu (the one receiver after it), a move before every panel.
    std::vector<std::string> receivers(bool latched, bool beforePanels) const {
        std::vector<std::string> out = log;
        // With beforePanels false the name goes in front of "title", or at the end when the title
        // menu took nothing: {"title"} becomes {"player", "title"}, and an empty log becomes
        // {"player"}. The position comes from this line, since the log itself can't show when the
        // player was reached.
        if (latched) out.insert(beforePanels ? out.begin() : std::find(out.begin(), out.end(), "title"), "player");
        return out;
    }

    std::unique_ptr<TMainForm> form;
    std::vector<std::string> log;
};

TEST_F(Routing, APressGoesToTheFirstReceiverThatTakesIt) {
    using P = Panel;
    struct Case {
        const char* name;
        Setup setup;
        plat::MouseButton button;
        std::vector<std::string> receivers;
    };
    const auto left = plat::MouseButton::Left;
    // Several rows expect an empty list. There the press is swallowed: neither a panel's callback
    // nor the player's latch may show it, although panels that would take it stand further down
    // the order.
    const Case cases[] = {
        {"an open dialog takes it alone", {P::TakesPresses, P::TakesPresses, P::TakesPresses, P::TakesPresses,
                                           P::TakesPresses}, left, {"dialog"}},
        {"a dialog that does not take it keeps it all the same", {P::TakesMoves, P::None, P::TakesPresses},
         left, {}},
        {"the settings screen takes it alone", {P::None, P::TakesPresses, P::TakesPresses, P::TakesPresses,
                                                P::TakesPresses, ssSettings}, left, {"config"}},
        {"the settings screen keeps it even without its panel", {P::None, P::None, P::TakesPresses,
                                                                 P::TakesPresses, P::TakesPresses, ssSettings},
         left, {}},
        {"dropped during a frame", {.sys = P::TakesPresses, .title = P::TakesPresses, .inFrame = true}, left, {}},
        {"dropped before the form is ready", {.sys = P::TakesPresses, .notReady = true}, left, {}},
        {"the system menu first", {.sys = P::TakesPresses, .win = P::TakesPresses, .title = P::TakesPresses},
         left, {"sys"}},
        {"a hidden system menu passes it on", {.sys = P::Hidden, .win = P::TakesPresses}, left, {"win"}},
        {"window buttons take it while a game is played", {.win = P::TakesPresses, .state = ssPlaying}, left,
         {"win"}},
        {"nothing takes it: the player latches it", {.sys = P::Hidden, .win = P::Hidden}, left, {"player"}},
        {"window buttons take it while the message window shows",
         {.win = P::TakesPresses, .title = P::TakesPresses, .state = ssTitle, .windowVisible = true}, left,
         {"win"}},
        {"on the title without the message window the buttons are passed over",
         {.win = P::TakesPresses, .title = P::TakesPresses, .state = ssTitle}, left, {"player", "title"}},
        {"a right click in a scripted movie without a movie is dropped",
         {.title = P::TakesPresses, .state = ssMovie}, plat::MouseButton::Right, {}},
        {"a left click in a scripted movie goes on to the panels",
         {.win = P::TakesPresses, .state = ssMovie, .windowVisible = true}, left, {"win"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrange(c.setup);
        form->FormMouseDown(c.button, TShiftState {}, 10, 10);
        EXPECT_EQ(receivers(form->Player->ClickPending, false), c.receivers);
    }
}

TEST_F(Routing, ATakenDialogPressAsksForARedraw) {
    arrange({.dialog = Panel::TakesPresses});
    // Cleared after arrange(), so that a true value below can only come from the press.
    form->Player->NeedRedraw = false;
    form->FormMouseDown(plat::MouseButton::Left, TShiftState {}, 1, 1);
    EXPECT_TRUE(form->Player->NeedRedraw);
}

TEST_F(Routing, AMoveGoesToTheFirstReceiverThatTakesIt) {
    using P = Panel;
    struct Case {
        const char* name;
        Setup setup;
        std::vector<std::string> receivers;
    };
    const Case cases[] = {
        {"an open dialog takes it alone", {P::TakesMoves, P::None, P::TakesMoves, P::TakesMoves, P::TakesMoves},
         {"dialog"}},
        {"the history view gives it to the player alone",
         {.sys = P::TakesMoves, .win = P::TakesMoves, .title = P::TakesMoves, .windowVisible = true,
          .historyOpen = true},
         {"player"}},
        {"the settings screen takes it alone", {P::None, P::TakesMoves, P::TakesMoves, P::TakesMoves,
                                                P::TakesMoves, ssSettings}, {"config"}},
        {"window buttons while the message window shows, then stop",
         {.sys = P::TakesMoves, .win = P::TakesMoves, .windowVisible = true}, {"player", "win"}},
        {"window buttons are passed over without the message window",
         {.sys = P::TakesMoves, .win = P::TakesMoves}, {"player", "sys"}},
        {"a hidden system menu is passed over", {.sys = P::Hidden, .title = P::TakesMoves}, {"player", "title"}},
        {"moves are routed during a frame and before the form is ready",
         {.title = P::TakesMoves, .inFrame = true, .notReady = true}, {"player", "title"}},
    };
    // The form ignores a move to the place it already holds, so each row needs a new one. The
    // increment comes before the call, which sends the seven rows to x = 101 up to 107.
    int x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arrange(c.setup);
        form->FormMouseMove(TShiftState {}, ++x, 50);
        EXPECT_EQ(receivers(form->Player->MovePending, true), c.receivers);
        // The position is kept in every row, also where the dialog or the settings screen takes
        // the move and the player never latches it.
        EXPECT_EQ(form->LastX, x);
        EXPECT_EQ(form->LastY, 50);
    }
}

TEST_F(Routing, AMoveToTheSamePlaceChangesNothing) {
    // The title menu's item covers the screen, so the first move gives it the focus and logs
    // "title". Locking and unlocking then makes the item ready to be focused again; otherwise an
    // empty log after the second move would prove nothing.
    arrange({.title = Panel::TakesMoves});
    form->FormMouseMove(TShiftState {}, 30, 40);
    EXPECT_EQ(log, std::vector<std::string> {"title"});
    log.clear();
    form->TitleMenu->SetLocked(true);  // drops its focus: a new move would refocus it
    form->TitleMenu->SetLocked(false);
    TShiftState shift;
    // The second move differs from the first in Ctrl alone, which shows that the comparison goes
    // by position and returns before the shift state is stored.
    shift.Ctrl = true;
    form->FormMouseMove(shift, 30, 40);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(form->LastShift.Ctrl) << "not even the shift state is kept";
}

}  // namespace
}  // namespace shelltest
