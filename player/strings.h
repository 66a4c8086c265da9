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

// --- save image ---
inline constexpr const char kChapterLayout[] = "\x8F\xCD\x96\xBC";  // 章名
inline constexpr const char kMenuFolder[] = "data\\";                 // script menu packs


}  // namespace scn_text
