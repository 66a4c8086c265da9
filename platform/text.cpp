/*
 * Compares, folds, searches and cuts CP932 strings, and converts them through iconv. Some
 * functions work on bare bytes; the others walk from the front and take a lead byte together with
 * its trail byte, because a trail byte alone can look like an ASCII letter or a backslash. Whole
 * strings go through the convert template, which opens a descriptor for each call, while
 * Cp932CharDecoder keeps one open and resets it before each character.
 */
#include "platform/text.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <memory>

namespace plat {

static_assert(std::endian::native == std::endian::little, "UTF-32LE conversion assumes a little-endian host");

std::string foldBytesUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

bool equalBytesNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

namespace {

// The upper-case form of a double-byte character code: the full-width Latin,
// Greek and Cyrillic small letters fold to their capitals, as the locale's
// case-blind comparison folds them; every other character stays.
unsigned foldWideUpper(unsigned code) {
    // 0x8281 becomes 0x8260, the full-width A.
    if (code >= 0x8281 && code <= 0x829A) return code - 0x21;  // full-width a..z
    if (code >= 0x83BF && code <= 0x83D6) return code - 0x20;  // Greek
    if (code >= 0x8470 && code <= 0x847E) return code - 0x30;  // Cyrillic a..n
    // No character has the trail byte 0x7F, so the small letters jump from 0x847E to 0x8480 while
    // the capitals run on from 0x844E to 0x844F. The offset is therefore one larger than in the
    // line before.
    if (code >= 0x8480 && code <= 0x8491) return code - 0x31;  // Cyrillic o..ya
    return code;
}

}  // namespace

int compareTextNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // A lead byte that ends the string has no partner and counts as a single byte, which keeps
        // the read of i + 1 inside the string.
        const bool leadA = isLeadByte(a[i]) && i + 1 < a.size();
        const bool leadB = isLeadByte(b[j]) && j + 1 < b.size();
        // When only one side is double-byte, its code is above 0xFF and so sorts after any single
        // byte on the other side.
        if (leadA || leadB) {
            const unsigned ca =
                leadA ? foldWideUpper((static_cast<std::uint8_t>(a[i]) << 8) | static_cast<std::uint8_t>(a[i + 1]))
                      : static_cast<std::uint8_t>(asciiUpper(a[i]));
            const unsigned cb =
                leadB ? foldWideUpper((static_cast<std::uint8_t>(b[j]) << 8) | static_cast<std::uint8_t>(b[j + 1]))
                      : static_cast<std::uint8_t>(asciiUpper(b[j]));
            if (ca != cb) return ca < cb ? -1 : 1;
            i += leadA ? 2 : 1;
            j += leadB ? 2 : 1;
            continue;
        }
        const auto ca = static_cast<std::uint8_t>(asciiUpper(a[i]));
        const auto cb = static_cast<std::uint8_t>(asciiUpper(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared characters were equal, so the string with something left over sorts last.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::string upperTextDbcs(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isLeadByte(out[i])) {
            // Together with the loop's own step this passes both bytes: 0x83 0x61 stays as it is,
            // although 0x61 alone would be the letter a.
            ++i;
            continue;
        }
        out[i] = asciiUpper(out[i]);
    }
    return out;
}

std::size_t lastSeparator(std::string_view s, std::string_view separators) {
    std::size_t found = std::string_view::npos;
    // The scan must start at the front, since from the back a 0x5C byte cannot be told from a
    // trail byte. In 0x83 0x5C 0x5C 0x41 the last backslash is at 2; the one at 1 belongs to the
    // character before it.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isLeadByte(s[i])) {
            ++i;
            continue;
        }
        if (separators.find(s[i]) != std::string_view::npos) found = i;
    }
    return found;
}

namespace {

// Lets unique_ptr close the descriptor on every way out of convert.
struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};

// Converts through iconv; nullopt on an invalid or incomplete sequence.
template <typename Out>
std::optional<Out> convert(const char* to, const char* from, std::string_view in) {
    iconv_t raw = iconv_open(to, from);
    if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> cd(raw);

    // One CP932 byte can become one UTF-32 unit, so four bytes of room for each input byte make a
    // second round rare.
    std::string bytes(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = bytes.data();
    std::size_t outLeft = bytes.size();
    while (inLeft > 0) {
        if (iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            // On E2BIG iconv has already moved inPtr and inLeft past what it converted, so the
            // loop goes on from there with a doubled buffer. Any other error means invalid or
            // cut-off input.
            if (errno != E2BIG) return std::nullopt;
            const std::size_t used = bytes.size() - outLeft;
            bytes.resize(bytes.size() * 2);
            // resize may move the buffer, so the write position is set again from its offset.
            outPtr = bytes.data() + used;
            outLeft = bytes.size() - used;
        }
    }
    bytes.resize(bytes.size() - outLeft);
    // The byte count becomes a count of characters: 12 bytes make three char32_t.
    Out out(bytes.size() / sizeof(typename Out::value_type), typename Out::value_type{});
    std::char_traits<char>::copy(reinterpret_cast<char*>(out.data()), bytes.data(), out.size() * sizeof(out[0]));
    return out;
}

}  // namespace

std::optional<std::string> cp932ToUtf8(std::string_view cp932) { return convert<std::string>("UTF-8", "CP932", cp932); }

std::optional<std::string> utf8ToCp932(std::string_view utf8) { return convert<std::string>("CP932", "UTF-8", utf8); }

std::optional<std::u32string> cp932ToUtf32(std::string_view cp932) {
    return convert<std::u32string>("UTF-32LE", "CP932", cp932);
}

Cp932CharDecoder::Cp932CharDecoder() : cd_(iconv_open("UTF-32LE", "CP932")) {}

Cp932CharDecoder::~Cp932CharDecoder() {
    // iconv_open reports failure as -1, not null, and such a value must not be closed.
    if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

std::optional<char32_t> Cp932CharDecoder::decode(std::uint16_t code) {
    if (cd_ == reinterpret_cast<void*>(-1)) return std::nullopt;
    auto* cd = static_cast<iconv_t>(cd_);
    char in[2];
    std::size_t inLeft = 0;
    // 0x8260 is fed as the bytes 0x82 and 0x60, lead byte first; codes up to 0xFF are fed as one
    // byte.
    if (code > 0xFF) {
        in[0] = static_cast<char>(code >> 8);
        in[1] = static_cast<char>(code & 0xFF);
        inLeft = 2;
    } else {
        in[0] = static_cast<char>(code);
        inLeft = 1;
    }
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    // Puts the descriptor back in its initial state, so that nothing of an earlier code affects
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Only a result of exactly one UTF-32 unit counts. The code 0x4142 would convert as the two
    // letters A and B, give 8 bytes and be refused.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::char_traits<char>::copy(reinterpret_cast<char*>(&value), out, 4);
    return static_cast<char32_t>(value);
}

std::string_view prefixAtCharBoundary(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    std::size_t end = 0;
    while (end < maxBytes) {
        const std::size_t width = isLeadByte(s[end]) && end + 1 < s.size() ? 2 : 1;
        // With two double-byte characters and maxBytes 3, end stops at 2 because the second
        // character would reach 4.
        if (end + width > maxBytes) break;
        end += width;
    }
    return s.substr(0, end);
}

std::string numberedName(std::string_view prefix, int n, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(n);
    name += suffix;
    return name;
}

}  // namespace plat
