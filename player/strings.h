// The Japanese names and messages the player uses, as CP932 bytes, each with
// its text in a comment. tests/player/strings_test.cpp checks every one
// through iconv.
#pragma once

namespace scn_text {

// --- interpreter and system sub-operations ---
inline constexpr const char kStartEntry[] = "\x83\x58\x83\x5E\x81\x5B\x83\x67";  // スタート

// --- windows, typing and history ---

// --- sound ---

// --- choices and overlays ---

// --- pictures, transitions and TX0 ---
inline constexpr const char kMissingPicture[] = "\x91\xb6\x8d\xdd\x82\xb5\x82\xc8\x82\xa2\x82\x62\x82\x66:";  // 存在しないＣＧ:

// --- save image ---


}  // namespace scn_text
