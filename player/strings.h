// The Japanese names and messages the player uses, as CP932 bytes, each with
// its text in a comment. tests/player/strings_test.cpp checks every one
// through iconv.
#pragma once

namespace scn_text {

// --- the game's text layouts and their face ---
inline constexpr const char kGothic[] = "\x82l\x82r \x83S\x83V\x83\x62\x83N";  // ＭＳ ゴシック
inline constexpr const char kLayoutEvent[] = "\x83\x43\x83x\x83\x93\x83g";  // イベント
inline constexpr const char kLayoutEventName[] = "\x83\x43\x83x\x83\x93\x83g\x96\xBC\x91O";  // イベント名前
inline constexpr const char kLayoutChoice[] = "\x91I\x91\xF0\x83p\x83l\x83\x8B";  // 選択パネル
inline constexpr const char kLayoutChoiceF[] = "\x91I\x91\xF0\x83p\x83l\x83\x8B\x46";  // 選択パネルF
inline constexpr const char kLayoutSettings[] = "\x90\xDD\x92\xE8";  // 設定

// --- interpreter and system sub-operations ---
inline constexpr const char kStartEntry[] = "\x83\x58\x83\x5E\x81\x5B\x83\x67";  // スタート

// --- windows, typing and history ---
inline constexpr const char kSpeakerOpen[] = "\x81\x79";                                  // 【
inline constexpr const char kSpeakerClose[] = "\x81\x7A";                                 // 】
inline constexpr const char kPlateSuffix[] = "\x96\xBC\x91\x4F";                          // 名前
inline constexpr const char kSubLayout[] = "\x83\x54\x83\x75";                            // サブ
inline constexpr const char kNovelLayout[] = "\x83\x6D\x83\x78\x83\x8B";                  // ノベル
inline constexpr const char kNamesClear[] = "\x83\x4E\x83\x8A\x83\x41";                   // クリア
inline constexpr const char kClickSequence[] = "\x83\x4E\x83\x8A\x83\x62\x83\x4E";        // クリック
inline constexpr const char kPageIconName[] = "\x83\x79\x81\x5B\x83\x57\x91\x97\x82\xE8";  // ページ送り

// --- sound ---

// --- choices and overlays ---

// --- pictures, transitions and TX0 ---
inline constexpr const char kMissingPicture[] = "\x91\xb6\x8d\xdd\x82\xb5\x82\xc8\x82\xa2\x82\x62\x82\x66:";  // 存在しないＣＧ:

// --- save image ---
inline constexpr const char kChapterLayout[] = "\x8F\xCD\x96\xBC";  // 章名
inline constexpr const char kMenuFolder[] = "data\\";                 // script menu packs


}  // namespace scn_text
