// The record loop, jumps, calls and returns, the conditional scans, flags and
// registers, loading and ending a scenario, and the bounds on damaged scripts.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "tests/player/player_fixture.h"
#include "tools/scriptasm.h"

namespace {

using playertest::PlayerFixture;

class Interpreter : public PlayerFixture {
protected:
    // Binding the slots here lets the tests compare recorded events directly. A test that needs a
    // slot unbound clears it after this.
    Interpreter() { host.bindAll(*player); }

    void script(const std::string& entry, const std::string& source) {
        const tools::AssembledScript s = tools::assembleScript(source);
        ASSERT_TRUE(s.ok()) << s.errorLine << ": " << s.error;
        scenario.add(entry, s.bytes);
    }
    // Installs the archive and loads entry.
    void start(const std::string& entry) {
        installScenario();
        player->LoadScenario(entry.c_str());
        host.Events.clear();
    }
    // Runs the records as the tick does in state 1: again while a call asks
    // for re-dispatch and the state is still 1. Returns the number of calls.
    int run(int maxCalls = 100) {
        int calls = 0;
        while (calls < maxCalls) {
            ++calls;
            if (!player->RunCommands() || player->State != psRun) break;
        }
        return calls;
    }
    // Records position by position in the current script.
    int recordOffset(int n) const {
        int pos = 0;
        for (int i = 0; i < n; ++i) pos += player->ScriptBuffer[static_cast<std::size_t>(pos)];
        return pos;
    }
    std::vector<std::string> events(const std::string& prefix) const { return host.only(prefix); }

    plat::RecordingDialogs dialogs;
    // Declared after the recorder it refers to, so it is built later and destroyed earlier.
    // Messages about missing entries land in dialogs.messages.
    plat::ScopedDialogs scopedDialogs {dialogs};
};

TEST_F(Interpreter, LoadScenarioStartsAtTheFirstRecord) {
    script("A", "event 1\ntext x\n");
    start("A");
    EXPECT_EQ(player->State, psRun);
    EXPECT_TRUE(player->Running);
    EXPECT_FALSE(player->Paused);
    EXPECT_EQ(player->EntryName, "A");
    EXPECT_EQ(player->ScriptPos, 0);
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1"}));
    EXPECT_EQ(player->State, psTyping);
}

TEST_F(Interpreter, TheEndByteEndsTheScenario) {
    script("A", "event 1\n");
    start("A");
    player->SkipOn = true;
    EXPECT_FALSE(player->RunCommands());
    EXPECT_FALSE(player->Running);
    EXPECT_EQ(player->State, psEnded);
    EXPECT_EQ(player->ScriptPos, 4);  // stays on the end byte
    EXPECT_TRUE(player->SkipOn);
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnEvent 1", "OnEnd null"}));
}

TEST_F(Interpreter, LabelsAndLocalJumps) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"forward", "jump b\nevent 1\nlabel b\nevent 2\nwait 1\n", {"OnEvent 2"}},
        {"missing label goes on", "jump nowhere\nevent 1\nwait 1\n", {"OnEvent 1"}},
        {"first of two labels wins", "jump b\nlabel b\nevent 1\nlabel b\nevent 2\nwait 1\n", {"OnEvent 1", "OnEvent 2"}},
        {"labels match case", "jump B\nlabel b\nevent 1\nlabel B\nevent 2\nwait 1\n", {"OnEvent 2"}},
        {"backward", "event 0\njump c\nlabel b\nevent 1\nwait 1\nlabel c\njump b\n", {"OnEvent 0", "OnEvent 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario = tools::ArcWriter();
        script("A", c.source);
        start("A");
        run();
        EXPECT_EQ(events("OnEvent"), c.events);
        EXPECT_EQ(player->State, psTimedWait);
    }
}

TEST_F(Interpreter, JumpToAnotherEntryAndLabel) {
    // The empty chapter title matters: a jump to another entry fills an empty title with the
    // entry's name, here "B". The next test shows that a title already set is kept.
    script("A", "chapter \"\"\njump @B:two\nevent 9\n");
    script("B", "label one\nevent 1\nlabel two\nevent 2\nwait 1\n");
    start("A");
    run();
    EXPECT_EQ(player->EntryName, "B");
    EXPECT_EQ(player->ChapterTitle, "B");
    // The new name is reported before the first record of B runs, and event 1 is missing because
    // the jump starts at label two.
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnScriptName B", "OnEvent 2"}));
    EXPECT_TRUE(player->IsSceneSeen("B"));
}

// Labels are those of the script last read: a missing entry keeps them, a
// read entry replaces them.
TEST_F(Interpreter, LabelsFollowTheScriptRead) {
    script("A", "event 1\nlabel a\nevent 2\nwait 1\n");
    script("B", "label b\nevent 3\nwait 1\n");
    start("A");
    const int afterA = recordOffset(2);
    player->JumpTo("@missing");
    player->JumpTo("a");
    EXPECT_EQ(player->ScriptPos, afterA);
    player->JumpTo("@B");
    player->JumpTo("a");
    EXPECT_EQ(player->ScriptPos, 0);  // A's label is gone: the script goes on where it was
    player->JumpTo("b");
    EXPECT_EQ(player->ScriptPos, recordOffset(1));
    player->JumpTo("@A:a");
    EXPECT_EQ(player->ScriptPos, afterA);
}

TEST_F(Interpreter, TrailingColonStartsAtTheFirstRecord) {
    script("A", "jump @B:\n");
    script("B", "event 1\nlabel x\nevent 2\nwait 1\n");
    start("A");
    player->ChapterTitle = "Kept";
    run();
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1", "OnEvent 2"}));
    EXPECT_EQ(player->ChapterTitle, "Kept");
}

TEST_F(Interpreter, JumpsClearTheFastSkipAndTheVoiceOffset) {
    script("A", "jump x\nlabel x\nwait 1\n");
    start("A");
    player->HighSkip = true;
    // A non-zero fill shows how much the jump clears: the four offset bytes become 0 and byte 0
    // keeps its 7.
    player->VoiceRec.fill(7);
    run();
    EXPECT_FALSE(player->HighSkip);
    EXPECT_EQ(player->VoiceRec[0], 7);
    for (int i = 16; i < 20; ++i) EXPECT_EQ(player->VoiceRec[static_cast<std::size_t>(i)], 0);
}

TEST_F(Interpreter, CallsThreeDeepAndBack) {
    script("A", "event 1\ncall @B:in\nevent 5\nret\n");
    // B is longer than C and D, so each return reloads a different script.
    script("B", "label pad\nlabel pad\nlabel in\nevent 2\ncall @C\nevent 4\nret\n");
    script("C", "call @D\nret\n");
    script("D", "event 3\nret\n");
    start("A");
    int calls = 0;
    while (player->State == psRun && calls++ < 20) player->RunCommands();
    EXPECT_EQ(events("OnEvent"),
              (std::vector<std::string> {"OnEvent 1", "OnEvent 2", "OnEvent 3", "OnEvent 4", "OnEvent 5"}));
    EXPECT_EQ(player->EntryName, "A");
    EXPECT_TRUE(player->CallStack.empty());
    EXPECT_EQ(player->State, psEnded);  // the last return found no frame
    EXPECT_EQ(events("OnScriptName"), (std::vector<std::string> {"OnScriptName B", "OnScriptName C", "OnScriptName D"}));
}

TEST_F(Interpreter, ACallPushesTheCallerAndTheOffsetAfterTheRecord) {
    script("A", "event 1\ncall @B\n");
    script("B", "wait 1\n");
    start("A");
    run();
    ASSERT_EQ(player->CallStack.size(), 1u);
    EXPECT_EQ(player->CallStack[0].EntryName, "A");
    // B is the current script by now, so recordOffset cannot measure A beyond position 0. The
    // offset is counted by hand: 4 bytes for the event and 6 for the call give 10.
    EXPECT_EQ(player->CallStack[0].ReturnPos, recordOffset(0) + 4 + 6);
}

TEST_F(Interpreter, ReplayMarkers) {
    script("A", "event 1\nevent 2\nwait 1\n");
    script("B", "ret\n");
    start("A");
    int fired = 0;
    player->OnReplayReturn = [&fired](TScnPlay* sender) {
        EXPECT_EQ(sender, nullptr);
        ++fired;
    };
    // A marker above a normal frame: the return skips it and resumes A.
    player->JumpTo("@B");
    player->CallStack = {tagCALLDATA {"A", 4}, tagCALLDATA {"", 0}};
    player->HighSkip = true;
    run();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(player->OnReplayReturn);
    EXPECT_TRUE(player->Paused);
    EXPECT_FALSE(player->HighSkip);
    EXPECT_EQ(player->EntryName, "A");
    EXPECT_EQ(player->ScriptPos, 4);
    EXPECT_TRUE(player->CallStack.empty());

    // A marker alone ends the scenario.
    player->CallStack = {tagCALLDATA {"", 0}};
    player->ReturnFromCall();
    EXPECT_EQ(player->State, psEnded);
    EXPECT_TRUE(player->CallStack.empty());
    EXPECT_EQ(player->EntryName, "A");
}

TEST_F(Interpreter, ReturnWithAnEmptyStackEnds) {
    for (const char* source : {"ret\nevent 1\n", "rec 0xFF\nevent 1\n"}) {
        scenario = tools::ArcWriter();
        script("A", source);
        start("A");
        player->HighSkip = true;
        EXPECT_FALSE(player->RunCommands());
        EXPECT_EQ(player->State, psEnded);
        EXPECT_FALSE(player->HighSkip);
        EXPECT_TRUE(player->Running);  // the tick in state 99 handles the rest
        EXPECT_TRUE(events("OnEvent").empty());
    }
}

TEST_F(Interpreter, MissingEntriesKeepTheCurrentScript) {
    script("A", "chapter \"\"\njump @Gone\nevent 1\ncall @Gone:x\nevent 2\nwait 1\n");
    start("A");
    run();
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1", "OnEvent 2"}));
    EXPECT_EQ(events("OnScriptName"), (std::vector<std::string> {"OnScriptName Gone", "OnScriptName Gone"}));
    EXPECT_EQ(player->EntryName, "A");
    EXPECT_EQ(player->ChapterTitle, "");
    EXPECT_EQ(dialogs.messages.size(), 2u);
    // The call's frame stays pushed.
    ASSERT_EQ(player->CallStack.size(), 1u);
    EXPECT_EQ(player->CallStack[0].EntryName, "A");

    // A return to a missing entry drops its frame and keeps the script.
    const int pos = player->ScriptPos;
    player->CallStack = {tagCALLDATA {"Gone", 0}};
    player->ReturnFromCall();
    EXPECT_TRUE(player->CallStack.empty());
    EXPECT_EQ(player->EntryName, "A");
    EXPECT_EQ(player->ScriptPos, pos);

    // A load of a missing entry starts nothing.
    player->State = psClickWait;
    player->LoadScenario("Gone");
    EXPECT_EQ(player->EntryName, "A");
    EXPECT_EQ(player->State, psClickWait);
    EXPECT_EQ(player->ScriptPos, pos);
}

TEST_F(Interpreter, FlagsSetClearAndStayInTheirTable) {
    script("A", "flag + 3\nflag * 4\nflag + 4\nflag - 4\nflag + 1024\nflag + -1\nwait 1\n");
    start("A");
    run();
    EXPECT_EQ(player->Flags[3], 1);
    EXPECT_EQ(player->Flags[4], 0);
    EXPECT_EQ(player->FlagAt(1024), 0);
    EXPECT_EQ(player->FlagAt(-1), 0);
    // The event fires for each of the six records, also for 1024 and -1, which lie outside the
    // table and read back as 0. The last valid index is 1023.
    EXPECT_EQ(events("OnFlagChange"), (std::vector<std::string> {"OnFlagChange 3", "OnFlagChange 4", "OnFlagChange 4",
                                                                   "OnFlagChange 4", "OnFlagChange 1024",
                                                                   "OnFlagChange -1"}));
    player->SetFlag(1023, 1);
    EXPECT_EQ(player->FlagAt(1023), 1);
}

TEST_F(Interpreter, RegisterArithmeticWrapsAtSixteenBits) {
    struct Case {
        const char* source;
        int reg;
        int expected;
    };
    // Values are signed 16-bit numbers: 32767 + 1 comes back as -32768, and -32768 - 1 as 32767.
    // The "*" operation leaves the value alone, so 10 stays 10.
    const Case cases[] = {
        {"reg = 5 32767\nreg + 5 1\n", 5, -32768},
        {"reg = 5 -32768\nreg - 5 1\n", 5, 32767},
        {"reg = 7 10\nreg - 7 3\n", 7, 7},
        {"reg = 7 10\nreg * 7 3\n", 7, 10},
        {"reg = 1023 -2\n", 1023, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        scenario = tools::ArcWriter();
        script("A", std::string(c.source) + "wait 1\n");
        start("A");
        // Several cases use the same register, so the values of the case before must not carry
        // over.
        player->ResetVariables();
        run();
        EXPECT_EQ(player->RegisterAt(c.reg), c.expected);
    }
    // Every op fires the change, even one that changes nothing; indexes outside the table are ignored.
    scenario = tools::ArcWriter();
    script("A", "reg * 2 1\nreg = 1024 5\nreg = -1 5\nwait 1\n");
    start("A");
    run();
    EXPECT_EQ(events("OnRegisterChange"),
              (std::vector<std::string> {"OnRegisterChange 2", "OnRegisterChange 1024", "OnRegisterChange -1"}));
    EXPECT_EQ(player->RegisterAt(1024), 0);
    EXPECT_EQ(player->RegisterAt(-1), 0);
}

TEST_F(Interpreter, FrameWaits) {
    script("A", "wait 0\nwait 12\n");
    start("A");
    player->Countdown = 5;
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(player->State, psClickWait);
    EXPECT_EQ(player->Countdown, 0);
    player->State = psRun;
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(player->State, psTimedWait);
    EXPECT_EQ(player->Countdown, 12);
}

TEST_F(Interpreter, HostCommands) {
    script("A", "host Movie\nevent 1\nrec >\nevent 2\nwait 1\n");
    start("A");
    host.CommandAnswer = 0;
    EXPECT_TRUE(player->RunCommands());  // 0 re-dispatches
    EXPECT_EQ(events("OnCommand"), (std::vector<std::string> {"OnCommand Movie"}));
    EXPECT_TRUE(events("OnEvent").empty());
    EXPECT_FALSE(player->RunCommands());  // an empty command does not reach the host
    EXPECT_EQ(events("OnCommand").size(), 1u);
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1", "OnEvent 2"}));

    player->ScriptPos = 0;
    player->State = psRun;
    host.CommandAnswer = 1;  // non-zero goes on
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(events("OnEvent").size(), 4u);

    player->ScriptPos = 0;
    player->State = psRun;
    player->OnCommand = nullptr;  // unbound goes on
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(events("OnEvent").size(), 6u);
}

// Flow of each kind, plain and with the fast skip: the call's result, the
// state after it, and whether the next record ran in the same call.
TEST_F(Interpreter, FlowOfEachKindAndTheFastSkip) {
    enum Result { GoOn, Stop, Redispatch };
    struct Case {
        const char* record;
        bool highSkip;
        Result flow;
        int state;
    };
    const Case cases[] = {
        {"rec 0x00", false, GoOn, psRun},
        {"label x", false, GoOn, psRun},
        {"rec 0x7A hex:0102", false, GoOn, psRun},
        {"chapter T", false, GoOn, psRun},
        {"text Hi", false, Stop, psTyping},
        {"text Hi", true, GoOn, psRun},
        {"page", false, Redispatch, psPageWait},
        {"page", true, GoOn, psRun},
        {"rec # hex:0000000000000000000000000000000000000000", false, Redispatch, psRun},
        {"rec # hex:0000000000000000000000000000000000000000", true, Stop, psRun},
        {"speaker Name", false, GoOn, psRun},
        {"speaker Name", true, Stop, psRun},
        {"effect 1", false, Stop, psScreenEffect},
        {"effect 1", true, GoOn, psRun},
        {"wait 3", false, Stop, psTimedWait},
        {"wait 3", true, Stop, psRun},
        {"music = 2", false, Stop, psRun},
        {"music = 2", true, Stop, psRun},
        {"sound 80 1 0 SE1", false, Stop, psRun},
        {"sound 80 1 0 SE1", true, Stop, psRun},
        {"trans 3", false, Stop, psTransition},
        {"trans 3", true, Stop, psRun},
        {"rec P hex:4F", false, GoOn, psRun},
        {"window X", false, GoOn, psRun},
        {"pic 1 0 0 BG", false, GoOn, psRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + (c.highSkip ? " (fast skip)" : ""));
        scenario = tools::ArcWriter();
        script("A", std::string(c.record) + "\nevent 1\nwait 1\n");
        start("A");
        player->HighSkip = c.highSkip;
        const bool again = player->RunCommands();
        const bool nextRan = !events("OnEvent").empty();
        if (c.flow == GoOn) {
            EXPECT_TRUE(nextRan);
        } else {
            EXPECT_FALSE(nextRan);
            EXPECT_EQ(again, c.flow == Redispatch);
            EXPECT_EQ(player->State, c.state);
            EXPECT_EQ(player->ScriptPos, recordOffset(1));
        }
    }
}

TEST_F(Interpreter, FastSkipTakesEveryTransitionAsNumberZero) {
    script("A", "trans 27\ntrans 5\n");
    start("A");
    player->HighSkip = true;
    player->RunCommands();
    EXPECT_EQ(player->EffectNumber, 0);
    player->HighSkip = false;
    player->State = psRun;
    player->RunCommands();
    EXPECT_EQ(player->EffectNumber, 5);
}

TEST_F(Interpreter, ChapterTitleAndEvents) {
    // The last record but one has the kind of an event but no number behind it.
    script("A", "chapter \"\\x91\\xE6\\x88\\xEA\\x8F\\xCD\"\nevent -3\nrec 0x01\nwait 1\n");
    start("A");
    run();
    EXPECT_EQ(player->ChapterTitle, "\x91\xE6\x88\xEA\x8F\xCD");
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent -3"}));  // the short record fires nothing
}

// Gives the player one window to write to. Its line count starts at 3 so that a message header
// resetting it to 0, or novel mode keeping it, can be told apart.
class MessageRecords : public Interpreter {
protected:
    void SetUp() override {
        player->PlayState.WindowCount = 1;
        // WritePos counts from the start of the window record, not of its store, so this value
        // stands for an empty store.
        window().WritePos = TScnWindowRec::kTextStoreOffset;
        window().LineCount = 3;
    }
    TScnWindowRec& window() { return player->PlayState.Windows[0]; }
};

TEST_F(MessageRecords, HeaderReadBitsAndWindow) {
    script("A", "msg 5\nmsg 70000\nmsg 65535\nwait 1\n");
    start("A");
    player->TextColour = 3;
    player->RunCommands();
    EXPECT_EQ(player->ReadBits[0], 1u << 5);
    EXPECT_EQ(player->ReadBits[8191], 0x80);
    EXPECT_FALSE(player->CurrentMessageRead);
    EXPECT_EQ(player->TextColour, colourIndex(TTextColour::Text));
    EXPECT_EQ(player->CurrentWindow, &window());
    EXPECT_EQ(window().LineCount, 0);
}

TEST_F(MessageRecords, ReadMarkPerMessage) {
    struct Case {
        const char* source;
        bool before;
        bool after;
    };
    // The mark tells whether the bit was already set when the header ran, so the first "msg 5"
    // clears it and a second one sets it.
    const Case cases[] = {
        {"msg 5\n", true, false},
        {"msg 5\nmsg 5\n", false, true},
        {"msg 5\nmsg 70000\n", true, false},  // a large id keeps the mark of the message before
        {"msg 70000\n", true, true},
        {"msg 70000\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        scenario = tools::ArcWriter();
        script("A", std::string(c.source) + "wait 1\n");
        start("A");
        // The bits outlive a load, and message 5 from an earlier case would otherwise count as
        // read.
        player->ReadBits.fill(0);
        player->CurrentMessageRead = c.before;
        player->RunCommands();
        EXPECT_EQ(player->CurrentMessageRead, c.after);
    }
    // The last case, a large id alone, set no bit at all.
    EXPECT_EQ(std::count(player->ReadBits.begin(), player->ReadBits.end(), 0), 8192);
}

TEST_F(MessageRecords, AnUnreadMessageEndsReadOnlySkip) {
    struct Case {
        bool read;
        bool readOnlySkip;
        bool skipRead;
        bool skipAfter;
    };
    // Skip ends when three things meet: the message is unread and both settings are on. Each of
    // the other rows changes one of them, and skip goes on.
    const Case cases[] = {
        {false, true, true, false},  // unread, both settings on: skip stops here
        {true, true, true, true},    // read before: skip goes on
        {false, false, true, true},
        {false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.read << c.readOnlySkip << c.skipRead);
        scenario = tools::ArcWriter();
        script("A", "msg 9\nwait 1\n");
        start("A");
        player->ReadBits.fill(0);
        // Message 9 is bit 1 of byte 1, since 9 / 8 is 1 with remainder 1.
        if (c.read) player->ReadBits[1] = 1 << 1;  // message 9
        player->ReadOnlySkip = c.readOnlySkip;
        player->SkipRead = c.skipRead;
        player->SkipOn = true;
        player->RunCommands();
        EXPECT_EQ(player->SkipOn, c.skipAfter);
        EXPECT_EQ(player->ReadBits[1] & (1 << 1), 1 << 1);  // read now, whatever it was
    }
}

TEST_F(MessageRecords, NovelModeKeepsTheLineCount) {
    script("A", "msg 1\nwait 1\n");
    start("A");
    player->NovelMode = true;
    player->RunCommands();
    EXPECT_EQ(window().LineCount, 3);
}

TEST_F(MessageRecords, TextLineGoesToTheStoreAndStartsTyping) {
    script("A", "msg 1\ntext \"Hello\"\ntext \"World\"\n");
    start("A");
    player->TypingCounter = 9;
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(player->State, psTyping);
    EXPECT_EQ(player->TypingCounter, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(player->TextRecord.data() + 2)), "Hello");
    EXPECT_EQ(player->TextRecord[0], 8);
    EXPECT_EQ(window().LineCount, 1);
    EXPECT_EQ(window().WritePos, TScnWindowRec::kTextStoreOffset + 8);
    EXPECT_EQ(window().TextStore[0], 8);
    EXPECT_EQ(window().TextStore[1], 0x09);
    player->State = psRun;
    player->RunCommands();
    EXPECT_EQ(window().LineCount, 2);
    EXPECT_EQ(window().WritePos, TScnWindowRec::kTextStoreOffset + 16);
    EXPECT_EQ(window().TextStore[10], 'W');
}

TEST_F(MessageRecords, AFullTextStoreTakesNoMoreRecords) {
    std::string source = "msg 1\n";
    const std::string line(200, 'a');
    for (int i = 0; i < 12; ++i) source += "text " + line + "\n";
    script("A", source);
    start("A");
    for (int i = 0; i < 12; ++i) {
        player->State = psRun;
        player->RunCommands();
    }
    // Ten lines of 203 bytes fit; the two after them are typed but neither stored nor counted.
    EXPECT_EQ(window().LineCount, 10);
    EXPECT_EQ(window().WritePos, TScnWindowRec::kTextStoreOffset + 10 * 203);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(player->TextRecord.data() + 2)), line);
}

TEST_F(MessageRecords, PageEnd) {
    struct Case {
        const char* name;
        bool novel;
        bool noWait;
        int state;
        std::uint32_t flags;
        bool onWait;
    };
    const Case cases[] = {
        {"page wait", false, false, psPageWait, 2, true},
        {"no-wait mark", false, true, psRun, 2, true},
        {"novel mode", true, false, psRun, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario = tools::ArcWriter();
        script("A", "msg 1\npage\nevent 1\n");
        start("A");
        window().PageFlags = 0;
        window().NoWait = c.noWait ? 1 : 0;
        player->NovelMode = c.novel;
        EXPECT_TRUE(player->RunCommands());
        EXPECT_EQ(player->State, c.state);
        EXPECT_EQ(window().PageFlags, c.flags);
        EXPECT_EQ(window().NoWait, 0);
        EXPECT_EQ(events("OnWait").size(), c.onWait ? 1u : 0u);
        EXPECT_TRUE(events("OnEvent").empty());
    }
}

TEST_F(Interpreter, PageEndWithoutAWindowStillRedispatches) {
    script("A", "page\nevent 1\n");
    start("A");
    EXPECT_TRUE(player->RunCommands());
    EXPECT_EQ(player->State, psRun);
    EXPECT_TRUE(events("OnWait").empty());
}

// The scans start on the record right after the condition.
TEST_F(Interpreter, ConditionalScans) {
    struct Case {
        const char* name;
        const char* source;  // the scan starts at record 0
        bool elseStops;
        int stopsAfter;  // record index the scan stops behind; -1 ends the scenario
    };
    const Case cases[] = {
        {"else", "event 1\nsys 3\nevent 2\n", true, 1},
        {"endif", "event 1\nsys 4\nevent 2\n", true, 1},
        {"first of else and endif", "event 1\nsys 4\nsys 3\n", true, 1},
        {"endif scan passes else", "event 1\nsys 3\nevent 2\nsys 4\nevent 3\n", false, 3},
        {"record after the condition is not examined", "sys 4\nevent 1\nsys 4\nevent 3\n", true, 2},
        {"no nesting", "sys 1 w:5\nsys 4\nsys 4\n", false, 1},
        {"other sub-operations pass", "event 1\nsys 5\nrec . \nsys 3\n", true, 3},
        {"end byte", "event 1\nevent 2\n", true, -1},
        {"directly followed by endif, nothing after", "sys 4\n", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario = tools::ArcWriter();
        script("A", c.source);
        start("A");
        if (c.elseStops)
            player->SkipToElseOrEndif();
        else
            player->SkipToEndif();
        if (c.stopsAfter >= 0) {
            EXPECT_EQ(player->ScriptPos, recordOffset(c.stopsAfter + 1));
            EXPECT_TRUE(events("OnEnd").empty());
        } else {
            EXPECT_EQ(player->State, psEnded);
            EXPECT_FALSE(player->Running);
            EXPECT_EQ(events("OnEnd"), (std::vector<std::string> {"OnEnd null", "OnEnd null"}));
        }
    }
}

TEST_F(Interpreter, AScanAtTheEndByteEndsTheScenario) {
    script("A", "wait 1\n");
    start("A");
    player->ScriptPos = 4;
    player->SkipToEndif();
    EXPECT_EQ(player->State, psEnded);
    EXPECT_EQ(events("OnEnd").size(), 2u);
}

TEST_F(Interpreter, LookAheadForTheWindowCode) {
    box.AddTextLayout()->Name = "Main";
    box.AddTextLayout()->Name = "Sub";
    struct Case {
        const char* source;
        char kind;
        int windowId;
    };
    // The first text or window record decides. Text gives the current WindowIndex, the window
    // record gives the position of the named layout, and a leading "-" or an unknown name gives
    // -1, as does a script with neither.
    const Case cases[] = {
        {"event 1\ntext x\n", 0x01, 4},
        {"event 1\nwindow Sub\ntext x\n", 0x01, 1},
        {"window Main\n", 'L', 0},
        {"window -Sub\n", 'L', -1},
        {"window Other\n", 'L', -1},
        {"event 1\n", 0x01, -1},
        {"", 0, -1},
        {"rec 0x01 hex:0100FF\n", 0, -1},  // a record running past the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        scenario = tools::ArcWriter();
        script("A", c.source);
        start("A");
        // A number that is not the position of either layout, so a result of 4 can only come from
        // the current window.
        player->PlayState.WindowIndex = 4;
        // The assembler writes correct lengths, so the damage is done to the loaded copy. A first
        // record that does not fit is reported as kind 0.
        if (std::string(c.source).starts_with("rec")) player->ScriptBuffer[0] = 9;  // longer than the script
        EXPECT_EQ(player->PeekNextKind(), c.kind);
        EXPECT_EQ(player->FindNextWindowId(), c.windowId);
    }
}

// A damaged record stream ends the script where its bytes end.
TEST_F(Interpreter, DamagedRecordsEndTheScript) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"length 1", {4, 0x01, 1, 0, 1, 0x01, 0}},
        {"record past the end", {4, 0x01, 1, 0, 40, 0x01, 2, 0, 0}},
        {"no end byte", {4, 0x01, 1, 0}},
        {"length 255 in a short script", {4, 0x01, 1, 0, 255, ':', 'a', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario = tools::ArcWriter();
        scenario.add("A", c.bytes);
        start("A");
        EXPECT_FALSE(player->RunCommands());
        EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1"}));
        EXPECT_EQ(player->State, psEnded);
        EXPECT_FALSE(player->Running);
        EXPECT_EQ(player->ScriptPos, 4);
        // The scans and the label search stop there too.
        player->JumpTo("a");
        EXPECT_EQ(player->ScriptPos, 4);
        player->ScriptPos = 0;
        player->SkipToEndif();
        EXPECT_EQ(player->ScriptPos, 4);
    }
}

TEST_F(Interpreter, AReturnOffsetPastTheScriptEndsIt) {
    script("A", "wait 1\n");
    start("A");
    player->CallStack = {tagCALLDATA {"A", 5000}};
    player->ReturnFromCall();
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(player->State, psEnded);
}

TEST_F(Interpreter, RecordsOf255BytesAreSteppedWhole) {
    tools::ScriptWriter w;
    w.record(TRecordKind::Label, tools::RecordPayload().raw(std::string(253, 'y')));  // 255 bytes, no NUL
    w.record(TRecordKind::Event, tools::RecordPayload().s16(7));
    w.system(TSystemOp::Else);
    w.label("z");
    w.record(TRecordKind::WaitFrames, tools::RecordPayload().s16(1));
    scenario.add("A", w.build());
    start("A");
    EXPECT_EQ(player->ScriptBuffer[0], 255);
    player->JumpTo("z");
    EXPECT_EQ(player->ScriptPos, 255 + 4 + 3 + 4);
    player->ScriptPos = 0;
    player->SkipToElseOrEndif();  // steps over the long record unexamined
    EXPECT_EQ(player->ScriptPos, 255 + 4 + 3);
    player->ScriptPos = 0;
    player->RunCommands();
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 7"}));
}

TEST_F(Interpreter, ALoopWithoutAStopGoesOnInTheNextTick) {
    script("A", "label a\nflag + 1\njump a\n");
    start("A");
    player->OnFlagChange = nullptr;
    EXPECT_FALSE(player->RunCommands());
    EXPECT_EQ(player->State, psRun);
    EXPECT_TRUE(player->Running);
    const int pos = player->ScriptPos;
    EXPECT_FALSE(player->RunCommands());  // the next tick goes on
    EXPECT_EQ(player->State, psRun);
    (void)pos;
}

TEST_F(Interpreter, ALoopOfRedispatchingRecordsIsBoundedToo) {
    script("A", "label a\npage\njump a\n");
    start("A");
    player->NovelMode = true;  // page ends re-dispatch and do nothing else
    const int calls = run(2'000'000);
    EXPECT_LE(calls, TScnPlay::kRecordBudget / 2 + 1);
    EXPECT_EQ(player->State, psRun);
}

TEST_F(Interpreter, ALoopOfEntryJumpsIsCutAfterAboutAThousandReads) {
    script("A", "event 1\njump @A\n");
    start("A");
    player->RecordsRun = 0;
    EXPECT_FALSE(player->RunCommands());
    const auto jumps = events("OnScriptName").size();
    EXPECT_GE(jumps, 990u);
    EXPECT_LE(jumps, static_cast<std::size_t>(TScnPlay::kRecordBudget / TScnPlay::kEntryReadCost));
    EXPECT_EQ(player->State, psRun);
}

TEST_F(Interpreter, LargeScriptsGrowTheBuffer) {
    tools::ScriptWriter w;
    while (w.size() < 140000) w.label("padding-label-padding-label");
    w.record(TRecordKind::Event, tools::RecordPayload().s16(1));
    w.record(TRecordKind::WaitFrames, tools::RecordPayload().s16(1));
    scenario.add("Big", w.build());
    script("Small", "event 2\nwait 1\n");
    start("Big");
    EXPECT_EQ(player->ScriptCapacity, w.size() + 1);
    player->RunCommands();
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1"}));
    player->JumpTo("@Small");
    EXPECT_EQ(player->ScriptCapacity, w.size() + 1);  // never shrinks
    player->State = psRun;
    player->RunCommands();
    EXPECT_EQ(events("OnEvent"), (std::vector<std::string> {"OnEvent 1", "OnEvent 2"}));
}

TEST_F(Interpreter, EndScenario) {
    script("A", "wait 1\n");
    start("A");
    player->HostValue = 4;
    player->EndScenario();
    EXPECT_EQ(player->State, psEnded);
    EXPECT_FALSE(player->Running);
    EXPECT_EQ(player->HostValue, 0);
    EXPECT_EQ(host.Events, (std::vector<std::string> {"OnEnd null", "OnValueChange 0"}));
}

TEST_F(Interpreter, EndScenarioFromInsideOnEnd) {
    script("A", "event 1\n");
    start("A");
    int ends = 0;
    player->OnEnd = [this, &ends](TScnPlay*) {
        ++ends;
        player->OnEnd = nullptr;  // the shell clears the slot before it acts
        player->EndScenario();
    };
    player->RunCommands();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->State, psEnded);
}

TEST_F(Interpreter, StartScenarioResetsAndLoads) {
    script("A", "wait 1\n");
    installScenario();
    player->CallStack = {tagCALLDATA {"X", 3}};
    player->PlayState.ChoiceCount = 3;
    player->ChapterTitle = "Old";
    player->StartScenario("A");
    EXPECT_TRUE(player->CallStack.empty());
    EXPECT_EQ(player->PlayState.ChoiceCount, 0);
    EXPECT_EQ(player->ChapterTitle, "");
    EXPECT_EQ(player->State, psRun);
    EXPECT_TRUE(player->Running);
    EXPECT_FALSE(player->Paused);
    EXPECT_EQ(host.only("OnScriptName").size(), 0u);  // a load does not report the name
}

TEST_F(Interpreter, LoadFlagTablesReadsBothOnce) {
    scenario.add("FlgTbl", std::string_view("\x01\x02\x03", 3));
    installScenario();
    player->LoadFlagTables();
    EXPECT_EQ(player->FlgTbl, (std::vector<std::uint8_t> {1, 2, 3}));
    EXPECT_FALSE(player->HaveRegTbl);  // missing: left absent, with the reader's message
    EXPECT_EQ(dialogs.messages.size(), 1u);
    // Emptying the table does not make it count as missing: whether it is held is tracked apart
    // from its contents, so the second call leaves it empty.
    player->FlgTbl.clear();
    player->LoadFlagTables();
    EXPECT_TRUE(player->FlgTbl.empty());  // held already: not read again
}

}  // namespace
