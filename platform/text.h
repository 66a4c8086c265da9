// CP932 (Shift-JIS) text. Strings hold CP932 bytes everywhere inside the
// engine; conversion to UTF-8 or UTF-32 happens only at the platform's edges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// A lead byte of a double-byte character: 0x81..0x9F or 0xE0..0xFC.
constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isLeadByte(char c) { return isLeadByte(static_cast<std::uint8_t>(c)); }

constexpr char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds every byte a..z to upper case, trail bytes of double-byte characters
// included: the archive index compares names this way.
std::string foldBytesUpper(std::string_view s);
// Equality under foldBytesUpper, without building strings.
bool equalBytesNoCase(std::string_view a, std::string_view b);

// Compares without regard to case as the locale's comparison does for CP932:
// single-byte letters fold, and double-byte characters compare whole (their
// trail bytes lie in the ASCII letter range and must not fold), the full-width
// Latin, Greek and Cyrillic letters folded to their capitals. Result <0, 0, >0.
int compareTextNoCase(std::string_view a, std::string_view b);
inline bool sameTextNoCase(std::string_view a, std::string_view b) { return compareTextNoCase(a, b) == 0; }
// Upper-cases single-byte letters only, leaving double-byte characters whole.
std::string upperTextDbcs(std::string_view s);

// Position of the last byte equal to one of separators that stands as a
// character of its own (not the trail byte of a double-byte character), or npos.
std::size_t lastSeparator(std::string_view s, std::string_view separators);

// The longest prefix of s of at most maxBytes bytes that does not split a
// double-byte character.
std::string_view prefixAtCharBoundary(std::string_view s, std::size_t maxBytes);

// prefix, the decimal number n, then suffix ("P" 3 -> "P3"); built by
// appending, which keeps GCC 12's false -Wrestrict of literal + string away.
std::string numberedName(std::string_view prefix, int n, std::string_view suffix = {});

// Conversions through iconv; nullopt when the input is not valid in its encoding.
std::optional<std::string> cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);
std::optional<std::u32string> cp932ToUtf32(std::string_view cp932);

// Decodes single CP932 character codes (lead x 256 + trail, or one byte) to
// Unicode through one iconv descriptor it keeps open, for callers that convert
// character by character (the glyph renderer).
class Cp932CharDecoder {
public:
    Cp932CharDecoder();
    ~Cp932CharDecoder();
    Cp932CharDecoder(const Cp932CharDecoder&) = delete;
    Cp932CharDecoder& operator=(const Cp932CharDecoder&) = delete;

    // nullopt when the code is not one valid CP932 character.
    std::optional<char32_t> decode(std::uint16_t code);

private:
    void* cd_;
};

}  // namespace plat
