// Every CP932 constant of the game program against its UTF-8 text.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/text.h"
#include "shell/strings.h"
#include "tools/samplegame_text.h"

namespace {

// Checks that text constants kept as CP932 bytes decode to the UTF-8 text written beside them. Two
// tests, one for the shell's constants and one for the sample game's, build a local table of pairs
// and hand it to a shared helper, which converts the first member and compares it with the second.
// The tables share no state, and the order of rows does not matter. A constant without a row goes
// unchecked, so a new one needs its own line here.
struct Case {
    const char* cp932;
    const char* utf8;
};

// Takes a span so that tables of different lengths fit without copying. The check inside is an
// EXPECT, so one wrong row does not hide those after it.
void expectTexts(std::span<const Case> cases) {
    for (const Case& c : cases) {
        // Bytes that do not decode give an empty optional. The placeholder turns that into an
        // ordinary mismatch, "(invalid)" against the wanted text, instead of reading an optional
        // that holds nothing. Both sides are std::string, so contents are compared, not pointers.
        EXPECT_EQ(plat::cp932ToUtf8(c.cp932).value_or("(invalid)"), std::string(c.utf8));
    }
}

TEST(ShellStrings, EveryConstantIsItsText) {
    const Case cases[] = {
        {shell_text::kAppTitle, "そよかぜトヴァン"},
        {shell_text::kCaption, "『そよかぜトヴァン』・体験版"},
        {shell_text::kScreenTooSmall, "画面モードが800x600ドット以上でないと起動できません「画面のプロパティ」で画面モードを変更してください。"},
        {shell_text::kQuitQuestion, "ゲームを終了します。"},
        {shell_text::kGothic, "ＭＳ ゴシック"},
        {shell_text::kMincho, "ＭＳ 明朝"},
        {shell_text::kLayoutEvent, "イベント"},
        {shell_text::kLayoutEventName, "イベント名前"},
        {shell_text::kLayoutChoice, "選択パネル"},
        {shell_text::kLayoutChoiceF, "選択パネルF"},
        {shell_text::kLayoutSettings, "設定"},
        {shell_text::kMissingFiles, "ゲームの実行に必要なファイルが不足しています。\n『そよかぜトヴァン』・体験版のインストールをやりなおしてください。"},
        {shell_text::kInsertDiscImages, "画像データがありません。『そよかぜトヴァン』・体験版のDVD-ROMを挿入してください"},
        {shell_text::kInsertDiscVoices, "音声データがありません。『そよかぜトヴァン』・体験版のDVD-ROMを挿入してください"},
        {shell_text::kMusicMissing, "音楽データファイル[TovanTrial.WSM]が見つかりません"},
        {shell_text::kStartEntry, "スタート"},
        {shell_text::kTitlePicture, "SYS\\体験版タイトル"},
        {shell_text::kTitleMenuPack, "DATA\\体験版タイトル.mbf"},
        {shell_text::kQuitDialogPack, "終了ダイアログ.mbf"},
        {shell_text::kToTitleDialogPack, "タイトルダイアログ.mbf"},
        {shell_text::kSettingsPicture, "SYS\\設定画面"},
        {shell_text::kSettingsPack, "Data\\コンフィグ.mbf"},
        {shell_text::kSlotEmpty, "［セーブされていません］"},
        {shell_text::kLoadFailed, "セーブデータを読み込めませんでした。"},
        {shell_text::kSavePageStem, "ファイルP"},
        {shell_text::kMusicRoomPack, "Data\\音楽鑑賞.mbf"},
        {shell_text::kTabRecollection, "回想"},
        {shell_text::kTabTitle, "タイトル"},
        {shell_text::kRecollectionPacks[0], "回想1.mbf"},
        {shell_text::kRecollectionPacks[1], "回想2.mbf"},
        {shell_text::kRecollectionPacks[2], "回想P3.mbf"},
        {shell_text::kRecollectionPacks[3], "回想P4.mbf"},
        {shell_text::kRecollectionPacks[4], "回想P5.mbf"},
        {shell_text::kSceneEntryA, "回想A"},
        {shell_text::kSceneEntryB, "回想B"},
        {shell_text::kSceneSeenA, "＋回想A"},
        {shell_text::kSceneSeenB, "＋回想B"},
    };
    expectTexts(cases);
}

TEST(ShellStrings, EverySampleGameTextIsItsText) {
    const Case cases[] = {
        {sample_text::kTitlePicture, "SYS\\体験版タイトル"},
        {sample_text::kSettingsPicture, "SYS\\設定画面"},
        {sample_text::kTitleMenuPack, "DATA\\体験版タイトル.mbf"},
        {sample_text::kQuitDialogPack, "data\\終了ダイアログ.mbf"},
        {sample_text::kToTitleDialogPack, "data\\タイトルダイアログ.mbf"},
        {sample_text::kSettingsPack, "Data\\コンフィグ.mbf"},
        {sample_text::kMusicRoomPack, "Data\\音楽鑑賞.mbf"},
        {sample_text::kRecollectionPack1, "Data\\回想1.mbf"},
        {sample_text::kRecollectionPack2, "Data\\回想2.mbf"},
        {sample_text::kSavePagePrefix, "Data\\ファイルP"},
        {sample_text::kLabelStart, "はじめから"},
        {sample_text::kLabelSettings, "設定"},
        {sample_text::kLabelQuit, "終了"},
        {sample_text::kLabelYes, "はい"},
        {sample_text::kLabelNo, "いいえ"},
        {sample_text::kLabelQuitQuestion, "ゲームを終了しますか？"},
        {sample_text::kLabelToTitleQuestion, "タイトルに戻りますか？"},
        {sample_text::kTitleText, "そよかぜトヴァン"},
        {sample_text::kTrialText, "体験版"},
        {sample_text::kRoomText, "へや"},
        {sample_text::kGardenText, "にわ"},
        {sample_text::kSpeakerHaru, "ハル"},
        {sample_text::kSpeakerMina, "ミナ"},
        {sample_text::kLine1, "……ここは、どこだろう。"},
        {sample_text::kLine2, "おはよう。やっと起きたね。"},
        {sample_text::kLine3, "きょうは何をしようか？"},
        {sample_text::kChoiceGarden, "庭へ行く"},
        {sample_text::kChoiceStay, "部屋に残る"},
        {sample_text::kLine4, "外の空気は気持ちいい。"},
        {sample_text::kLine5, "もう少しここにいよう。"},
        {sample_text::kLine6, "また明日ね。"},
        {sample_text::kChapter, "第一話　はじまりの朝"},
        {sample_text::kTabRecollection, "回想"},
        {sample_text::kTabTitle, "タイトル"},
        {sample_text::kCursorSequence, "クリック"},
    };
    expectTexts(cases);
}

}  // namespace
