// The markup of a text line, read one element at a time. The player's three
// uses read the same bytes with different rules: typing a line, redrawing a
// stored line and drawing a text at once. Each use's rules are one
// TextGrammar below, so what one use acts on and another drops is written
// side by side. (The history screen's layout text, drawn by the graphics
// library below the player, has a reader of its own.)
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace markup {

// What a "/x" does.
enum class Effect : std::uint8_t {
    Dropped,         // both bytes go and reading goes on
    LineWait,        // the line ends with a click wait ("/c" typed)
    PageWait,        // the page ends with a page wait ("/p" typed)
    PageEnd,         // the page ends without a wait ("/n" typed)
    PlateClearWait,  // a page wait that empties the name plate ("/r" typed)
    EndsLine,        // the rest of a stored line is not drawn
    EndsText,        // nothing after it is drawn (drawing at once)
};

struct MarkRule {
    char Letter;
    Effect Does;
};

struct TextGrammar {
    std::array<MarkRule, 4> Marks;  // letters after '/' with an effect; unused rows have letter 0
    Effect OtherMark;               // any other letter, and a '/' that ends the text
    bool RubyGroups;                // "[" d1 d2 and "<" d1 d2 open ruby groups
    bool LinkBrackets;              // "[L" opens a link word, "]" closes it, "[x" is dropped
};

// Typing a line: the four line and page markups act; ruby groups.
inline constexpr TextGrammar kTypedLine {
    {{{'c', Effect::LineWait}, {'p', Effect::PageWait}, {'n', Effect::PageEnd}, {'r', Effect::PlateClearWait}}},
    Effect::Dropped,
    true,
    false,
};

// Redrawing a stored line: "/c" "/p" "/l" end it, "/n" "/r" are dropped;
// no ruby groups, link words are bracketed with "[L" ... "]".
inline constexpr TextGrammar kStoredLine {
    {{{'c', Effect::EndsLine}, {'p', Effect::EndsLine}, {'l', Effect::EndsLine}, {0, Effect::Dropped}}},
    Effect::Dropped,
    false,
    true,
};

// Drawing a text at once: any '/' ends it; ruby groups.
inline constexpr TextGrammar kDrawnAtOnce {
    {},
    Effect::EndsText,
    true,
    false,
};

enum class Kind : std::uint8_t {
    End,        // NUL or the text's end; a lead byte cut by the end is read with it
    Pair,       // a double-byte character
    Single,     // a single-byte character
    Skip,       // bytes the grammar drops
    Mark,       // a "/x" with an effect
    Group,      // a ruby group's "[" or "<" with its two digits
    BadGroup,   // a "[" or "<" whose digits are out of range
    LinkOpen,   // "[L"
    LinkClose,  // "]"
};

struct Element {
    Kind What = Kind::End;
    int Length = 0;          // bytes the element spans
    std::uint16_t Code = 0;  // Pair: lead << 8 | trail; Single: the byte; groups: the bracket
    Effect Does = Effect::Dropped;  // Mark only
    int Base = 0;                   // Group: base characters (d1)
    int Ruby = 0;                   // Group: ruby characters (d2)
    bool link() const { return Code == '['; }
};

// Reads a text from a position it shares with its owner (a layout's read
// position); past the end every byte is a NUL.
struct Reader {
    std::string_view Text;
    std::int32_t& Pos;

    std::uint8_t at(int k = 0) const;
    const char* here() const { return Text.data() + Pos; }
    // The character at the position: End, Pair or Single.
    Element character() const;
    // The element at the position under a grammar.
    Element element(const TextGrammar& grammar) const;
    void take(const Element& e) { Pos += e.Length; }
};

}  // namespace markup
