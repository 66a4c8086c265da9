/*
 * Converts scripts between text and compiled records, with the kForms table driving both
 * directions. Going in, a line is split into tokens, the first token picks a form, and the form's
 * field letters say how the remaining tokens become payload bytes, which ScriptWriter then frames.
 * Going out, a record's payload is tried against the forms of its kind, and one that no form
 * decodes exactly is printed as a generic rec line with hex. That fallback is what lets an
 * undamaged record assemble to the same bytes again.
 */
#include "tools/scriptasm.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "tools/scriptwriter.h"

namespace tools {
namespace {

// A named record form: its kind, bytes that open the payload, and its fields:
// d u32, w s16, b u8/s8, c one character, s string, S optional trailing
// string, * generic fields to the end.
struct Form {
    std::string_view name;
    std::uint8_t kind;
    std::string_view prefix;
    std::string_view fields;
};

// Kind '!' appears twice: call stores an extra '!' before its target, so "call @a" gives the
// payload !@a and a NUL, while "jump @a" gives @a and a NUL. A new letter in fields needs a case
// in both addField and decodeForm.
constexpr Form kForms[] = {
    {"event", 0x01, "", "w"},   {"msg", 0x07, "", "d"},       {"text", 0x09, "", "s"},
    {"page", 0x0A, "", ""},     {"label", ':', "", "s"},      {"call", '!', "!", "s"},
    {"jump", '!', "", "s"},     {"ret", '@', "", ""},         {"chapter", '&', "", "s"},
    {"host", '>', "", "s"},     {"flag", 'F', "", "cw"},      {"reg", 'R', "", "cww"},
    {"wait", 'C', "", "w"},     {"window", 'L', "", "s"},     {"music", 'M', "", "cw"},
    {"sound", 'W', "", "wbbs"}, {"pic", 'G', "", "wwws"},     {"trans", '~', "", "w"},
    {"effect", '*', "", "w"},   {"speaker", '%', "", "sS"},   {"select", '?', "", "ss"},
    {"sys", '.', "", "b*"},
};

// The quoted flag is kept because it changes the meaning later: a quoted 5 is refused as a number,
// and a quoted b:5 is a string, not a byte.
struct Token {
    std::string text;
    bool quoted = false;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits a line into bare words and quoted strings; nullopt on a bad quote.
std::optional<std::vector<Token>> tokenize(std::string_view line) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < line.size()) {
        // Carriage returns count as blanks, so a source with CRLF line ends reads the same as one
        // with LF.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    t.text += c;
                    continue;
                }
                if (i >= line.size()) return std::nullopt;
                const char e = line[i++];
                if (e == 'x') {
                    // Takes exactly two digits, unlike a C++ literal: \x41B is the byte 0x41
                    // followed by the letter B.
                    if (i + 2 > line.size() || hexValue(line[i]) < 0 || hexValue(line[i + 1]) < 0) return std::nullopt;
                    t.text += static_cast<char>(hexValue(line[i]) * 16 + hexValue(line[i + 1]));
                    i += 2;
                } else {
                    t.text += e;
                }
            }
            if (!closed) return std::nullopt;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::optional<long long> parseNumber(std::string_view s) {
    bool negative = false;
    // The sign comes off before the base prefix, so -0x80 reads as -128.
    if (s.starts_with('-')) {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    }
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The whole word must be used up, so 12x is refused instead of reading as 12.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

// Appends one field of the given type; an error text when the token does not fit.
std::string addField(char type, const Token& t, RecordPayload& p) {
    if (type == 's' || type == 'S') {
        p.cstr(t.text);
        return {};
    }
    if (type == 'c') {
        if (t.text.size() != 1) return "expected one character, got '" + t.text + "'";
        p.ch(t.text[0]);
        return {};
    }
    const auto v = t.quoted ? std::nullopt : parseNumber(t.text);
    if (!v) return "expected a number, got '" + t.text + "'";
    // The range covers both the signed and the unsigned reading of the byte: -1 and 255 are both
    // stored as 0xFF. The w and d fields overlap in the same way.
    if (type == 'b' && *v >= -128 && *v <= 255) {
        p.u8(static_cast<std::uint8_t>(*v));
        return {};
    }
    if (type == 'w' && *v >= -32768 && *v <= 65535) {
        p.s16(static_cast<std::int16_t>(static_cast<std::uint16_t>(*v)));
        return {};
    }
    if (type == 'd' && *v >= -2147483648LL && *v <= 4294967295LL) {
        p.u32(static_cast<std::uint32_t>(*v));
        return {};
    }
    return "number out of range: " + t.text;
}

// A generic field: b:N, w:N, d:N, hex:..., or a string.
std::string addGeneric(const Token& t, RecordPayload& p) {
    const std::string_view s = t.text;
    // A bare word with one of these prefixes is committed to being a number: b:300 is a range
    // error, not the string b:300.
    if (!t.quoted && s.size() >= 2 && s[1] == ':' && (s[0] == 'b' || s[0] == 'w' || s[0] == 'd'))
        return addField(s[0], Token {std::string(s.substr(2)), false}, p);
    if (!t.quoted && s.starts_with("hex:")) {
        const std::string_view h = s.substr(4);
        if (h.size() % 2 != 0) return "odd hex digits: " + t.text;
        for (std::size_t i = 0; i < h.size(); i += 2) {
            const int hi = hexValue(h[i]);
            const int lo = hexValue(h[i + 1]);
            if (hi < 0 || lo < 0) return "bad hex digits: " + t.text;
            p.u8(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return {};
    }
    p.cstr(t.text);
    return {};
}

// Builds the payload apart from out and adds the record as the last step, so a line with an error
// leaves the script untouched. tokens must not be empty.
std::string assembleLine(const std::vector<Token>& tokens, ScriptWriter& out) {
    const std::string& head = tokens[0].text;
    RecordPayload p;
    std::uint8_t kind = 0;
    std::size_t next = 1;
    std::string_view fields = "*";
    if (head == "rec") {
        if (tokens.size() < 2) return "rec needs a kind";
        const std::string& k = tokens[1].text;
        const auto v = parseNumber(k);
        // A number wins over a character: "rec 5" is kind 5, not the character '5' (0x35), while
        // "rec C" is kind 0x43.
        if (k.size() == 1 && !v) {
            kind = static_cast<std::uint8_t>(k[0]);
        } else if (v && *v >= 0 && *v <= 255) {
            kind = static_cast<std::uint8_t>(*v);
        } else {
            return "bad kind: " + k;
        }
        next = 2;
    } else {
        const Form* form = nullptr;
        for (const Form& f : kForms)
            if (f.name == head) form = &f;
        if (form == nullptr) return "unknown record: " + head;
        kind = form->kind;
        p.raw(form->prefix);
        fields = form->fields;
    }
    for (char type : fields) {
        if (type == '*') {
            for (; next < tokens.size(); ++next)
                if (std::string e = addGeneric(tokens[next], p); !e.empty()) return e;
            break;
        }
        if (next >= tokens.size()) {
            // A left-out optional string writes nothing, not even a NUL, so "speaker A" has a
            // payload of 2 bytes and the same line with an empty quoted face has 3.
            if (type == 'S') break;
            return "missing field for " + head;
        }
        if (std::string e = addField(type, tokens[next++], p); !e.empty()) return e;
    }
    if (next < tokens.size()) return "too many fields for " + head;
    // The length byte counts itself and the kind, so 255 leaves 253 for the payload. ScriptWriter
    // would cut a longer one silently. A text line can thus hold 252 bytes and its NUL.
    if (p.data().size() > 253) return "record longer than 255 bytes";
    out.record(kind, p);
    return {};
}

// Inverse of the quoted branch of tokenize. Bytes from 0x7F up become \xNN, so CP932 text is
// listed in plain ASCII; going through unsigned char keeps a negative char from printing as
// FFFFFF83.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hexField(std::span<const std::uint8_t> bytes) {
    std::string out = "hex:";
    for (std::uint8_t b : bytes) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// The named form of a payload, or nothing when it does not decode exactly.
std::optional<std::string> decodeForm(const Form& f, std::span<const std::uint8_t> payload) {
    if (payload.size() < f.prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < f.prefix.size(); ++i)
        if (payload[i] != static_cast<std::uint8_t>(f.prefix[i])) return std::nullopt;
    std::size_t at = f.prefix.size();
    std::string line(f.name);
    for (char type : f.fields) {
        const std::size_t left = payload.size() - at;
        if (type == '*') {
            if (left > 0) {
                line += ' ';
                line += hexField(payload.subspan(at));
            }
            at = payload.size();
            break;
        }
        if (type == 'S' && left == 0) break;
        if (type == 's' || type == 'S') {
            std::size_t end = at;
            while (end < payload.size() && payload[end] != 0) ++end;
            // The payload ends without a NUL. The named form would add one when assembled, so the
            // record goes out as hex instead.
            if (end == payload.size()) return std::nullopt;
            line += ' ';
            line += quote(std::string_view(reinterpret_cast<const char*>(payload.data() + at), end - at));
            at = end + 1;
        } else if (type == 'c') {
            if (left < 1) return std::nullopt;
            const char c = static_cast<char>(payload[at++]);
            // These bytes would not come back as a bare one-character token. Where char is signed,
            // bytes from 0x80 up are negative and already fail the first test.
            if (c <= ' ' || c == '"' || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
            line += ' ';
            line += c;
        } else if (type == 'b') {
            if (left < 1) return std::nullopt;
            line += ' ';
            line += std::to_string(payload[at++]);
        } else if (type == 'w') {
            if (left < 2) return std::nullopt;
            // Low byte first: 0xFE 0xFF gives 0xFFFE, which the cast turns into -2.
            const auto v = static_cast<std::int16_t>(payload[at] | (payload[at + 1] << 8));
            line += ' ';
            line += std::to_string(v);
            at += 2;
        } else if (type == 'd') {
            if (left < 4) return std::nullopt;
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(payload[at + i]) << (8 * i);
            line += ' ';
            line += std::to_string(v);
            at += 4;
        }
    }
    // Bytes left over would be lost in the named form, so a page record that has a payload is
    // printed as rec instead.
    if (at != payload.size()) return std::nullopt;
    // A jump whose target starts with '!' reads back as a call.
    if (f.name == "jump" && !payload.empty() && payload[0] == '!') return std::nullopt;
    return line;
}

}  // namespace

// Stops at the first error with bytes left empty. An empty source is valid and gives just the end
// byte.
AssembledScript assembleScript(std::string_view source) {
    AssembledScript result;
    ScriptWriter out;
    int lineNo = 0;
    while (!source.empty()) {
        ++lineNo;
        const std::size_t nl = source.find('\n');
        const std::string_view line = source.substr(0, nl);
        source = nl == std::string_view::npos ? std::string_view {} : source.substr(nl + 1);
        const auto tokens = tokenize(line);
        if (!tokens) {
            result.errorLine = lineNo;
            result.error = "unterminated or bad string";
            return result;
        }
        if (tokens->empty() || (!(*tokens)[0].quoted && (*tokens)[0].text.starts_with(';'))) continue;
        if (std::string e = assembleLine(*tokens, out); !e.empty()) {
            result.errorLine = lineNo;
            result.error = e;
            return result;
        }
    }
    result.bytes = out.build();
    return result;
}

// Walks from length byte to length byte. For example, 06 07 0C 00 00 00 00 is printed as "msg 12",
// then the last 0 stops the walk; bytes after it are not looked at.
std::string disassembleScript(std::span<const std::uint8_t> script) {
    std::string out;
    std::size_t at = 0;
    while (at < script.size() && script[at] != 0) {
        const std::size_t len = script[at];
        // A length of 1 cannot cover the length and kind bytes, and one past the end would make
        // subspan reach outside the script. The next record cannot be located from here, so the
        // rest becomes one comment line, which assembleScript skips.
        if (len < 2 || at + len > script.size()) {
            out += "; damaged " + hexField(script.subspan(at)) + "\n";
            return out;
        }
        const std::uint8_t kind = script[at + 1];
        const auto payload = script.subspan(at + 2, len - 2);
        std::optional<std::string> line;
        for (const Form& f : kForms)
            if (!line && f.kind == kind) line = decodeForm(f, payload);
        if (!line) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "rec 0x%02X", kind);
            line = buf;
            if (!payload.empty()) {
                *line += ' ';
                *line += hexField(payload);
            }
        }
        out += *line + "\n";
        at += len;
    }
    return out;
}

}  // namespace tools
