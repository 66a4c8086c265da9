// Every CP932 constant of the player against its UTF-8 text.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "player/strings.h"

namespace {

struct Case {
    const char* cp932;
    const char* utf8;
};

TEST(PlayerStrings, EveryConstantIsItsText) {
    const Case cases[] = {
        // the game's text layouts and their face
        {scn_text::kGothic, "ＭＳ ゴシック"},
        {scn_text::kLayoutEvent, "イベント"},
        {scn_text::kLayoutEventName, "イベント名前"},
        {scn_text::kLayoutChoice, "選択パネル"},
        {scn_text::kLayoutChoiceF, "選択パネルF"},
        {scn_text::kLayoutSettings, "設定"},
        // interpreter and system sub-operations
        {scn_text::kStartEntry, "スタート"},
        // windows, typing and history
        {scn_text::kSpeakerOpen, "【"},
        {scn_text::kSpeakerClose, "】"},
        {scn_text::kPlateSuffix, "名前"},
        {scn_text::kSubLayout, "サブ"},
        {scn_text::kNovelLayout, "ノベル"},
        {scn_text::kNamesClear, "クリア"},
        {scn_text::kClickSequence, "クリック"},
        {scn_text::kPageIconName, "ページ送り"},
        // sound
        // choices and overlays
        // pictures, transitions and TX0
        {scn_text::kMissingPicture, "存在しないＣＧ:"},
        // save image
        {scn_text::kChapterLayout, "章名"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::cp932ToUtf8(c.cp932).value_or("(invalid)"), std::string(c.utf8));
    }
}

}  // namespace
