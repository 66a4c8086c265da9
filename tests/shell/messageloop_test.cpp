// The message loop: pending events go to the form before each idle frame,
// the loop waits while the form wants no frame, and each kind of event
// reaches its handler.
#include "shell/messageloop.h"

#include <deque>

#include "shell_fixture.h"

namespace shelltest {
namespace {

// A scripted event source stands in for the window. Poll is served from pending and Wait from
// waited, and log keeps the order in which the loop asked for them.
class MessageLoop : public ShellFixture {
protected:
    MessageLoop() { form = createdForm(); }

    // The first function is Poll and the second Wait. Both look at the queues when called, so a
    // test can add events while the loop is running.
    TEventSource source() {
        return {[this]() -> std::optional<plat::InputEvent> {
                    // Logged before the queue is looked at, so a poll that finds nothing counts
                    // too.
                    log.push_back("poll");
                    if (pending.empty()) return std::nullopt;
                    auto e = pending.front();
                    pending.pop_front();
                    return e;
                },
                [this]() -> std::optional<plat::InputEvent> {
                    log.push_back("wait");
                    if (waited.empty()) return std::nullopt;
                    auto e = waited.front();
                    waited.pop_front();
                    return e;
                }};
    }

    static plat::InputEvent event(plat::InputKind kind) {
        plat::InputEvent e;
        e.kind = kind;
        return e;
    }

    std::unique_ptr<TMainForm> form;
    std::deque<plat::InputEvent> pending;
    std::deque<plat::InputEvent> waited;
    std::vector<std::string> log;
};

TEST_F(MessageLoop, ItWaitsUntilTheWindowIsShownThenRunsFramesUntilTheFormCloses) {
    // Not shown: the idle handler wants no frame, so the loop waits; the
    // window's appearance shows the form.
    waited = {event(plat::InputKind::Shown)};
    // Lets the quit close the form without a question.
    form->SkipQuitConfirm = true;
    int frames = 0;
    form->Player->OnRedraw = [&](TScnPlay*) {
        if (++frames == 3) pending.push_back(event(plat::InputKind::Quit));
    };
    form->Player->NeedRedraw = true;
    clock.Sleeps.clear();
    // Each frame of the running form ends with a redraw request, so the hook counts frames.
    auto countingSource = source();
    // The new Poll calls the old one through this copy. Calling countingSource.Poll from inside it
    // would call the new function itself, without end.
    const auto poll = countingSource.Poll;
    countingSource.Poll = [&, poll] {
        form->Player->NeedRedraw = true;
        return poll();
    };
    RunMessageLoop(*form, countingSource);
    EXPECT_TRUE(form->Closed);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "poll");
    EXPECT_EQ(log[1], "wait") << "no frame before the window shows";
    EXPECT_FALSE(form->NotReady);
    EXPECT_EQ(log.back(), "poll") << "the quit was handled before another frame";
}

TEST_F(MessageLoop, EveryPendingEventIsHandledBeforeTheNextFrame) {
    form->FormShow();
    form->ShellState = ssNone;
    pending = {event(plat::InputKind::Activate), event(plat::InputKind::Expose), event(plat::InputKind::Deactivate)};
    form->SkipQuitConfirm = true;
    pending.push_back(event(plat::InputKind::Quit));
    RunMessageLoop(*form, source());
    // Four events and exactly four polls. A "wait" here would mean the loop went idle between
    // events, and a fifth poll that it asked again after the quit had closed the form.
    EXPECT_EQ(log, (std::vector<std::string> {"poll", "poll", "poll", "poll"}));
    EXPECT_TRUE(clock.Sleeps.empty()) << "no frame ran";
}

TEST_F(MessageLoop, ACancelledCloseKeepsTheLoopRunning) {
    form->FormShow();
    form->ShellState = ssNone;
    // The one scripted answer refuses the first quit. The second quit asks again, hence the two
    // questions expected below, and that one closes the form.
    dialogs.answers = {plat::Answer::Cancel};
    pending = {event(plat::InputKind::Quit)};
    int frames = 0;
    auto s = source();
    const auto poll = s.Poll;
    s.Poll = [&, poll]() -> std::optional<plat::InputEvent> {
        // The count goes up only when pending is empty, so the poll that delivers the first quit
        // is left out. The third empty poll queues the second quit and returns it in the same
        // call.
        if (pending.empty() && ++frames == 3) pending.push_back(event(plat::InputKind::Quit));
        return poll();
    };
    RunMessageLoop(*form, s);
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_TRUE(form->Closed);
}

TEST_F(MessageLoop, EventsReachTheirHandlers) {
    form->FormShow();
    form->ShellState = ssPlaying;
    plat::InputEvent move = event(plat::InputKind::MouseMove);
    move.x = 123;
    move.y = 45;
    move.ctrl = true;
    DispatchEvent(*form, move);
    EXPECT_EQ(form->LastX, 123);
    EXPECT_EQ(form->LastY, 45);
    EXPECT_TRUE(form->LastShift.Ctrl);

    form->EnterFullScreen();
    form->ModeSwitching = false;  // the switch is over
    DispatchEvent(*form, event(plat::InputKind::Deactivate));
    EXPECT_FALSE(form->FullScreen) << "losing the focus to another program leaves full screen";

    plat::InputEvent altEnter = event(plat::InputKind::KeyDown);
    altEnter.key = plat::vk::Return;
    altEnter.alt = true;
    DispatchEvent(*form, altEnter);
    EXPECT_TRUE(form->FullScreen);

    window.screen.areas.clear();
    DispatchEvent(*form, event(plat::InputKind::Expose));
    EXPECT_EQ(window.screen.areas, (std::vector<plat::RecordingScreen::Area> {{0, 0, 800, 600}}));
}

}  // namespace
}  // namespace shelltest
