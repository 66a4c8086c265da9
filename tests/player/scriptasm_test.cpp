// The script assembler and its listing: records by name, generic fields,
// errors by line, and the round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scenariowriter.h"
#include "tools/scriptasm.h"
#include "tools/scriptwriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ScriptAssembler, NamedRecordsMatchTheWriter) {
    tools::ScriptWriter w;
    w.message(70000);
    w.text("Hi \"you\"");
    w.pageEnd();
    w.label("top");
    w.jump("@B:x");
    w.call("@C");
    w.ret();
    w.record(TRecordKind::Flag, tools::RecordPayload().ch('+').s16(3));
    w.record(TRecordKind::Register, tools::RecordPayload().ch('-').s16(2).s16(-5));
    w.record(TRecordKind::WaitFrames, tools::RecordPayload().s16(10));
    w.record(TRecordKind::Sound, tools::RecordPayload().s16(80).s8(-1).u8(0).cstr("SE1"));
    w.record(TRecordKind::Picture, tools::RecordPayload().s16(0).s16(-10).s16(20).cstr("BG\\A01"));
    w.record(TRecordKind::Speaker, tools::RecordPayload().cstr("Name"));
    w.record(TRecordKind::Speaker, tools::RecordPayload().cstr("Name").cstr("Face"));
    w.system(TSystemOp::Else);
    w.system(TSystemOp::If, tools::RecordPayload().s16(5).u8(1));
    w.record(TRecordKind::End);
    const auto a = tools::assembleScript(
        "msg 70000\n"
        "text \"Hi \\\"you\\\"\"\n"
        "page\n"
        "; a comment\n"
        "\n"
        "label top\n"
        "jump @B:x\n"
        "call @C\n"
        "ret\n"
        "flag + 3\n"
        "reg - 2 -5\n"
        "wait 10\n"
        "sound 80 -1 0 SE1\n"
        "pic 0 -10 20 BG\\A01\n"
        "speaker Name\n"
        "speaker Name Face\n"
        "sys 3\n"
        "sys 1 w:5 b:1\n"
        "rec 0xFF\n");
    ASSERT_TRUE(a.ok()) << a.errorLine << ": " << a.error;
    EXPECT_EQ(a.bytes, w.build());
}

TEST(ScriptAssembler, GenericFieldsAndEscapes) {
    const auto a = tools::assembleScript("rec # d:0x01020304 w:-2 b:255 hex:0AFF \"\\x83\\x58\" bare\n");
    ASSERT_TRUE(a.ok()) << a.error;
    // The length byte counts itself: 1 + 1 for the kind, then 4 + 2 + 1 + 2 + 3 + 5 = 19. Numbers
    // are little-endian, hex: bytes go in raw, and quoted or bare text gets a NUL. The final 0
    // ends the script and is not counted.
    EXPECT_EQ(a.bytes, (Bytes {19, '#', 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0x0A, 0xFF, 0x83, 0x58, 0, 'b', 'a', 'r', 'e', 0, 0}));
}

TEST(ScriptAssembler, ErrorsNameTheirLine) {
    // A record's length is a single byte, so 260 characters cannot fit in one text record.
    const std::string tooLong = "text " + std::string(260, 'a') + "\n";
    struct Case {
        const char* source;
        int line;
    };
    const Case cases[] = {
        {"page\nbogus 1\n", 2},
        {"wait\n", 1},
        {"wait x\n", 1},
        {"wait 70000\n", 1},
        {"flag ++ 3\n", 1},
        {"page 1\n", 1},
        {"text \"open\n", 1},
        {"rec 0x100\n", 1},
        {"rec # hex:ABC\n", 1},
        {tooLong.c_str(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto a = tools::assembleScript(c.source);
        EXPECT_FALSE(a.ok());
        EXPECT_EQ(a.errorLine, c.line);
        EXPECT_FALSE(a.error.empty());
    }
}

TEST(ScriptAssembler, ListingRoundTrips) {
    // The source is written exactly as the listing prints it, with text quoted and system
    // arguments as raw hex, because it is compared as text below.
    const std::string source =
        "msg 12\n"
        "text \"\\x82\\xA0 /c\"\n"
        "page\n"
        "event -3\n"
        "label \"\"\n"
        "call \"@B:x\"\n"
        "jump \"@C\"\n"
        "chapter \"T\"\n"
        "host \"Movie\"\n"
        "flag + 1023\n"
        "reg = 5 -32768\n"
        "wait 0\n"
        "window \"-Sub\"\n"
        "music < 3\n"
        "sound 0 1 0 \"\"\n"
        "pic 9 1 2 \"\"\n"
        "trans 2\n"
        "effect 6\n"
        "speaker \"N\" \"F\"\n"
        "select \"Yes\" \"@D\"\n"
        "sys 4\n"
        "sys 26 hex:0102\n"
        "ret\n"
        "rec 0x00\n"
        "rec 0x46 hex:2B\n"  // a flag record too short for its index
        "rec 0x3A hex:6162\n";  // a label without its NUL
    const auto a = tools::assembleScript(source);
    ASSERT_TRUE(a.ok()) << a.errorLine << ": " << a.error;
    EXPECT_EQ(tools::disassembleScript(a.bytes), source);
    const auto again = tools::assembleScript(tools::disassembleScript(a.bytes));
    EXPECT_EQ(again.bytes, a.bytes);
}

TEST(ScriptAssembler, ListingShowsADamagedTail) {
    // The first record is whole: length 4, kind 1 and the 16-bit value 1. The next one claims 9
    // bytes where only 3 are left, so the listing gives those 3 as hex, the closing 0 included.
    const Bytes script {4, 0x01, 1, 0, 9, 'x', 0};
    EXPECT_EQ(tools::disassembleScript(script), "event 1\n; damaged hex:097800\n");
}

TEST(ScenarioWriter, ScriptsAndTables) {
    tools::ScenarioWriter w;
    std::string error;
    EXPECT_TRUE(w.addSource("A", "page\n"));
    // The refused source reports its line inside the message, and the writer can still be filled
    // and built afterwards.
    EXPECT_FALSE(w.addSource("B", "page\nnope\n", &error));
    EXPECT_EQ(error, "line 2: unknown record: nope");
    tools::ScriptWriter s;
    s.pageEnd();
    w.addScript("C", s);
    w.addFlagTables(Bytes {1}, Bytes {2, 3});
    EXPECT_FALSE(w.build().empty());
}

}  // namespace
