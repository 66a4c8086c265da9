// Reading a text line's markup under a grammar.
#include "player/markup.h"

#include "platform/text.h"

namespace markup {
namespace {

bool isDigit(std::uint8_t b, char low) { return b >= static_cast<std::uint8_t>(low) && b <= '9'; }

Element ofLength(Kind what, int length, std::uint16_t code = 0) {
    Element e;
    e.What = what;
    e.Length = length;
    e.Code = code;
    return e;
}

Effect markEffect(const TextGrammar& grammar, std::uint8_t letter) {
    for (const MarkRule& rule : grammar.Marks)
        if (rule.Letter != 0 && static_cast<std::uint8_t>(rule.Letter) == letter) return rule.Does;
    return grammar.OtherMark;
}

// A '/' and its letter; a '/' at the end is one byte.
Element mark(const TextGrammar& grammar, std::uint8_t letter) {
    const int length = letter == 0 ? 1 : 2;
    const Effect does = letter == 0 ? grammar.OtherMark : markEffect(grammar, letter);
    if (does == Effect::Dropped) return ofLength(Kind::Skip, length);
    Element e = ofLength(Kind::Mark, length, '/');
    e.Does = does;
    return e;
}

// "[" d1 d2 takes d1 "1".."9" and d2 "0".."9"; "<" takes both "1".."9".
Element rubyGroup(std::uint8_t bracket, std::uint8_t c1, std::uint8_t c2) {
    if (!isDigit(c1, '1') || !isDigit(c2, bracket == '[' ? '0' : '1')) return ofLength(Kind::BadGroup, 1, bracket);
    Element e = ofLength(Kind::Group, 3, bracket);
    e.Base = c1 - '0';
    e.Ruby = c2 - '0';
    return e;
}

Element linkBracket(std::uint8_t bracket, std::uint8_t next) {
    if (bracket == ']') return ofLength(Kind::LinkClose, 1, bracket);
    if (next == 'L') return ofLength(Kind::LinkOpen, 2, bracket);
    return ofLength(Kind::Skip, next == 0 ? 1 : 2);
}

}  // namespace

std::uint8_t Reader::at(int k) const {
    const long long i = static_cast<long long>(Pos) + k;
    return i >= 0 && i < static_cast<long long>(Text.size()) ? static_cast<std::uint8_t>(Text[static_cast<std::size_t>(i)]) : 0;
}

Element Reader::character() const {
    const std::uint8_t b = at();
    if (b == 0) return ofLength(Kind::End, 0);
    if (!plat::isLeadByte(b)) return ofLength(Kind::Single, 1, b);
    const std::uint8_t trail = at(1);
    if (trail == 0) return ofLength(Kind::End, 1);
    return ofLength(Kind::Pair, 2, static_cast<std::uint16_t>(b << 8 | trail));
}

Element Reader::element(const TextGrammar& grammar) const {
    const Element c = character();
    if (c.What != Kind::Single) return c;
    const std::uint8_t b = at();
    if (b == '/') return mark(grammar, at(1));
    if (grammar.RubyGroups && (b == '[' || b == '<')) return rubyGroup(b, at(1), at(2));
    if (grammar.LinkBrackets && (b == '[' || b == ']')) return linkBracket(b, at(1));
    return c;
}

}  // namespace markup
