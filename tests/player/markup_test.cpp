// The markup reader: each grammar's elements over the same texts, read to the
// end, and the reader's bounds (a pair or a group cut by the text's end).
#include "player/markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using markup::Effect;
using markup::Element;
using markup::Kind;

const char* effectName(Effect e) {
    switch (e) {
        case Effect::Dropped: return "dropped";
        case Effect::LineWait: return "linewait";
        case Effect::PageWait: return "pagewait";
        case Effect::PageEnd: return "pageend";
        case Effect::PlateClearWait: return "plateclear";
        case Effect::EndsLine: return "endsline";
        case Effect::EndsText: return "endstext";
    }
    return "?";
}

// One element as a word: its kind, what it holds and how many bytes it spans.
std::string describe(const Element& e) {
    char buf[32];
    switch (e.What) {
        case Kind::End: std::snprintf(buf, sizeof buf, "end%d", e.Length); break;
        case Kind::Pair: std::snprintf(buf, sizeof buf, "pair%04X", e.Code); break;
        case Kind::Single: std::snprintf(buf, sizeof buf, "'%c'", static_cast<char>(e.Code)); break;
        case Kind::Skip: std::snprintf(buf, sizeof buf, "skip%d", e.Length); break;
        case Kind::Mark: std::snprintf(buf, sizeof buf, "%s%d", effectName(e.Does), e.Length); break;
        case Kind::Group: std::snprintf(buf, sizeof buf, "%c%d%d", static_cast<char>(e.Code), e.Base, e.Ruby); break;
        case Kind::BadGroup: std::snprintf(buf, sizeof buf, "bad%c", static_cast<char>(e.Code)); break;
        case Kind::LinkOpen: std::snprintf(buf, sizeof buf, "link%d", e.Length); break;
        case Kind::LinkClose: std::snprintf(buf, sizeof buf, "close"); break;
    }
    return buf;
}

// Every element of a text under a grammar, stepping over each one whole.
std::string readAll(std::string_view text, const markup::TextGrammar& grammar) {
    std::int32_t pos = 0;
    markup::Reader in {text, pos};
    std::string out;
    for (int guard = 0; guard < 64; ++guard) {
        const Element e = in.element(grammar);
        if (!out.empty()) out += ' ';
        out += describe(e);
        in.take(e);
        if (e.What == Kind::End) break;
    }
    return out + " @" + std::to_string(pos);
}

TEST(MarkupReader, EachGrammarReadsTheSameTexts) {
    const std::string kan = "\x8A\xBF";  // 漢
    struct Case {
        std::string text;
        const char* typed;
        const char* stored;
        const char* atOnce;
    };
    const Case cases[] = {
        {"A" + kan, "'A' pair8ABF end0 @3", "'A' pair8ABF end0 @3", "'A' pair8ABF end0 @3"},
        // A lead byte cut by the text's end is read with the end.
        {"A\x8A", "'A' end1 @2", "'A' end1 @2", "'A' end1 @2"},
        {"/c/p", "linewait2 pagewait2 end0 @4", "endsline2 endsline2 end0 @4", "endstext2 endstext2 end0 @4"},
        {"/n/r", "pageend2 plateclear2 end0 @4", "skip2 skip2 end0 @4", "endstext2 endstext2 end0 @4"},
        {"/l/x", "skip2 skip2 end0 @4", "endsline2 skip2 end0 @4", "endstext2 endstext2 end0 @4"},
        // A '/' at the end is one byte.
        {"A/", "'A' skip1 end0 @2", "'A' skip1 end0 @2", "'A' endstext1 end0 @2"},
        {"/" + kan, "skip2 '\xBF' end0 @3", "skip2 '\xBF' end0 @3", "endstext2 '\xBF' end0 @3"},
        {"[21" + kan + "]", "[21 pair8ABF ']' end0 @6", "skip2 '1' pair8ABF close end0 @6",
         "[21 pair8ABF ']' end0 @6"},
        {"[10<11", "[10 <11 end0 @6", "skip2 '0' '<' '1' '1' end0 @6", "[10 <11 end0 @6"},
        {"<10[0", "bad< '1' '0' bad[ '0' end0 @5", "'<' '1' '0' skip2 end0 @5", "bad< '1' '0' bad[ '0' end0 @5"},
        // Groups cut by the text's end: the digits run out.
        {"[2", "bad[ '2' end0 @2", "skip2 end0 @2", "bad[ '2' end0 @2"},
        {"<", "bad< end0 @1", "'<' end0 @1", "bad< end0 @1"},
        {"[L" + kan + "][", "bad[ 'L' pair8ABF ']' bad[ end0 @6", "link2 pair8ABF close skip1 end0 @6",
         "bad[ 'L' pair8ABF ']' bad[ end0 @6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAll(c.text, markup::kTypedLine), c.typed) << c.text;
        EXPECT_EQ(readAll(c.text, markup::kStoredLine), c.stored) << c.text;
        EXPECT_EQ(readAll(c.text, markup::kDrawnAtOnce), c.atOnce) << c.text;
    }
}

TEST(MarkupReader, ReadsOnlyTheBytesItWasGiven) {
    // The view ends inside a pair, a markup and a group: past it every byte is a NUL.
    const std::string text = "\x8A\xBF/c[21";
    const std::string_view cutPair(text.data(), 1);
    const std::string_view cutMark(text.data() + 2, 1);
    const std::string_view cutGroup(text.data() + 4, 2);
    EXPECT_EQ(readAll(cutPair, markup::kTypedLine), "end1 @1");
    EXPECT_EQ(readAll(cutMark, markup::kTypedLine), "skip1 end0 @1");
    EXPECT_EQ(readAll(cutGroup, markup::kTypedLine), "bad[ '2' end0 @2");
    EXPECT_EQ(readAll(cutGroup, markup::kStoredLine), "skip2 end0 @2");
    // A NUL inside the bytes ends the text as the view's end does.
    const std::string embedded("A\0B", 3);
    EXPECT_EQ(readAll(embedded, markup::kStoredLine), "'A' end0 @1");
}

TEST(MarkupReader, CharactersIgnoreMarkup) {
    const std::string text = "/[\x8A\xBF\x8A";
    std::int32_t pos = 0;
    markup::Reader in {text, pos};
    std::string out;
    for (Element e = in.character(); e.What != Kind::End; e = in.character()) {
        out += describe(e) + ' ';
        in.take(e);
    }
    out += describe(in.character());
    EXPECT_EQ(out, "'/' '[' pair8ABF end1");
}

}  // namespace
