// The sample game's own Japanese names and texts, as CP932 bytes, each with
// its text in a comment; tests/shell/strings_test.cpp checks them through iconv.
// The names the program itself opens come from shell/strings.h.
#pragma once

namespace sample_text {

// Holds the sample game's names and texts as null-terminated byte arrays, inline so that the
// source files including them share one object. A Japanese character takes two bytes, and the
// second may be plain ASCII. It is typed as itself when it cannot extend the escape before it, as
// in \x83^, and as an escape when it is a hex digit, as in \x83\x43 for a trail byte C. Typing
// that C directly would make a single escape, \x83C, too large for a char.
inline constexpr const char kTitlePicture[] = "SYS\x5C\x91\xCC\x8C\xB1\x94\xC5\x83^\x83\x43\x83g\x83\x8B";  // SYS\体験版タイトル
// 0x5C is the path separator in these names, but in CP932 it can also be the second byte of a
// character, such as 表 (95 5C). Splitting a new name at each 0x5C byte could cut such a character
// in half.
inline constexpr const char kSettingsPicture[] = "SYS\x5C\x90\xDD\x92\xE8\x89\xE6\x96\xCA";  // SYS\設定画面
// The folder part is spelled DATA, data and Data across these pack names, so they count as three
// folders wherever bytes are compared exactly.
inline constexpr const char kTitleMenuPack[] = "DATA\x5C\x91\xCC\x8C\xB1\x94\xC5\x83^\x83\x43\x83g\x83\x8B.mbf";  // DATA\体験版タイトル.mbf
inline constexpr const char kQuitDialogPack[] = "data\x5C\x8FI\x97\xB9\x83_\x83\x43\x83\x41\x83\x8D\x83O.mbf";  // data\終了ダイアログ.mbf
inline constexpr const char kToTitleDialogPack[] = "data\x5C\x83^\x83\x43\x83g\x83\x8B\x83_\x83\x43\x83\x41\x83\x8D\x83O.mbf";  // data\タイトルダイアログ.mbf
inline constexpr const char kSettingsPack[] = "Data\x5C\x83R\x83\x93\x83t\x83\x42\x83O.mbf";  // Data\コンフィグ.mbf
inline constexpr const char kMusicRoomPack[] = "Data\x5C\x89\xB9\x8Ay\x8A\xD3\x8F\xDC.mbf";  // Data\音楽鑑賞.mbf
// The 1 can follow directly because z, the trail byte 0x7A, has already ended the escape; right
// after \x91 it would be read as a third hex digit.
inline constexpr const char kRecollectionPack1[] = "Data\x5C\x89\xF1\x91z1.mbf";  // Data\回想1.mbf
inline constexpr const char kRecollectionPack2[] = "Data\x5C\x89\xF1\x91z2.mbf";  // Data\回想2.mbf
inline constexpr const char kSavePagePrefix[] = "Data\x5C\x83t\x83@\x83\x43\x83\x8BP";  // Data\ファイルP
inline constexpr const char kLabelStart[] = "\x82\xCD\x82\xB6\x82\xDF\x82\xA9\x82\xE7";  // はじめから
inline constexpr const char kLabelSettings[] = "\x90\xDD\x92\xE8";  // 設定
inline constexpr const char kLabelQuit[] = "\x8FI\x97\xB9";  // 終了
inline constexpr const char kLabelYes[] = "\x82\xCD\x82\xA2";  // はい
inline constexpr const char kLabelNo[] = "\x82\xA2\x82\xA2\x82\xA6";  // いいえ
inline constexpr const char kLabelQuitQuestion[] = "\x83Q\x81[\x83\x80\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H";  // ゲームを終了しますか？
inline constexpr const char kLabelToTitleQuestion[] = "\x83^\x83\x43\x83g\x83\x8B\x82\xC9\x96\xDF\x82\xE8\x82\xDC\x82\xB7\x82\xA9\x81H";  // タイトルに戻りますか？
inline constexpr const char kTitleText[] = "\x82\xBB\x82\xE6\x82\xA9\x82\xBA\x83g\x83\x94\x83@\x83\x93";  // そよかぜトヴァン
inline constexpr const char kTrialText[] = "\x91\xCC\x8C\xB1\x94\xC5";  // 体験版
inline constexpr const char kRoomText[] = "\x82\xD6\x82\xE2";  // へや
inline constexpr const char kGardenText[] = "\x82\xC9\x82\xED";  // にわ
inline constexpr const char kSpeakerHaru[] = "\x83n\x83\x8B";  // ハル
inline constexpr const char kSpeakerMina[] = "\x83~\x83i";  // ミナ
inline constexpr const char kLine1[] = "\x81\x63\x81\x63\x82\xB1\x82\xB1\x82\xCD\x81\x41\x82\xC7\x82\xB1\x82\xBE\x82\xEB\x82\xA4\x81\x42";  // ……ここは、どこだろう。
inline constexpr const char kLine2[] = "\x82\xA8\x82\xCD\x82\xE6\x82\xA4\x81\x42\x82\xE2\x82\xC1\x82\xC6\x8BN\x82\xAB\x82\xBD\x82\xCB\x81\x42";  // おはよう。やっと起きたね。
inline constexpr const char kLine3[] = "\x82\xAB\x82\xE5\x82\xA4\x82\xCD\x89\xBD\x82\xF0\x82\xB5\x82\xE6\x82\xA4\x82\xA9\x81H";  // きょうは何をしようか？
inline constexpr const char kChoiceGarden[] = "\x92\xEB\x82\xD6\x8Ds\x82\xAD";  // 庭へ行く
inline constexpr const char kChoiceStay[] = "\x95\x94\x89\xAE\x82\xC9\x8E\x63\x82\xE9";  // 部屋に残る
inline constexpr const char kLine4[] = "\x8AO\x82\xCC\x8B\xF3\x8B\x43\x82\xCD\x8B\x43\x8E\x9D\x82\xBF\x82\xA2\x82\xA2\x81\x42";  // 外の空気は気持ちいい。
inline constexpr const char kLine5[] = "\x82\xE0\x82\xA4\x8F\xAD\x82\xB5\x82\xB1\x82\xB1\x82\xC9\x82\xA2\x82\xE6\x82\xA4\x81\x42";  // もう少しここにいよう。
inline constexpr const char kLine6[] = "\x82\xDC\x82\xBD\x96\xBE\x93\xFA\x82\xCB\x81\x42";  // また明日ね。
// The pair 0x81 0x40 in the middle, typed as \x81@, is a full-width space, so the title holds no
// ASCII blank.
inline constexpr const char kChapter[] = "\x91\xE6\x88\xEA\x98\x62\x81@\x82\xCD\x82\xB6\x82\xDC\x82\xE8\x82\xCC\x92\xA9";  // 第一話　はじまりの朝
inline constexpr const char kTabRecollection[] = "\x89\xF1\x91z";  // 回想
inline constexpr const char kTabTitle[] = "\x83^\x83\x43\x83g\x83\x8B";  // タイトル
inline constexpr const char kCursorSequence[] = "\x83N\x83\x8A\x83\x62\x83N";  // クリック

}  // namespace sample_text
