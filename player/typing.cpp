// Typed text: the typing step and its markup, ruby and link words, drawing a
// text at once, redrawing stored lines, the line, page and corner waits.
#include <algorithm>
#include <cstring>

#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/textdraw.h"
#include "player/markup.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "player/strings.h"

namespace {

constexpr int kMaxLinkWordBytes = 127;  // LinkWordText without its NUL

// The bytes of a layout's text. A text inside TextRecord ends with the record;
// any other text is NUL-terminated by its owner.
std::string_view boundedText(const char* text, const std::array<std::uint8_t, 255>& record) {
    // Byte 0 of the record is its length, counted with the two header bytes: a length of 10 and a
    // text at byte 2 give 8 bytes. The minimum of 2 makes a cleared record, whose length is 0,
    // read as empty.
    if (text == nullptr) return {};
    const auto* begin = reinterpret_cast<const char*>(record.data());
    if (text >= begin && text < begin + record.size()) {
        const std::size_t end = std::max<std::size_t>(record[0], 2);
        const auto at = static_cast<std::size_t>(text - begin);
        return at < end ? std::string_view(text, end - at) : std::string_view();
    }
    return std::string_view(text);
}

// A ruby group's text: double-byte pairs up to its closing bracket, at most
// kMaxRubyCodes. A single byte (the closing bracket among them), the end or a
// pair without a ruby cell ends it, and is read with it.
int readRubyCodes(markup::Reader& in, std::array<std::uint8_t, textdraw::kMaxRubyCodes>& codes) {
    int n = 0;
    while (n < textdraw::kMaxRubyCodes) {
        const markup::Element c = in.character();
        in.take(c);
        if (c.What != markup::Kind::Pair) break;
        const int cell = textdraw::RubyCellIndex(c.Code);
        if (cell < 0) break;
        codes[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(cell);
    }
    return n;
}

}  // namespace

// --- helpers ---------------------------------------------------------------

void TScnPlay::addLinkChars(const char* chars, int count) {
    // Whole characters only, so a cut word still ends on a character boundary.
    if (LinkWordLength + count > kMaxLinkWordBytes) return;
    // A word of 126 bytes has no room for another pair, as 128 would pass 127, so it holds at most
    // 63 pairs. The NUL after them still fits.
    std::memcpy(LinkWordText.data() + LinkWordLength, chars, static_cast<std::size_t>(count));
    LinkWordLength += count;
    LinkWordText[static_cast<std::size_t>(LinkWordLength)] = 0;
}

void TScnPlay::appendLinkWord(std::unique_ptr<LINKWORDS> word) { Links.push_back(std::move(word)); }

// Reads one record of the packed store: a length byte that counts itself, a kind byte, then the
// payload. A bad position or length gives a view with null data, while a record of length 2 gives
// an empty view with a real pointer; that is why RedrawWindows tests data() and not the size.
std::string_view TScnPlay::storedPayload(const TScnWindowRec& window, int at) const {
    constexpr int size = TScnWindowRec::kTextStoreBytes;
    if (at < 0 || at + 2 > size) return {};
    const int length = window.TextStore[static_cast<std::size_t>(at)];
    if (length < 2 || at + length > size) return {};
    return {reinterpret_cast<const char*>(window.TextStore.data() + at + 2), static_cast<std::size_t>(length - 2)};
}

// Appends the record and keeps LineCount in step, since RedrawWindows walks that many records by
// their lengths. WritePos counts from kTextStoreOffset, not from 0, hence the subtraction.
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

// Puts back the pixels under the icon. The index of -1 marks it as not placed, which makes the
// next wait step position it anew.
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
    // The words it may point to were destroyed with Links above.
    HoveredLink = nullptr;
    LinkUnderImage.reset();
}

// --- typing ----------------------------------------------------------------

// The base of a link word: the next count double-byte characters, drawn and
// collected; single-byte characters between them are skipped. False when the
// text ends inside it, which ends the line.
bool TScnPlay::typeLinkBase(tagTXTLAYOUT* l, markup::Reader& in, int count, int& typed) {
    for (int k = 0; k < count;) {
        const markup::Element c = in.character();
        if (c.What == markup::Kind::End) {
            in.take(c);
            ++l->Line;
            State = psRun;
            return false;
        }
        if (c.What == markup::Kind::Pair) {
            Box->DrawChar(l, c.Code);
            addLinkChars(in.here(), 2);
            ++k;
            ++typed;
        }
        in.take(c);
    }
    return true;
}

// A link word over the next count characters, typed in the link colour.
bool TScnPlay::typeLinkWord(tagTXTLAYOUT* l, markup::Reader& in, int count, int& typed) {
    const std::int16_t saved = l->ColorIndex;
    l->ColorIndex = colourIndex(TTextColour::Link);
    auto word = std::make_unique<LINKWORDS>();
    word->Left = l->CursorX;
    word->Top = l->CursorY;
    LinkWordLength = 0;
    LinkWordText[0] = 0;
    const bool goesOn = typeLinkBase(l, in, count, typed);
    word->Word.assign(LinkWordText.data(), static_cast<std::size_t>(LinkWordLength));
    word->Right = l->CursorX;
    word->Bottom = l->CursorY + l->PixelSize() + l->Descent + 2;
    appendLinkWord(std::move(word));
    l->ColorIndex = saved;
    return goesOn;
}

// A ruby group at the reader ("[" d1 d2 ruby "]" base, or "<" d1 d2 ruby ">").
// False when the step ends here.
bool TScnPlay::typeRubyGroup(tagTXTLAYOUT* l, markup::Reader& in, const markup::Element& group, int& typed) {
    in.take(group);
    std::array<std::uint8_t, textdraw::kMaxRubyCodes> codes {};
    const int n = readRubyCodes(in, codes);
    const bool link = group.link();
    if (!link || group.Ruby > 0) Box->DrawRuby(l, std::span<const std::uint8_t>(codes.data(), static_cast<std::size_t>(n)), group.Base, group.Ruby);
    return link ? typeLinkWord(l, in, group.Base, typed) : true;
}

// A line or page markup of a typed line; the step ends with it.
void TScnPlay::typeMark(tagTXTLAYOUT* l, markup::Effect does) {
    switch (does) {
    case markup::Effect::LineWait:
        if (Instant) {
            State = psRun;
        } else {
            State = psLineWait;
            fire(OnWait, this);
        }
        ++l->Line;
        return;
    case markup::Effect::PageWait:
        if (Instant) {
            State = psRun;
            CurrentWindow->LineCount = 0;
        } else {
            CurrentWindow->PageFlags |= pageBit(TPageFlag::PageEnded);
            State = psPageWait;
            CurrentWindow->NoWait = 0;
            fire(OnWait, this);
        }
        return;
    case markup::Effect::PageEnd:
        CurrentWindow->PageFlags |= pageBit(TPageFlag::PageEnded);
        CurrentWindow->NoWait = 1;
        State = psRun;
        return;
    case markup::Effect::PlateClearWait:
        State = psPageWait;
        l->PlateText.clear();
        return;
    default:
        return;
    }
}

// Types one element of a line; false when the step ends with it.
bool TScnPlay::typeElement(tagTXTLAYOUT* l, markup::Reader& in, const markup::Element& e, int& typed) {
    using markup::Kind;
    switch (e.What) {
    case Kind::Group:
        return typeRubyGroup(l, in, e, typed);
    case Kind::Pair:
        ++typed;
        [[fallthrough]];
    case Kind::Single:
        Box->DrawChar(l, e.Code);
        in.take(e);
        return true;
    case Kind::End:
        in.take(e);
        ++l->Line;
        State = psRun;
        return false;
    case Kind::Mark:
        in.take(e);
        typeMark(l, e.Does);
        return false;
    case Kind::BadGroup:
        in.take(e);  // the bracket goes; what follows is typed as text next time
        return false;
    default:
        in.take(e);  // dropped markup
        return true;
    }
}

// One step happens every CharDelay + 1 calls.
bool TScnPlay::typingStepDue() {
    if (CharDelay <= 0) return true;
    if (TypingCounter < CharDelay) {
        ++TypingCounter;
        return false;
    }
    TypingCounter = 0;
    return true;
}

void TScnPlay::TypeText() {
    if (!typingStepDue()) return;
    tagTXTLAYOUT* l = CurrentWindow != nullptr ? windowLayout(*CurrentWindow) : nullptr;
    if (l == nullptr) {
        State = psRun;  // no window to type into: the line is skipped
        return;
    }
    CurrentLayout = l;
    const int limit = (CharDelay == 0 || Instant) ? 256 : 1;
    Box->SelectLayoutFont(nullptr, l, 0, 0);
    if (l->ColorIndex != colourIndex(TTextColour::Link))
        l->ColorIndex = static_cast<std::int16_t>(NovelMode ? colourIndex(TTextColour::Text) : TextColour);
    markup::Reader in {boundedText(l->Text, TextRecord), l->Column};
    int typed = 0;
    while (typed < limit && typeElement(l, in, in.element(markup::kTypedLine), typed)) {}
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

// Column counts bytes and Columns two-byte cells, so a row of 20 cells is full at 40 bytes; the
// position is then the start of the next row. With a null layout x and y stay as they were.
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
            // The screen is copied to Msg before the icon is first drawn, so that the surface
            // named as the animation's save holds the page without the icon.
            Box->CopyImage(MsgSurface, nullptr);
            Box->AnimSaveSurface = MsgSurface;
            Countdown = AutoMode ? 2 * AutoWait : 0;
        }
        if (StepFrame && Random != nullptr) Box->StepAnim(*PageIcon, *Random);
        NeedRedraw = true;
    }
    // Unlike in the line wait, the count also runs while a voice plays, though it cannot end the
    // wait then; after a long voice the page goes on at once. With AutoWait at 30 the count starts
    // at 60.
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

// Places the page icon 48 pixels in from the right and bottom edges, at (752, 552) on an 800 x 600
// screen. Nothing here changes State, so the wait has to be ended from elsewhere.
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
bool TScnPlay::drawRubyGroupNow(tagTXTLAYOUT* l, markup::Reader& in, const markup::Element& group) {
    int typed = 0;
    const std::int32_t columnBefore = l->Column;
    const std::int32_t lineBefore = l->Line;
    // The typing form reads the same grammar; here the base advances the
    // column by characters, not bytes, so the reader keeps its own position.
    const bool goesOn = typeRubyGroup(l, in, group, typed);
    l->Column = columnBefore + typed;
    l->Line = lineBefore;  // a text ending inside the base only ends the drawing
    return goesOn;
}

// Draws one element of a text at once; false when the drawing ends with it.
// A text line drawn again keeps its single-byte characters, at half width as
// typed; names and plates leave them out.
bool TScnPlay::drawElementNow(tagTXTLAYOUT* l, markup::Reader& in, const markup::Element& e, bool singleBytes) {
    using markup::Kind;
    switch (e.What) {
    case Kind::Group:
        return drawRubyGroupNow(l, in, e);
    case Kind::Pair:
    case Kind::Single:
        if (e.What == Kind::Pair || singleBytes) {
            Box->DrawChar(l, e.Code);
            ++l->Column;
        }
        in.take(e);
        return true;
    default:
        return false;  // the end, a '/' or a group with a digit out of range
    }
}

void TScnPlay::drawTextNow(tagTXTLAYOUT* l, std::string_view text, bool singleBytes) {
    if (l == nullptr || Box == nullptr) return;
    const TScnState savedState = State;
    Box->SelectLayoutFont(nullptr, l, 0, 0);
    std::int32_t pos = 0;
    markup::Reader in {text, pos};
    while (drawElementNow(l, in, in.element(markup::kDrawnAtOnce), singleBytes)) {}
    Box->RestoreLayoutFont(l);
    State = savedState;  // a base cut by the text's end changes no state here
}

void TScnPlay::DrawTextNow(tagTXTLAYOUT* layout, const char* text) {
    if (text == nullptr) return;
    drawTextNow(layout, text);
}

// A stored line's end: a page full of lines, or a line before an 'L'
// record, waits for a click.
void TScnPlay::endStoredLine(tagTXTLAYOUT* l) {
    State = psRun;
    ++l->Line;
    if (l->Line >= l->Rows || PeekNextKind() == kindByte(TRecordKind::Window)) {
        fire(OnWait, this);
        State = psClickWait;
    }
}

void TScnPlay::openStoredLink(tagTXTLAYOUT* l) {
    l->ColorIndex = colourIndex(TTextColour::Link);
    CurrentLink = std::make_unique<LINKWORDS>();
    CurrentLink->Left = l->CursorX;
    CurrentLink->Top = l->CursorY;
    LinkCollecting = 'L';
    LinkWordLength = 0;
    LinkWordText[0] = 0;
}

void TScnPlay::closeStoredLink(tagTXTLAYOUT* l) {
    l->ColorIndex = colourIndex(TTextColour::Text);
    if (LinkCollecting == 'L' && CurrentLink != nullptr) {
        LinkWordText[static_cast<std::size_t>(LinkWordLength)] = 0;
        CurrentLink->Word = LinkWordText.data();
        CurrentLink->Right = l->CursorX;
        CurrentLink->Bottom = l->CursorY + l->PixelSize() + 2;
        appendLinkWord(std::move(CurrentLink));
    }
    LinkCollecting = 0;
}

// Draws one element of a stored line; false when the line ends with it.
bool TScnPlay::drawStoredElement(tagTXTLAYOUT* l, markup::Reader& in, const markup::Element& e) {
    using markup::Kind;
    switch (e.What) {
    case Kind::End:
        in.take(e);
        endStoredLine(l);
        return false;
    case Kind::Mark:
        State = psRun;  // the markup that ends the line stays unread
        return false;
    case Kind::Pair:
        Box->DrawChar(l, e.Code);
        if (LinkCollecting == 'L') addLinkChars(in.here(), 2);
        break;
    case Kind::Single:
        Box->DrawChar(l, e.Code);
        break;
    case Kind::LinkOpen:
        openStoredLink(l);
        break;
    case Kind::LinkClose:
        closeStoredLink(l);
        break;
    default:
        break;  // dropped markup
    }
    in.take(e);
    return true;
}

void TScnPlay::DrawStoredLine(tagTXTLAYOUT* l) {
    if (l == nullptr || Box == nullptr) return;
    Box->SelectLayoutFont(nullptr, l, 0, 0);
    markup::Reader in {boundedText(l->Text, TextRecord), l->Column};
    while (drawStoredElement(l, in, in.element(markup::kStoredLine))) {}
    Box->RestoreLayoutFont(l);
}

void TScnPlay::RestoreTextLine(TScnWindowRec* window, const std::uint8_t* rec) {
    if (window == nullptr || rec == nullptr || Box == nullptr) return;
    TextRecord.fill(0);
    std::memcpy(TextRecord.data(), rec, rec[0]);
    if (rec[0] < 2 || rec[1] != kindByte(TRecordKind::Text)) return;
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

// Draws a window's first lines stored records at once, a row each, speaker
// lines in the speaker colour (framed when asked). The cursor goes on to the
// next row; the result is where the last line ended.
TScnPlay::TextEnd TScnPlay::drawStoredLinesNow(const TScnWindowRec& w, tagTXTLAYOUT* l, int lines, bool frameSpeakers) {
    int at = 0;
    TextEnd end {l->CursorX, l->CursorY};
    for (int j = 0; j < lines; ++j) {
        const std::string_view payload = storedPayload(w, at);
        if (payload.data() == nullptr) break;
        const bool speaker = w.TextStore[static_cast<std::size_t>(at) + 1] == kindByte(TRecordKind::Speaker);
        at += w.TextStore[static_cast<std::size_t>(at)];
        std::string text(payload.substr(0, std::min(payload.find('\0'), payload.size())));
        if (speaker && frameSpeakers) text = framedSpeaker(text);
        Box->BeginText(l, j, text.c_str());
        l->ColorIndex = colourIndex(speaker ? TTextColour::Speaker : TTextColour::Text);
        drawTextNow(l, text, !speaker);
        l->Text = nullptr;  // the copy goes away
        end = {l->CursorX, l->CursorY};
        Box->NewLine(l);
    }
    return end;
}

void TScnPlay::RedrawWindows() {
    if (Box == nullptr) return;
    const TScnState savedState = State;
    for (TScnWindowRec& w : windowsInUse()) {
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
            drawStoredLinesNow(w, l, lines, true);
            continue;
        }
        Box->TextColorIndex = colourIndex(TTextColour::Text);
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
