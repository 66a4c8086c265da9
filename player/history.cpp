// History: the ring of the last 256 lines and the view over it, with its
// scroll bar, speaker frames and voice replay.
#include <algorithm>
#include <cstring>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "player/strings.h"

namespace {

constexpr int kLines = 256;
constexpr int kLineBytes = 64;
constexpr int kVoiceBytes = 20;
// 64 bytes less "%", the two-byte opening and closing brackets and the NUL leave 58; a voice mark
// takes 21 more.
constexpr int kNameBytes = 58;           // a speaker name without a voice
constexpr int kNameBytesWithVoice = 37;  // 64 - "%【" - "】" - NUL - "#" - 20 voice bytes
constexpr int kSlider = 2;
constexpr std::uint32_t kFrameBlue = 0x00FF0000;  // GDI colour: red in the low byte
constexpr std::uint32_t kFrameCyan = 0x00FFFF00;
constexpr int kVoiceFrameRight = 668;

}  // namespace

// --- the ring ----------------------------------------------------------------

char* TScnPlay::historySlot() {
    // The slot is wiped before reuse because DrawHistoryPage looks behind the text's NUL for a
    // "#"; bytes left by an older line could pass for a voice record.
    char* line = History.data() + static_cast<std::size_t>(HistoryPos % kLines) * kLineBytes;
    std::memset(line, 0, kLineBytes);
    return line;
}

// Commits the slot that historySlot handed out. The position keeps growing while the count stops
// at 256, so position minus count is always the oldest line: after 300 lines that is 300 - 256 =
// 44.
void TScnPlay::countHistoryLine() {
    ++HistoryPos;
    HistoryCount = std::min<std::uint32_t>(HistoryCount + 1, kLines);
}

void TScnPlay::AddHistoryLine(const char* text) {
    // While OnReplayReturn is set nothing is recorded; ReturnFromCall clears it once the replay is
    // over.
    if (OnReplayReturn || text == nullptr) return;
    char* line = historySlot();
    // At most 63 bytes are taken, so the last byte of the wiped slot remains as the NUL.
    const std::size_t n = strnlen(text, kLineBytes - 1);
    std::memcpy(line, text, n);
    countHistoryLine();
}

// Writes "%", the bracketed name and a NUL, then "#" and the voice record if there is one. The
// longest form with a voice fills the slot exactly: 1 + 2 + 37 + 2 + 1 + 1 + 20 = 64.
void TScnPlay::AddHistoryName(const char* name) {
    if (OnReplayReturn || name == nullptr) return;
    // The last four bytes of the 20-byte record decide whether a voice belongs to this name; zero
    // means none.
    const bool voice = plat::loadU32(VoiceRec.data() + 16) != 0;
    const std::string_view n = plat::prefixAtCharBoundary(name, voice ? kNameBytesWithVoice : kNameBytes);
    char* line = historySlot();
    std::size_t at = 0;
    line[at++] = '%';
    std::memcpy(line + at, scn_text::kSpeakerOpen, 2);
    at += 2;
    std::memcpy(line + at, n.data(), n.size());
    at += n.size();
    std::memcpy(line + at, scn_text::kSpeakerClose, 2);
    at += 2;
    line[at++] = 0;
    if (voice) {
        line[at++] = '#';
        std::memcpy(line + at, VoiceRec.data(), kVoiceBytes);
    }
    countHistoryLine();
}

// The slots keep their bytes; a count of 0 is what makes GetHistoryLine return null.
void TScnPlay::ClearHistory() {
    HistoryPos = 0;
    HistoryCount = 0;
}

// Index 0 is the oldest line and HistoryCount - 1 the newest; an index outside that range is
// clamped. The pointer leads into the ring itself, so its text changes once new lines reach that
// slot.
const char* TScnPlay::GetHistoryLine(int i) const {
    if (HistoryCount == 0) return nullptr;
    i = std::clamp(i, 0, static_cast<int>(HistoryCount) - 1);
    const std::uint32_t slot = (HistoryPos - HistoryCount + static_cast<std::uint32_t>(i)) % kLines;
    return History.data() + static_cast<std::size_t>(slot) * kLineBytes;
}

// --- the view ----------------------------------------------------------------

void TScnPlay::LoadHistoryScrollBar(const char* name) {
    ScrollBarMenu.reset();
    if (Box == nullptr) return;
    // The menu object exists even when its entry cannot be opened, so a non-null ScrollBarMenu
    // does not mean that an image was loaded.
    ScrollBarMenu = std::make_unique<TMenuMan>(Box);
    if (DataArchive != nullptr && name != nullptr && DataArchive->OpenFile(name)) {
        ScrollBarMenu->Load(DataArchive->FileName, DataArchive->Handle);
        DataArchive->Detach();
    }
    ScrollBarMenu->OnClick = [this](int index) { ScrollBarClick(index); };
}

// Without a scroll bar the position is 0, so the view starts at the oldest line.
int TScnPlay::historySliderPos() const { return ScrollBarMenu != nullptr ? ScrollBarMenu->GetPosition(kSlider) : 0; }

void TScnPlay::ToggleHistory() {
    // An empty history takes the closing path too, which lifts the pause and shows the message
    // window.
    if (HistoryOpen || HistoryCount == 0) {
        CloseHistory();
        return;
    }
    if (Paused) {
        if (Box != nullptr) Box->Blt(nullptr, MsgSurface, 0, 0);
        WindowVisible = true;
        fire(OnWindowVisible, true);
    }
    OpenHistory();
}

void TScnPlay::OpenHistory() {
    // All the checks that can refuse to open come before the pause and the drawing, so a refusal
    // leaves the player as it was.
    if (HistoryCount == 0 || Box == nullptr) return;
    tagTXTLAYOUT* layout = Box->FindLayout("History");
    if (layout == nullptr) return;  // without its layout the view does not open
    SetPaused(true);
    FinishTextLine();
    StopWaitIcon(ClickIcon.get());
    StopWaitIcon(PageIcon.get());
    VoiceButtonCount = 0;
    HistoryLayout = layout;
    Box->CalcLayoutRect(layout);
    layout->Bounds.Top = 8;
    layout->Bounds.Right += 50;
    // The order of the copies matters: MsgSurface takes the picture before the background goes
    // over it, and CloseHistory puts it back. WorkSurface takes the picture afterwards and becomes
    // the back surface of the scroll bar.
    Box->CopyImage(MsgSurface, nullptr);
    Box->HalfBlt(nullptr, BgSurface, 0, 0);
    Box->CopyImage(WorkSurface, nullptr);
    WindowVisible = false;
    fire(OnWindowVisible, false);
    HistoryOpen = true;
    if (ScrollBarMenu != nullptr) {
        TMenuMan& bar = *ScrollBarMenu;
        bar.SetRangeMin(kSlider, 0);
        bar.SetRangeMax(kSlider, static_cast<int>(HistoryCount) - layout->Rows);
        bar.SetPosition(kSlider, bar.GetRangeMax(kSlider));
        bar.OnClick = [this](int index) { ScrollBarClick(index); };
        bar.BackSurface = WorkSurface;
        bar.SetVisible(true);
        bar.OnSound = [this](int kind) { MenuSound(kind); };
        bar.Draw();
    }
    DrawHistoryPage();
    NotifyRedraw();
}

void TScnPlay::CloseHistory() {
    if (ScrollBarMenu != nullptr) ScrollBarMenu->SetVisible(false);
    DropVoiceReference();
    if (Box != nullptr) Box->Blt(nullptr, MsgSurface, 0, 0);
    HistoryOpen = false;
    SetPaused(false);
    fire(OnHistoryClose, this);
    WindowVisible = true;
    fire(OnWindowVisible, true);
    NotifyWindowShown();
    ClickPending = false;
    // Forces a mouse move to be handled at once, so hover states follow the pointer although it
    // did not move while the view closed.
    MovePending = true;
    ProcessMouseMove();
    NeedRedraw = true;
}

void TScnPlay::frameVoiceButton(const HistoryVoiceButton& b, std::uint32_t colour) {
    Box->SetPen(0, 2, colour);
    Box->FrameRoundRect(TRect {b.Left, b.Top, b.Right, b.Bottom}, 32, 32);
}

void TScnPlay::DrawHistoryPage() {
    VoiceButtonCount = 0;
    HoveredVoiceButton = -1;
    tagTXTLAYOUT* l = HistoryLayout;
    if (Box == nullptr || l == nullptr) return;
    Box->HalfBltRect(nullptr, BgSurface, l->Bounds);
    Box->SetNullBrush();
    Box->SetPen(0, 2, kFrameBlue);
    const int first = historySliderPos();
    const int end = std::min(first + l->Rows, static_cast<int>(HistoryCount));
    if (HistoryCount == 0) return;
    l->Line = 0;
    l->Column = 0;
    HistoryVoiceButton* open = nullptr;
    for (int i = first; i < end; ++i) {
        const char* line = GetHistoryLine(i);
        std::memcpy(HistoryLineText.data(), line, kLineBytes);
        HistoryLineText[kLineBytes] = 0;
        const char* text = HistoryLineText.data();
        if (text[0] == '/' && text[1] == 0) {
            Box->NewLine(l);
            if (open != nullptr) {
                open->Bottom = l->CursorY - l->Descent - 8;
                Box->FrameRoundRect(TRect {open->Left, open->Top, open->Right, open->Bottom}, 32, 32);
                open->State = 1;
                open = nullptr;
            }
            continue;
        }
        if (text[0] == '%') {
            Box->BeginText(l, l->Line, text + 1);
            l->ColorIndex = colourIndex(TTextColour::Speaker);
            const std::size_t nameEnd = strnlen(text, kLineBytes);
            open = nullptr;
            if (nameEnd + 1 < kLineBytes && text[nameEnd + 1] == '#' &&
                nameEnd + 2 + kVoiceBytes <= static_cast<std::size_t>(kLineBytes) && VoiceButtonCount < kMaxVoiceButtons) {
                HistoryVoiceButton& b = VoiceButtons[static_cast<std::size_t>(VoiceButtonCount)];
                b = HistoryVoiceButton {};
                b.Index = VoiceButtonCount;
                b.State = 0;
                b.VoiceAt = static_cast<int>((line - History.data()) + static_cast<std::ptrdiff_t>(nameEnd) + 2);
                b.Left = l->X + 8;
                b.Right = kVoiceFrameRight;
                b.Top = l->CursorY - l->Descent + 2;
                ++VoiceButtonCount;
                open = &b;
            }
        } else {
            Box->BeginText(l, l->Line, text);
            l->ColorIndex = colourIndex(TTextColour::HistoryLine);
            l->CursorX += 25;
        }
        Box->DrawLayoutText(nullptr, l);
        Box->NewLine(l);
    }
    l->Text = nullptr;
    Box->TextColorIndex = colourIndex(TTextColour::Text);
    HistoryHover(MouseX, MouseY);
    NotifyRedraw();
}

// Finds the frame under the point and returns whether a frame was redrawn. Left and top edges
// count as inside, right and bottom edges as outside.
bool TScnPlay::HistoryHover(int x, int y) {
    HoveredVoiceButton = -1;
    if (Box == nullptr) return false;
    bool drew = false;
    for (int i = 0; i < VoiceButtonCount; ++i) {
        HistoryVoiceButton& b = VoiceButtons[static_cast<std::size_t>(i)];
        if (b.State != 1 && b.State != 2) continue;
        if (x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom) {
            b.State = 2;
            frameVoiceButton(b, kFrameCyan);
            HoveredVoiceButton = i;
            drew = true;
        } else if (b.State == 2) {
            frameVoiceButton(b, kFrameBlue);
            drew = true;
        }
    }
    return drew;
}

bool TScnPlay::ReplayHoveredHistoryVoice() {
    if (HoveredVoiceButton < 0 || HoveredVoiceButton >= VoiceButtonCount) return false;
    const HistoryVoiceButton& b = VoiceButtons[static_cast<std::size_t>(HoveredVoiceButton)];
    // The record replaces the current one in VoiceRec before ReplayVoice is called.
    std::memcpy(VoiceRec.data(), History.data() + b.VoiceAt, kVoiceBytes);
    ReplayVoice();
    return true;
}

// Button 0 steps towards newer lines, button 1 towards older ones, and button 3 closes the view.
void TScnPlay::ScrollBarClick(int index) {
    if (ScrollBarMenu == nullptr) return;
    if (index == 0 || index == 1) {
        ScrollBarMenu->SetPosition(kSlider, historySliderPos() + (index == 0 ? 1 : -1));
        DrawHistoryPage();
    } else if (index == 3) {
        CloseHistory();
    }
}

// In the open view the wheel scrolls one line; otherwise it advances the text, unless the player
// is paused or the window hidden.
void TScnPlay::MouseWheelDown() {
    if (!Running) return;
    if (HistoryOpen) {
        if (ScrollBarMenu != nullptr) ScrollBarMenu->SetPosition(kSlider, historySliderPos() + 1);
        DrawHistoryPage();
        if (ScrollBarMenu != nullptr) ScrollBarMenu->Draw();
    } else if (!Paused && !WindowHidden) {
        Advance();
    }
}

void TScnPlay::MouseWheelUp() {
    // A missing scroll bar gives position 0 and returns here, so the pointer can be used below
    // without its own test.
    if (!HistoryOpen || historySliderPos() <= 0) return;
    ScrollBarMenu->SetPosition(kSlider, historySliderPos() - 1);
    DrawHistoryPage();
    ScrollBarMenu->Draw();
}
