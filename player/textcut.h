// Cutting CP932 text to a byte budget without splitting a double-byte character.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/text.h"

namespace scn_text {

// The longest prefix of text of at most maxBytes bytes that ends on a
// character boundary (a lead byte whose trail would not fit is left out).
inline std::string_view cutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t step = plat::isLeadByte(text[end]) && end + 1 < text.size() ? 2 : 1;
        if (end + step > maxBytes) break;
        end += step;
    }
    return text.substr(0, end);
}

// Writes text into a fixed NUL-terminated field, cut to fit.
inline void copyToField(std::span<char> field, std::string_view text) {
    if (field.empty()) return;
    const std::string_view cut = cutAtCharBoundary(text, field.size() - 1);
    std::size_t i = 0;
    for (; i < cut.size(); ++i) field[i] = cut[i];
    for (; i < field.size(); ++i) field[i] = 0;
}

// The NUL-terminated text of a fixed field (the whole field when it lacks a NUL).
inline std::string_view fieldText(std::span<const char> field) {
    std::size_t n = 0;
    while (n < field.size() && field[n] != 0) ++n;
    return {field.data(), n};
}

}  // namespace scn_text
