#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

// "ソ" is 0x83 0x5C: its trail byte is a backslash. "ア" is 0x83 0x41: its trail byte is 'A'.
constexpr const char* kSo = "\x83\x5C";  // ソ
constexpr const char* kA = "\x83\x41";   // ア
constexpr const char* kLowerTrail = "\x83\x61";  // ツ... trail byte 'a'

TEST(Text, LastSeparatorSkipsTrailBytes) {
    EXPECT_EQ(plat::lastSeparator(std::string("SE\\") + kSo, "\\:"), 2u);
    EXPECT_EQ(plat::lastSeparator(kSo, "\\:"), std::string::npos);
    EXPECT_EQ(plat::lastSeparator("a:b\\c", "\\:"), 3u);
    EXPECT_EQ(plat::lastSeparator("plain", "\\:"), std::string::npos);
}

TEST(Text, ByteFoldFoldsTrailBytesButTextFoldDoesNot) {
    EXPECT_TRUE(plat::equalBytesNoCase("flgtbl", "FlgTbl"));
    EXPECT_TRUE(plat::equalBytesNoCase(kLowerTrail, "\x83\x41"));  // byte-wise: 'a' folds to 'A'
    EXPECT_FALSE(plat::sameTextNoCase(kLowerTrail, kA));          // character-wise: different characters
    EXPECT_TRUE(plat::sameTextNoCase(std::string("cursor") + kA, std::string("CURSOR") + kA));
    EXPECT_LT(plat::compareTextNoCase("abc", "ABD"), 0);
    EXPECT_GT(plat::compareTextNoCase("abcd", "ABC"), 0);
    EXPECT_EQ(plat::upperTextDbcs(std::string("ab") + kLowerTrail), std::string("AB") + kLowerTrail);
}

TEST(Text, TextFoldFoldsFullWidthLetters) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"\x82\x81\x82\x9A", "\x82\x60\x82\x79", true},  // "ａｚ" / "ＡＺ"
        {"\x83\xBF\x83\xD6", "\x83\x9F\x83\xB6", true},  // "αω" / "ΑΩ"
        {"\x84\x70\x84\x80\x84\x91", "\x84\x40\x84\x4F\x84\x60", true},  // "аоя" / "АОЯ"
        {"\x82\x81", "a", false},                           // full-width and half-width stay apart
        {"\x82\xA0", "\x82\x9F", false},                      // hiragana "あ" / "ぁ" do not fold
    };
    for (const auto& c : cases) EXPECT_EQ(plat::sameTextNoCase(c.a, c.b), c.same) << c.a;
}

TEST(Text, ConvertsCp932AtTheEdges) {
    // The engine's messages, checked against their UTF-8 form.
    const struct {
        const char* cp932;
        const char* utf8;
    } cases[] = {
        {"\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1:",
         "ファイルが見つかりません:"},
        {"\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1:", "ファイルが開けません:"},
        {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", "ＭＳ ゴシック"},
        {"SE\\A1_19288", "SE\\A1_19288"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::cp932ToUtf8(c.cp932).value_or("?"), c.utf8);
        EXPECT_EQ(plat::utf8ToCp932(c.utf8).value_or("?"), c.cp932);
    }
    EXPECT_EQ(plat::cp932ToUtf32("\x88\x9F").value_or(U"?"), U"亜");
    EXPECT_FALSE(plat::cp932ToUtf8("\x83").has_value());  // a lone lead byte
}

TEST(PrefixAtCharBoundary, CutsBeforeADoubleByteCharacterThatWouldNotFit) {
    // "aア" in CP932 followed by "b": a, 0x83 0x41, b.
    const std::string s = "a\x83\x41" "b";
    EXPECT_EQ(plat::prefixAtCharBoundary(s, 10), s);
    EXPECT_EQ(plat::prefixAtCharBoundary(s, 3), "a\x83\x41");
    EXPECT_EQ(plat::prefixAtCharBoundary(s, 2), "a");
    EXPECT_EQ(plat::prefixAtCharBoundary(s, 0), "");
    // A lead byte at the very end stands alone.
    EXPECT_EQ(plat::prefixAtCharBoundary("ab\x83", 3), "ab\x83");
    EXPECT_EQ(plat::prefixAtCharBoundary("\x83\x41\x83", 2), "\x83\x41");
}

}  // namespace
