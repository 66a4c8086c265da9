// The player with the game's layouts, a palette whose entries tell their
// index apart, fake or real fonts, and the "CURSOR" animation set; plus the
// record steps and the tick work the text tests drive directly; and the same
// player driven through assembled scripts and frame ticks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/tanmr.h"
#include "platform/fonts.h"
#include "player/strings.h"
#include "tests/graphics/textdraw_fixture.h"
#include "tests/player/player_fixture.h"
#include "tests/player/tick_driver.h"
#include "tests/player/window_layouts.h"
#include "tools/balwriter.h"
#include "tools/scriptasm.h"

namespace playertest {

// Text the tests type.
inline const std::string kKan = "\x8A\xBF";             // 漢
inline const std::string kJi = "\x8E\x9A";              // 字
inline const std::string kKana = "\x82\xA9\x82\xC8";  // かな

// Installs the fake font service, or keeps the system's (the IPA fonts).
struct FontSetup {
    explicit FontSetup(bool real) {
        if (!real) {
            fake = std::make_unique<plat::FakeFonts>();
            scope = std::make_unique<plat::ScopedFonts>(*fake);
        }
    }
    std::unique_ptr<plat::FakeFonts> fake;
    std::unique_ptr<plat::ScopedFonts> scope;
};

// The wait icons' cell: 6 x 6 pixels of palette colour (0, 250, 0).
inline constexpr std::array<std::uint8_t, 3> kIconColour {0, 250, 0};

// The "CURSOR" animation file: the sequence "クリック", two frames of one cell.
inline std::vector<std::uint8_t> cursorFile() {
    std::vector<std::uint8_t> pal(1024, 0);
    pal[4] = kIconColour[0];
    pal[5] = kIconColour[1];
    pal[6] = kIconColour[2];
    tools::DbCell cell;
    cell.Image = tools::cellImage8(6, 6, pal, std::vector<std::uint8_t>(36, 1));
    return tools::writeLoopingCell(scn_text::kClickSequence, cell, 2, 2);
}

// A text palette whose entries tell their index apart.
inline void setTestPalette(TDIBBox& box) {
    for (int i = 0; i < 16; ++i) {
        const texttest::Pixel c = texttest::paletteColour(i);
        box.Palette16[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g),
                                                      static_cast<std::uint8_t>(c.r), 0};
    }
}

// The text look the tests read: the test palette, anti-aliased glyphs, no outline.
inline void setTextLook(TDIBBox& box) {
    setTestPalette(box);
    box.AntiAliasText = true;
    box.TextOutline = false;
}

template <bool RealFonts>
class TextFixtureT : public FontSetup, public PlayerFixture {
protected:
    TextFixtureT() : FontSetup(RealFonts) {
        setTextLook(box);
        addGameLayouts(box, scratch);
        host.bindAll(*player);
    }

    // Loads "CURSOR" with the sequence "クリック" (two frames of one cell) and
    // makes the wait icons.
    void loadCursor() {
        plat::File handle = plat::File::openReadReal(scratch.write("cursor.bal", cursorFile()));
        box.LoadBal(handle, "CURSOR");
        player->LoadUiResources();
    }

    static std::vector<std::uint8_t> record(std::uint8_t kind, const tools::RecordPayload& payload) {
        return tools::recordBytes(kind, payload);
    }
    static std::vector<std::uint8_t> textRecord(std::string_view text) {
        return record(kindByte(TRecordKind::Text), tools::RecordPayload().cstr(text));
    }

    // What the message-id record and a text record do, as the interpreter runs them.
    void messageHeader() {
        TScnPlay& p = *player;
        p.TextColour = colourIndex(TTextColour::Text);
        if (p.CurrentWindow == nullptr) {
            p.CurrentWindow = p.PlayState.WindowCount > 0 ? &p.PlayState.Windows[0] : p.NewWindowRecord(nullptr);
        }
        if (!p.NovelMode) p.CurrentWindow->LineCount = 0;
    }
    void startLine(std::string_view text) {
        TScnPlay& p = *player;
        const auto rec = textRecord(text);
        p.TextRecord.fill(0);
        std::copy(rec.begin(), rec.end(), p.TextRecord.begin());
        p.AddHistoryLine(reinterpret_cast<const char*>(p.TextRecord.data() + 2));
        p.State = psTyping;
        if (p.CurrentWindow->LineCount == 0) p.BeginPage(p.CurrentWindow);
        p.StoreRecord(p.CurrentWindow, p.TextRecord.data());
        tagTXTLAYOUT* l = box.LayoutAt(p.CurrentWindow->LayoutId);
        box.BeginText(l, l->Line, reinterpret_cast<const char*>(p.TextRecord.data() + 2));
        p.TypingCounter = 0;
    }

    // One frame of the states this area owns: the countdown step, then the
    // state's work.
    void tick(bool stepFrame = true) {
        TScnPlay& p = *player;
        p.StepFrame = stepFrame;
        if (p.Instant) p.TypingCounter = 0;
        if (p.Countdown > 0) --p.Countdown;
        if (p.Countdown < 0) ++p.Countdown;
        switch (p.State) {
            case psTyping:
                p.TypeText();
                p.DrawNamePlate();
                break;
            case psLineWait: p.LineWaitStep(); break;
            case psPageWait: p.PageWaitStep(); break;
            case psCornerWait: p.CornerWaitStep(); break;
            case psTimedWait:
                if (p.Countdown == 0) p.ResumeAfterWait();
                break;
            default: break;
        }
    }

    // Palette entry i at coverage alpha a over the colour d.
    static texttest::Pixel blendOver(int i, int a, texttest::Pixel d) {
        const texttest::Pixel c = texttest::paletteColour(i);
        using texttest::mul;
        return {mul(a, c.b) + mul(255 - a, d.b), mul(a, c.g) + mul(255 - a, d.g), mul(a, c.r) + mul(255 - a, d.r)};
    }
    static texttest::Pixel frameColour() {
        return {kFrameColour[0], kFrameColour[1], kFrameColour[2]};
    }

    tagTXTLAYOUT* event() { return box.FindLayout(kLayoutEvent); }
    texttest::Pixel screenAt(int x, int y) { return texttest::pixelAt(*box.BackBuffer, x, y); }
    bool isIcon(int x, int y) {
        const texttest::Pixel p = screenAt(x, y);
        return p == texttest::Pixel {kIconColour[0], kIconColour[1], kIconColour[2]};
    }
};

using TextFixture = TextFixtureT<false>;
using RealTextFixture = TextFixtureT<true>;

// The text fixture running assembled scripts, frame by frame through the driver.
class ScriptedTextFixture : public TextFixture {
protected:
    // Assembles each source as its entry; starts a game at the first.
    void runScripts(const std::vector<std::pair<std::string, std::string>>& entries) {
        for (const auto& [entry, source] : entries) {
            const tools::AssembledScript s = tools::assembleScript(source);
            ASSERT_TRUE(s.ok()) << entry << " " << s.errorLine << ": " << s.error;
            scenario.add(entry, s.bytes);
        }
        installScenario();
        startGame(entries.front().first);
    }
    // Assembles source as the entry "main" and starts a game there.
    void runScript(const std::string& source) { runScripts({{"main", source}}); }
    // Starts a game at entry, with text typed at once.
    void startGame(const std::string& entry) {
        player->StartScenario(entry.c_str());
        player->SetTextSpeed(0);
        player->SetAutoTextSpeed(0);
    }
    // Frames until the state is want; fails the test when it never comes.
    void runUntil(int want) { ASSERT_GT(driver.runUntil(want, 200), 0) << "state " << player->State; }

    TickDriver driver {*player, clock, host};
};

}  // namespace playertest
