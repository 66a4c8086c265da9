// Scripts run through the tick driver: the condition forms, re-dispatch
// chains, timers, skip and auto mode, script menus clicked in their wait.
#include <functional>
#include <string>
#include <vector>

#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "tests/player/tick_driver.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"

namespace {

using playertest::TickFixture;
using tools::RecordPayload;
using tools::ScriptWriter;

// Payload of the 'R' record that assigns a register: '=', the register number, the value. Both
// numbers are cut to signed 16 bits, so a test value must lie in -32768 .. 32767.
RecordPayload setRegister(int reg, int value) {
    return RecordPayload().ch('=').s16(static_cast<std::int16_t>(reg)).s16(static_cast<std::int16_t>(value));
}

class TickScripts : public TickFixture {};

// ----- condition forms ------------------------------------------------------

struct ConditionCase {
    const char* name;
    RecordPayload condition;
    // Called between the scenario's start and the first frame, so the values are in place when the
    // condition runs; null where the case needs none.
    std::function<void(TScnPlay&)> setup;
    bool holds;   // the condition's value
    bool tested;  // false: a form that tests nothing, so IF and IF NOT both run the block
};

RecordPayload flag(char op, int index) { return RecordPayload().ch('F').ch(op).s16(static_cast<std::int16_t>(index)); }
// With source 'V' register r is compared with value itself, with 'R' value is the number of a
// second register. reg('R', '>', '=', 3, 4) asks whether register 3 >= register 4. op2 is a blank
// when the operator has one character.
RecordPayload reg(char source, char op, char op2, int r, int value) {
    return RecordPayload().ch('R').ch(source).ch(op).ch(op2).s16(static_cast<std::int16_t>(r)).s16(
        static_cast<std::int16_t>(value));
}
// Captures by value, because the returned function is kept in the case table and runs after this
// call has returned.
auto regs(int r3, int r4) {
    return [=](TScnPlay& p) {
        p.Registers[3] = static_cast<std::int16_t>(r3);
        p.Registers[4] = static_cast<std::int16_t>(r4);
    };
}
auto flag5(int v) {
    return [=](TScnPlay& p) { p.Flags[5] = static_cast<std::uint8_t>(v); };
}

TEST_F(TickScripts, EveryConditionFormForIfAndIfNot) {
    std::uint8_t hostFlag = 1;
    const auto hostFlags = [&](TScnPlay& p) {
        p.Flags[5] = 0;
        p.OnGetFlag = [&](int index) { return index == 5 ? &hostFlag : nullptr; };
    };
    const ConditionCase cases[] = {
        {"flag + set", flag('+', 5), flag5(1), true, true},
        {"flag + clear", flag('+', 5), flag5(0), false, true},
        {"flag - clear", flag('-', 5), flag5(0), true, true},
        {"flag - set", flag('-', 5), flag5(1), false, true},
        {"flag other op clear", flag('?', 5), flag5(0), true, true},
        {"flag outside the table", flag('+', 4000), flag5(1), false, true},
        {"flag from the host", flag('+', 5), hostFlags, true, true},
        {"flag the host has no byte for", flag('-', 6), hostFlags, true, true},
        {"reg = value", reg('V', '=', ' ', 3, 4), regs(4, 0), true, true},
        {"reg = other value", reg('V', '=', ' ', 3, 5), regs(4, 0), false, true},
        {"reg < greater", reg('V', '<', ' ', 3, 5), regs(4, 0), true, true},
        {"reg < equal", reg('V', '<', ' ', 3, 4), regs(4, 0), false, true},
        {"reg <= equal", reg('V', '<', '=', 3, 4), regs(4, 0), true, true},
        {"reg > less", reg('V', '>', ' ', 3, 3), regs(4, 0), true, true},
        {"reg > equal", reg('V', '>', ' ', 3, 4), regs(4, 0), false, true},
        {"reg >= equal", reg('V', '>', '=', 3, 4), regs(4, 0), true, true},
        {"reg >= reg equal", reg('R', '>', '=', 3, 4), regs(4, 4), true, true},
        {"reg >= reg greater", reg('R', '>', '=', 3, 4), regs(4, 5), false, true},
        {"reg = reg", reg('R', '=', ' ', 3, 4), regs(-7, -7), true, true},
        {"reg signed", reg('V', '<', ' ', 3, 1), regs(-1, 0), true, true},
        {"reg unknown op", reg('V', '!', '=', 3, 4), regs(4, 0), false, true},
        {"reg = op2 only", reg('V', '=', '=', 3, 4), regs(4, 0), true, true},
        {"scene seen", RecordPayload().ch('@').cstr("main"), nullptr, true, true},
        {"scene not seen", RecordPayload().ch('@').cstr("other"), nullptr, false, true},
        {"other form", RecordPayload().ch('X').ch('+').s16(5), flag5(0), false, false},
        {"no form at all", RecordPayload(), nullptr, false, false},
    };
    for (const TSystemOp op : {TSystemOp::If, TSystemOp::IfNot}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (op == TSystemOp::If ? "IF " : "IF NOT ") << c.name);
            scenario = tools::ArcWriter();
            player->OnGetFlag = nullptr;
            player->Registers[10] = 0;
            ScriptWriter w;
            w.system(op, c.condition);
            w.record(TRecordKind::Register, setRegister(10, 1));  // the block
            w.system(TSystemOp::Else);
            w.record(TRecordKind::Register, setRegister(10, 2));
            w.system(TSystemOp::EndIf);
            w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
            startScript(w);
            if (c.setup) c.setup(*player);
            driver.frame();
            const bool runs = !c.tested || c.holds == (op == TSystemOp::If);
            EXPECT_EQ(player->Registers[10], runs ? 1 : 2);
            EXPECT_EQ(player->State, psClickWait);
        }
    }
}

TEST_F(TickScripts, SceneSeenSubOperations) {
    ScriptWriter w;
    w.system(TSystemOp::IfSeen, RecordPayload().cstr("main"));
    w.record(TRecordKind::Register, setRegister(10, 1));
    w.system(TSystemOp::EndIf);
    w.system(TSystemOp::IfNotSeen, RecordPayload().cstr("main"));
    w.record(TRecordKind::Register, setRegister(11, 1));
    w.system(TSystemOp::EndIf);
    w.system(TSystemOp::IfSeen, RecordPayload().cstr("never"));
    w.record(TRecordKind::Register, setRegister(12, 1));
    w.system(TSystemOp::EndIf);
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    driver.frame();
    EXPECT_EQ(player->Registers[10], 1);
    EXPECT_EQ(player->Registers[11], 0);
    EXPECT_EQ(player->Registers[12], 0);
}

// ----- the re-dispatch loop --------------------------------------------------

TEST_F(TickScripts, AChainOfReDispatchingRecordsCostsNoFrames) {
    ScriptWriter w;
    for (int i = 0; i < 200; ++i) w.system(static_cast<std::uint8_t>(4 + (i % 2) * 3));  // ENDIF, 7
    w.system(TSystemOp::TimerStart);
    w.system(TSystemOp::TimerWait, RecordPayload().u32(0));  // a timer wait that ends at once
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    EXPECT_EQ(driver.frame(), psRun);  // the timer wait needs its own dispatch
    EXPECT_EQ(driver.frame(), psClickWait);
}

TEST_F(TickScripts, ARecordChainThatNeverStopsStillEndsTheTick) {
    ScriptWriter w;
    w.label("again");
    w.system(TSystemOp::EndIf);
    w.jump("again");
    startScript(w);
    EXPECT_EQ(driver.frame(), psRun);
    EXPECT_EQ(driver.frame("R"), psRun);  // the next frame runs, input is taken
}

// '.' 0 ends the scenario itself (Running false), so later ticks only repaint.
TEST_F(TickScripts, EndingTheScenarioStopsTheTicks) {
    ScriptWriter w;
    w.system(TSystemOp::EndScenario);
    startScript(w);
    driver.run(". . .");
    EXPECT_EQ(player->State, psEnded);
    EXPECT_FALSE(player->Running);
    EXPECT_EQ(host.only("OnEnd").size(), 1u);
}

TEST_F(TickScripts, ReturnWithoutCallerEndsAndPauses) {
    ScriptWriter w;
    w.system(TSystemOp::Return);
    startScript(w);
    driver.frame();
    EXPECT_EQ(player->State, psEnded);
    EXPECT_TRUE(player->Paused);
    EXPECT_EQ(host.only("OnEnd"), std::vector<std::string> {"OnEnd null"});
}

// ----- timers ------------------------------------------------------------------

TEST_F(TickScripts, TimerAcrossTheClocksWrap) {
    clock.advance(0xFFFFFFFFu - 100);
    ScriptWriter w;
    w.system(TSystemOp::TimerStart);
    w.system(TSystemOp::TimerWait, RecordPayload().u32(330));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    // Each frame is 33 ms: the deadline 330 ms after the base falls in frame 11.
    EXPECT_EQ(driver.run(". . . . . . . . . ."), "13 13 13 13 13 13 13 13 13 13");
    EXPECT_EQ(driver.frame(), psRun);
    EXPECT_EQ(driver.frame(), psClickWait);
}

TEST_F(TickScripts, APastDeadlineGoesOn) {
    ScriptWriter w;
    w.system(TSystemOp::TimerStart);
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(2));
    w.system(TSystemOp::TimerWait, RecordPayload().u32(10));  // 10 ms after the base, which lies frames back
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    EXPECT_EQ(driver.run(". . . . ."), "6 6 1 0 0");
}

// ----- skip, instant and auto --------------------------------------------------

TEST_F(TickScripts, WaitsEndAtOnceWhileSkipping) {
    ScriptWriter w;
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    w.system(TSystemOp::CornerWait);
    startScript(w);
    EXPECT_EQ(driver.frame(), psClickWait);
    player->SetSkip(true);
    // Each click wait ends at once, the records after it run in the next
    // tick; the corner wait is left only by the next action.
    EXPECT_EQ(driver.run(". . . . . . E"), "1 0 1 0 1 18 99");  // Enter: on to the end
}

TEST_F(TickScripts, AutoModeRunsClickWaitsByItself) {
    ScriptWriter w;
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    w.record(TRecordKind::Register, setRegister(10, 1));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    player->SetAutoMode(true);
    EXPECT_EQ(driver.run(". . . . . . ."), "0 6 6 6 6 1 0");
    EXPECT_EQ(player->Registers[10], 1);
}

TEST_F(TickScripts, CtrlHeldSkipsAPageOfText) {
    ScriptWriter w;
    w.message(1);
    w.text("\x82\xA0\x82\xA2\x82\xA4/p");  // あいう and a page wait
    w.message(2);
    w.text("\x82\xA6\x82\xA8");  // えお
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    EXPECT_EQ(driver.frame(), psTyping);
    driver.frame("^");
    const int frames = driver.runUntil(psClickWait, 20);
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 6);
    driver.frame("v");
    EXPECT_FALSE(player->SkipOn);
}

// ----- script menus in their wait ----------------------------------------------

std::vector<std::uint8_t> picture(int x, int y, int w, int h, std::uint8_t shade) {
    return tools::solidBM(x, y, w, h, {shade, shade, shade});
}

std::vector<std::uint8_t> twoItemMenu(int background) {
    tools::MbfWriter m;
    // A background of 0 leaves the base picture out, so the menu consists of its items alone;
    // other values give a full 800 x 600 base in that shade.
    if (background > 0) m.setBase(picture(0, 0, 800, 600, static_cast<std::uint8_t>(background)));
    // Both pictures of an item cover the same rectangle and differ in shade, 100 for N_ and 150
    // for F_, so a pixel tells which one is drawn. Left spans x 100 .. 149, right x 300 .. 349,
    // both y 100 .. 149.
    m.add("N_left", picture(100, 100, 50, 50, 100));
    m.add("F_left", picture(100, 100, 50, 50, 150));
    m.add("N_right", picture(300, 100, 50, 50, 100));
    m.add("F_right", picture(300, 100, 50, 50, 150));
    return m.build();
}

// Script: open the menu, wait; each item's label sets register 10.
ScriptWriter menuScript(TSystemOp openOp, const char* menu) {
    ScriptWriter w;
    w.system(openOp, RecordPayload().cstr(menu));
    w.system(TSystemOp::MenuWait);
    w.label("left");
    w.record(TRecordKind::Register, setRegister(10, 1));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    w.label("right");
    w.record(TRecordKind::Register, setRegister(10, 2));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    return w;
}

TEST_F(TickScripts, AClickOnAnItemOfMenuAContinuesAtItsLabel) {
    data.add("Data\\Choice.mbf", twoItemMenu(40));
    installData();
    startScript(menuScript(TSystemOp::OpenMenuA, "Choice.mbf"));
    driver.pointer(700, 500);
    EXPECT_EQ(driver.run("> . E S"), "10 10 10 10");  // keys do nothing without choices
    driver.pointer(320, 120);
    EXPECT_EQ(driver.frame(">"), psMenuWait);
    EXPECT_EQ(host.only("OnCommand"), std::vector<std::string> {"OnCommand MenuFocus"});
    EXPECT_EQ(driver.frame("L"), psClickWait);
    EXPECT_EQ(player->Registers[10], 2);
    EXPECT_TRUE(player->MenuA);  // the menu stays open
    // A right press with menu A open hides nothing.
    driver.frame("R");
    EXPECT_FALSE(player->WindowHidden);
}

TEST_F(TickScripts, MenuBIsDrawnByTheMenuWaitAndItsClickRuns) {
    data.add("Pick.mbf", twoItemMenu(0));
    installData();
    startScript(menuScript(TSystemOp::OpenMenuB, "Pick.mbf"));
    driver.pointer(120, 120);
    EXPECT_EQ(driver.frame(), psMenuWait);
    EXPECT_EQ(box.PixelAddress(box.BackBuffer.get(), 120, 120)[0], 100);
    EXPECT_EQ(driver.frame(">L"), psClickWait);
    EXPECT_EQ(player->Registers[10], 1);
}

TEST_F(TickScripts, AMenuWaitWithNothingToPickParksTheScript) {
    // A last picture that waits until the player leaves through the shell.
    ScriptWriter w;
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));  // the click that shows the last picture
    w.system(TSystemOp::MenuWait);
    w.record(TRecordKind::Register, setRegister(10, 1));
    w.record(TRecordKind::WaitFrames, RecordPayload().s16(0));
    startScript(w);
    EXPECT_EQ(driver.run(". . L E S R . ^ . v"), "0 0 10 10 10 10 10 10 10 10");
    for (int i = 0; i < 100; ++i) driver.frame();
    EXPECT_EQ(player->State, psMenuWait);
    EXPECT_EQ(player->Registers[10], 0);
    EXPECT_TRUE(player->Running);
    EXPECT_FALSE(player->Paused);
}

}  // namespace
