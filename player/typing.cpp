// Typed text: the typing step and its markup, ruby and link words, drawing a
// text at once, redrawing stored lines, the line, page and corner waits.
#include <algorithm>
#include <cstring>

#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/textdraw.h"
#include "platform/text.h"
#include "player/scnplay.h"
#include "player/strings.h"

namespace {

constexpr std::uint8_t kTextKind = 0x09;
constexpr int kMaxLinkWordBytes = 127;  // LinkWordText without its NUL

// The bytes of a layout's text. A text inside TextRecord ends with the record;
// any other text is NUL-terminated by its owner.
std::string_view boundedText(const char* text, const std::array<std::uint8_t, 255>& record) {
    if (text == nullptr) return {};
    const auto* begin = reinterpret_cast<const char*>(record.data());
    if (text >= begin && text < begin + record.size()) {
        const std::size_t end = std::max<std::size_t>(record[0], 2);
        const auto at = static_cast<std::size_t>(text - begin);
        return at < end ? std::string_view(text, end - at) : std::string_view();
    }
    return std::string_view(text);
}

bool isDigit(std::uint8_t b, char low) { return b >= static_cast<std::uint8_t>(low) && b <= '9'; }

std::uint16_t pairCode(std::uint8_t lead, std::uint8_t trail) { return static_cast<std::uint16_t>(lead << 8 | trail); }

}  // namespace

// Reads a text byte by byte from a position; past the end every byte is a NUL.
struct TScnPlay::TextReader {
    std::string_view Text;
    std::int32_t& Pos;

    std::uint8_t at(int k = 0) const {
        const long long i = static_cast<long long>(Pos) + k;
        return i >= 0 && i < static_cast<long long>(Text.size()) ? static_cast<std::uint8_t>(Text[static_cast<std::size_t>(i)]) : 0;
    }
    const char* here() const { return Text.data() + Pos; }
};

// --- helpers ---------------------------------------------------------------

void TScnPlay::addLinkChars(const char* chars, int count) {
    // Whole characters only, so a cut word still ends on a character boundary.
    if (LinkWordLength + count > kMaxLinkWordBytes) return;
    std::memcpy(LinkWordText.data() + LinkWordLength, chars, static_cast<std::size_t>(count));
    LinkWordLength += count;
    LinkWordText[static_cast<std::size_t>(LinkWordLength)] = 0;
}

void TScnPlay::appendLinkWord(std::unique_ptr<LINKWORDS> word) { Links.push_back(std::move(word)); }

std::string_view TScnPlay::storedPayload(const TScnWindowRec& window, int at) const {
    constexpr int size = TScnWindowRec::kTextStoreBytes;
    if (at < 0 || at + 2 > size) return {};
    const int length = window.TextStore[static_cast<std::size_t>(at)];
    if (length < 2 || at + length > size) return {};
    return {reinterpret_cast<const char*>(window.TextStore.data() + at + 2), static_cast<std::size_t>(length - 2)};
}

bool TScnPlay::StoreRecord(TScnWindowRec* window, const std::uint8_t* rec) {
    if (window == nullptr || rec == nullptr) return false;
    const int length = rec[0];
    const int at = window->WritePos - TScnWindowRec::kTextStoreOffset;
    // A full store keeps what it has: the line is still typed, only not kept.
    if (length < 2 || at < 0 || at > TScnWindowRec::kTextStoreBytes - length) return false;
    std::memcpy(window->TextStore.data() + at, rec, static_cast<std::size_t>(length));
    window->WritePos += length;
    ++window->LineCount;
    return true;
}

void TScnPlay::StopWaitIcon(SOANM* icon) {
    if (icon == nullptr) return;
    if (Box != nullptr) Box->RestoreAnim(*icon);
    icon->FrameIndex = -1;
}

void TScnPlay::ClearLinkWords() {
    Links.clear();
    CurrentLink.reset();
    LinkCollecting = 0;
    LinkWordLength = 0;
    LinkWordText[0] = 0;
    HoveredLink = nullptr;
    LinkUnderImage.reset();
}

// --- typing ----------------------------------------------------------------

// A ruby group at the reader ("[" d1 d2 ruby "]" base, or "<" d1 d2 ruby ">").
// False when the step ends here.
bool TScnPlay::typeRubyGroup(tagTXTLAYOUT* l, TextReader& in, bool link, int& typed, int /*limit*/) {
    const std::uint8_t c1 = in.at(1);
    const std::uint8_t c2 = in.at(2);
    if (!isDigit(c1, '1') || !isDigit(c2, link ? '0' : '1')) {
        ++in.Pos;  // the bracket goes; what follows is typed as text next time
        return false;
    }
    const int d1 = c1 - '0';
    const int d2 = c2 - '0';
    in.Pos += 3;
    std::array<std::uint8_t, textdraw::kMaxRubyCodes> codes {};
    int n = 0;
    const std::uint8_t closer = link ? ']' : '>';
    while (n < textdraw::kMaxRubyCodes) {
        const std::uint8_t b = in.at();
        if (b == closer) {
            ++in.Pos;
            break;
        }
        if (b == 0) break;
        if (!plat::isLeadByte(b) || in.at(1) == 0) {
            ++in.Pos;  // not a pair: dropped, and the ruby ends
            break;
        }
        const int cell = textdraw::RubyCellIndex(pairCode(b, in.at(1)));
        in.Pos += 2;
        if (cell < 0) break;
        codes[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(cell);
    }
    if (!link || d2 > 0) Box->DrawRuby(l, std::span<const std::uint8_t>(codes.data(), static_cast<std::size_t>(n)), d1, d2);
    if (!link) return true;

    const std::int16_t saved = l->ColorIndex;
    l->ColorIndex = 5;
    auto word = std::make_unique<LINKWORDS>();
    word->Left = l->CursorX;
    word->Top = l->CursorY;
    LinkWordLength = 0;
    LinkWordText[0] = 0;
    bool lineEnded = false;
    for (int k = 0; k < d1;) {
        const std::uint8_t b = in.at();
        if (b == 0) {
            ++l->Line;
            State = psRun;
            lineEnded = true;
            break;
        }
        if (plat::isLeadByte(b) && in.at(1) != 0) {
            Box->DrawChar(l, pairCode(b, in.at(1)));
            addLinkChars(in.here(), 2);
            in.Pos += 2;
            ++k;
            ++typed;
        } else {
            ++in.Pos;  // single-byte characters of the base are skipped
        }
    }
    word->Word.assign(LinkWordText.data(), static_cast<std::size_t>(LinkWordLength));
    word->Right = l->CursorX;
    word->Bottom = l->CursorY + l->PixelSize() + l->Descent + 2;
    appendLinkWord(std::move(word));
    l->ColorIndex = saved;
    return !lineEnded;
}

void TScnPlay::TypeText() {
    if (CharDelay > 0) {
        if (TypingCounter < CharDelay) {
            ++TypingCounter;
            return;
        }
        TypingCounter = 0;
    }
    tagTXTLAYOUT* l = CurrentWindow != nullptr ? windowLayout(*CurrentWindow) : nullptr;
    if (l == nullptr) {
        State = psRun;  // no window to type into: the line is skipped
        return;
    }
    CurrentLayout = l;
    const int limit = (CharDelay == 0 || Instant) ? 256 : 1;
    Box->SelectLayoutFont(nullptr, l, 0, 0);
    if (l->ColorIndex != 5) l->ColorIndex = static_cast<std::int16_t>(NovelMode ? 15 : TextColour);
    TextReader in {boundedText(l->Text, TextRecord), l->Column};
    int typed = 0;
    while (typed < limit) {
        const std::uint8_t b = in.at();
        if (b == 0) {
            ++l->Line;
            State = psRun;
            break;
        }
        if (plat::isLeadByte(b)) {
            if (in.at(1) == 0) {
                ++in.Pos;  // a lead byte without its trail: the text ends
                continue;
            }
            Box->DrawChar(l, pairCode(b, in.at(1)));
            in.Pos += 2;
            ++typed;
            continue;
        }
        if (b == '/') {
            const std::uint8_t m = in.at(1);
            if (m == 'c') {
                in.Pos += 2;
                if (Instant) {
                    State = psRun;
                } else {
                    State = psLineWait;
                    fire(OnWait, this);
                }
                ++l->Line;
                break;
            }
            if (m == 'p') {
                in.Pos += 2;
                if (Instant) {
                    State = psRun;
                    CurrentWindow->LineCount = 0;
                } else {
                    CurrentWindow->PageFlags |= 2u;
                    State = psPageWait;
                    CurrentWindow->NoWait = 0;
                    fire(OnWait, this);
                }
                break;
            }
            if (m == 'n') {
                in.Pos += 2;
                CurrentWindow->PageFlags |= 2u;
                CurrentWindow->NoWait = 1;
                State = psRun;
                break;
            }
            if (m == 'r') {
                in.Pos += 2;
                State = psPageWait;
                l->PlateText.clear();
                break;
            }
            in.Pos += m == 0 ? 1 : 2;  // an unknown markup is dropped
            continue;
        }
        if (b == '[' || b == '<') {
            if (!typeRubyGroup(l, in, b == '[', typed, limit)) break;
            continue;
        }
        Box->DrawChar(l, b);
        ++in.Pos;
    }
    Box->RestoreLayoutFont(l);
    NeedRedraw = true;
}

void TScnPlay::FinishTextLine() {
    if (State != psTyping) return;
    const int saved = CharDelay;
    CharDelay = 0;
    TypeText();
    CharDelay = saved;
}

void TScnPlay::ResumeAfterWait() {
    DropVoiceReference();
    State = psRun;
    TypingCounter = 0;
    if (!NovelMode && CurrentLayout != nullptr) CurrentLayout->Line = 0;
    Running = true;
    CharDelay = AutoMode ? AutoTextSpeed : TextSpeed;
    Instant = false;
}

// --- waits -----------------------------------------------------------------

void TScnPlay::LineWaitStep() {
    tagTXTLAYOUT* l = CurrentLayout;
    if (l == nullptr || Box == nullptr) return;
    if (ClickIcon != nullptr && !Instant) {
        if (ClickIcon->FrameIndex < 0) {
            int x = 0;
            int y = 0;
            GetTextCursorPos(l, x, y);
            ClickIcon->X = x + 8;
            ClickIcon->Y = y;
            ClickIcon->FrameIndex = 0;
            ClickIcon->Delay = -1;
            // The icon's cell is restored from Msg, which must hold this page.
            Box->CopyImage(MsgSurface, nullptr);
            Box->AnimSaveSurface = MsgSurface;
            Countdown = AutoMode ? 15 : 0;
        }
        if (Random != nullptr) Box->StepAnim(*ClickIcon, *Random);
        NeedRedraw = true;
    }
    if (AutoMode && !IsVoicePlaying()) {
        if (Countdown == 0) {
            Countdown = 4;
            State = psRun;
            StopWaitIcon(ClickIcon.get());
        } else {
            --Countdown;
        }
    }
}

void TScnPlay::GetTextCursorPos(tagTXTLAYOUT* layout, int& x, int& y) {
    if (layout == nullptr) return;
    if (layout->Column < 2 * layout->Columns) {
        x = layout->CursorX;
        y = layout->CursorY;
    } else {
        x = layout->LineStartX;
        y = layout->CursorY + layout->LinePitch();
    }
}

void TScnPlay::endPageWait(tagTXTLAYOUT* l) {
    State = psRun;
    DropVoiceReference();
    l->PlateText.clear();
    l->Line = 0;
    l->Column = 0;
    if (CurrentWindow != nullptr) CurrentWindow->Speaker.fill(0);
}

void TScnPlay::PageWaitStep() {
    tagTXTLAYOUT* l = CurrentLayout;
    if (l == nullptr || Box == nullptr) return;
    l->Line = 0;
    if (Instant && PageIcon != nullptr) StopWaitIcon(PageIcon.get());
    if (PageIcon != nullptr && !Instant) {
        if (PageIcon->FrameIndex < 0) {
            PageIcon->X = Box->CellX(l, l->Columns - 1);
            PageIcon->Y = Box->CellY(l, l->Rows - 1);
            PageIcon->FrameIndex = 0;
            PageIcon->Delay = -1;
            Box->CopyImage(MsgSurface, nullptr);
            Box->AnimSaveSurface = MsgSurface;
            Countdown = AutoMode ? 2 * AutoWait : 0;
        }
        if (StepFrame && Random != nullptr) Box->StepAnim(*PageIcon, *Random);
        NeedRedraw = true;
    }
    if (AutoMode) {
        if (!IsVoicePlaying()) {
            if (Countdown == 0) {
                CharDelay = AutoTextSpeed;
                StopWaitIcon(PageIcon.get());
                endPageWait(l);
            } else {
                --Countdown;
            }
        } else if (Countdown > 0) {
            --Countdown;
        }
    }
    if (Instant) {
        endPageWait(l);
        if (CurrentWindow != nullptr) CurrentWindow->LineCount = 0;
    }
}

void TScnPlay::CornerWaitStep() {
    if (PageIcon == nullptr || Box == nullptr) return;
    if (PageIcon->FrameIndex < 0) {
        PageIcon->X = ScreenWidth - 48;
        PageIcon->Y = ScreenHeight - 48;
        PageIcon->FrameIndex = 0;
        PageIcon->Delay = -1;
        Box->CopyImage(MsgSurface, nullptr);
        Box->AnimSaveSurface = MsgSurface;
    }
    if (Random != nullptr) Box->StepAnim(*PageIcon, *Random);
    NeedRedraw = true;
}

// --- drawing at once -------------------------------------------------------

// A ruby group drawn at once; false when the drawing ends here.
bool TScnPlay::drawRubyGroupNow(tagTXTLAYOUT* l, TextReader& in, bool link) {
    const std::uint8_t c1 = in.at(1);
    const std::uint8_t c2 = in.at(2);
    if (!isDigit(c1, '1') || !isDigit(c2, link ? '0' : '1')) return false;
    int typed = 0;
    const std::int32_t columnBefore = l->Column;
    const std::int32_t lineBefore = l->Line;
    // The typing form reads the same grammar; here the base advances the
    // column by characters, not bytes, so the reader keeps its own position.
    const bool goesOn = typeRubyGroup(l, in, link, typed, 0);
    l->Column = columnBefore + typed;
    l->Line = lineBefore;  // a text ending inside the base only ends the drawing
    return goesOn;
}

void TScnPlay::drawTextNow(tagTXTLAYOUT* l, std::string_view text, bool singleBytes) {
    if (l == nullptr || Box == nullptr) return;
    const TScnState savedState = State;
    Box->SelectLayoutFont(nullptr, l, 0, 0);
    std::int32_t pos = 0;
    TextReader in {text, pos};
    for (;;) {
        const std::uint8_t b = in.at();
        if (b == 0 || b == '/') break;
        if (plat::isLeadByte(b)) {
            if (in.at(1) == 0) break;
            Box->DrawChar(l, pairCode(b, in.at(1)));
            ++l->Column;
            in.Pos += 2;
            continue;
        }
        if (b == '[' || b == '<') {
            if (!drawRubyGroupNow(l, in, b == '[')) break;
            continue;
        }
        // A text line drawn again keeps its single-byte characters, at half
        // width as typed; names and plates leave them out.
        if (singleBytes) {
            Box->DrawChar(l, b);
            ++l->Column;
        }
        ++in.Pos;
    }
    Box->RestoreLayoutFont(l);
    State = savedState;  // a base cut by the text's end changes no state here
}

void TScnPlay::DrawTextNow(tagTXTLAYOUT* layout, const char* text) {
    if (text == nullptr) return;
    drawTextNow(layout, text);
}

void TScnPlay::DrawStoredLine(tagTXTLAYOUT* l) {
    if (l == nullptr || Box == nullptr) return;
    Box->SelectLayoutFont(nullptr, l, 0, 0);
    TextReader in {boundedText(l->Text, TextRecord), l->Column};
    for (;;) {
        const std::uint8_t b = in.at();
        if (b == 0) {
            State = psRun;
            ++l->Line;
            if (l->Line >= l->Rows || PeekNextKind() == 'L') {
                fire(OnWait, this);
                State = psClickWait;
            }
            break;
        }
        if (plat::isLeadByte(b)) {
            if (in.at(1) == 0) {
                ++in.Pos;
                continue;
            }
            Box->DrawChar(l, pairCode(b, in.at(1)));
            if (LinkCollecting == 'L') addLinkChars(in.here(), 2);
            in.Pos += 2;
            continue;
        }
        if (b == '/') {
            const std::uint8_t m = in.at(1);
            if (m == 'c' || m == 'p' || m == 'l') {
                State = psRun;
                break;
            }
            in.Pos += m == 0 ? 1 : 2;
            continue;
        }
        if (b == '[') {
            const std::uint8_t m = in.at(1);
            if (m == 'L') {
                l->ColorIndex = 5;
                CurrentLink = std::make_unique<LINKWORDS>();
                CurrentLink->Left = l->CursorX;
                CurrentLink->Top = l->CursorY;
                LinkCollecting = 'L';
                LinkWordLength = 0;
                LinkWordText[0] = 0;
            }
            in.Pos += m == 0 ? 1 : 2;
            continue;
        }
        if (b == ']') {
            l->ColorIndex = 15;
            if (LinkCollecting == 'L' && CurrentLink != nullptr) {
                LinkWordText[static_cast<std::size_t>(LinkWordLength)] = 0;
                CurrentLink->Word = LinkWordText.data();
                CurrentLink->Right = l->CursorX;
                CurrentLink->Bottom = l->CursorY + l->PixelSize() + 2;
                appendLinkWord(std::move(CurrentLink));
            }
            LinkCollecting = 0;
            ++in.Pos;
            continue;
        }
        Box->DrawChar(l, b);
        ++in.Pos;
    }
    Box->RestoreLayoutFont(l);
}

void TScnPlay::RestoreTextLine(TScnWindowRec* window, const std::uint8_t* rec) {
    if (window == nullptr || rec == nullptr || Box == nullptr) return;
    TextRecord.fill(0);
    std::memcpy(TextRecord.data(), rec, rec[0]);
    if (rec[0] < 2 || rec[1] != kTextKind) return;
    tagTXTLAYOUT* l = windowLayout(*window);
    if (l == nullptr) return;
    if (l->Line == 0) {
        window->WritePos = TScnWindowRec::kTextStoreOffset;
        window->LineCount = 0;
    }
    StoreRecord(window, TextRecord.data());
    Box->BeginText(l, l->Line, reinterpret_cast<const char*>(TextRecord.data() + 2));
    DrawStoredLine(l);
}

void TScnPlay::RedrawWindows() {
    if (Box == nullptr) return;
    const TScnState savedState = State;
    const int count = std::clamp(PlayState.WindowCount, 0, TScnPlayState::kWindows);
    for (int i = 0; i < count; ++i) {
        TScnWindowRec& w = PlayState.Windows[static_cast<std::size_t>(i)];
        tagTXTLAYOUT* l = windowLayout(w);
        if (l == nullptr) continue;
        const std::int32_t rememberedLine = l->Line;
        const int lines = std::max(w.LineCount, 0);
        if (l->Frame == nullptr) {
            Box->HalfBlt(nullptr, BgSurface, 0, 0);
            Box->CopyImage(MsgSurface, nullptr);
            Box->AnimSaveSurface = MsgSurface;
            l->Line = 0;
            l->Column = 0;
            int at = 0;
            for (int j = 0; j < lines; ++j) {
                const std::string_view payload = storedPayload(w, at);
                if (payload.data() == nullptr) break;
                const bool speaker = w.TextStore[static_cast<std::size_t>(at) + 1] == '%';
                at += w.TextStore[static_cast<std::size_t>(at)];
                std::string text(payload.substr(0, std::min(payload.find('\0'), payload.size())));
                if (speaker) text = framedSpeaker(text);
                Box->BeginText(l, j, text.c_str());
                l->ColorIndex = speaker ? 9 : 15;
                drawTextNow(l, text, !speaker);
                l->Text = nullptr;  // the copy goes away
                Box->NewLine(l);
            }
            continue;
        }
        Box->TextColorIndex = 15;
        Box->CopyImage(MsgSurface, nullptr);
        Box->AnimSaveSurface = MsgSurface;
        Box->AlphaBltOver(nullptr, BgSurface, l->Frame, l->FrameX, l->FrameY);
        WindowShownMark = true;
        fire(OnWindowDraw, this);
        NotifyWindowShown();
        WindowVisible = true;
        if (FindNextWindowId() != w.LayoutId) {
            l->Line = 0;
            l->Column = 0;
            l->DBCount = 0;
            l->PlateText = FieldText(w.Speaker);
            int at = 0;
            for (int j = 0; j < lines; ++j) {
                if (storedPayload(w, at).data() == nullptr) break;
                const std::uint8_t* rec = w.TextStore.data() + at;
                at += rec[0];
                TextRecord.fill(0);
                std::memcpy(TextRecord.data(), rec, rec[0]);
                // Each stored record was typed on a row of its own; a line that
                // ended in a click wait does not move the row when drawn again.
                Box->BeginText(l, j, reinterpret_cast<const char*>(TextRecord.data() + 2));
                DrawStoredLine(l);
            }
        }
        fire(OnWindowVisible, WindowVisible);
        l->Line = rememberedLine;
    }
    State = savedState;
}
