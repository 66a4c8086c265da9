// Message windows: the window table, frames, novel mode, name plates, faces,
// the wait icons, hiding at a right click and the speed setters.
#include <algorithm>
#include <cstring>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/tmbf.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "player/strings.h"

namespace {

constexpr const char kCursorEntry[] = "DATA\\Cursor.bal";
constexpr const char kCursorSet[] = "CURSOR";
constexpr const char kNamesSet[] = "NAMES";

// The name and the face name of a '%' record, each cut at its NUL or at the
// record's end.
struct SpeakerFields {
    // Both views point into the record's own bytes, so they hold only while that record stays in
    // place.
    std::string_view Name;
    std::string_view Face;
};

// Byte 0 is the length of the whole record including its two leading bytes, so the payload starts
// at offset 2. With a length of 10 and the payload "Ann", NUL, "f01", NUL, nameEnd is 3, Name is
// "Ann" and Face is "f01". A length of 2 or less gives two empty views, which CmdSpeaker takes as
// an order to clear the speaker.
SpeakerFields readSpeaker(const std::uint8_t* rec) {
    const std::size_t length = rec[0];
    if (length <= 2) return {};
    const std::string_view payload(reinterpret_cast<const char*>(rec + 2), length - 2);
    // find gives npos when there is no NUL; min turns that into the payload's size, so the whole
    // payload becomes the name and the face stays empty.
    const std::size_t nameEnd = std::min(payload.find('\0'), payload.size());
    SpeakerFields out;
    out.Name = payload.substr(0, nameEnd);
    if (nameEnd < payload.size()) {
        const std::string_view rest = payload.substr(nameEnd + 1);
        out.Face = rest.substr(0, std::min(rest.find('\0'), rest.size()));
    }
    return out;
}

// Keeps -1 as a value of its own and brings the rest into 0 to 100: -5 becomes 0, -1 stays -1, 250
// becomes 100.
int clampSetting(int v) { return v < -1 ? 0 : std::min(v, 100); }

// A FrameIndex of -1 means the icon is not running; ToggleWindowHidden tests for 0 or more before
// it stops one.
void stopIcon(SOANM* icon) {
    if (icon != nullptr) icon->FrameIndex = -1;
}

}  // namespace

// --- helpers ---------------------------------------------------------------

tagTXTLAYOUT* TScnPlay::windowLayout(const TScnWindowRec& window) const {
    // A layout id that Box does not know falls back to layout 0. The result can still be null, so
    // callers check it.
    if (Box == nullptr) return nullptr;
    if (tagTXTLAYOUT* l = Box->LayoutAt(window.LayoutId)) return l;
    return Box->LayoutAt(0);
}

// Box is asked again at each call because the cached pointer would dangle once the set is
// unloaded. The old pointer is only compared, not followed. A dropped set is not looked up anew
// here; LoadUiResources does that.
TMBF* TScnPlay::namesPack() {
    // The set is used only while it stays loaded.
    if (NamesPack != nullptr && (Box == nullptr || Box->FindMbf(kNamesSet) != NamesPack)) NamesPack = nullptr;
    return NamesPack;
}

// The background goes back first, because the mask and position come from the face picture and
// erase_if then destroys it. FacePictures owns the pictures and layout->Face only borrows one, so
// the layout's pointer is cleared before the picture is freed.
void TScnPlay::eraseFace(tagTXTLAYOUT* layout) {
    if (layout == nullptr || layout->Face == nullptr) return;
    TDIBUnit* face = layout->Face;
    if (Box != nullptr) Box->MaskedCopy(nullptr, BgSurface, face, face->X, face->Y);
    layout->Face = nullptr;
    std::erase_if(FacePictures, [face](const auto& p) { return p.get() == face; });
}

std::span<TScnWindowRec> TScnPlay::windowsInUse() {
    const int count = std::clamp(PlayState.WindowCount, 0, TScnPlayState::kWindows);
    return std::span(PlayState.Windows).first(static_cast<std::size_t>(count));
}

// Closes the gap by moving the later records down one place, so pointers and indices to them
// shift. CurrentWindow is corrected to follow its record: with three records and index 0 removed,
// a pointer to record 2 becomes a pointer to record 1. If the current record itself is removed,
// CurrentWindow becomes null and callers must expect that.
void TScnPlay::removeWindowRecord(int index) {
    auto& w = PlayState.Windows;
    const int count = std::clamp(PlayState.WindowCount, 0, TScnPlayState::kWindows);
    if (index < 0 || index >= count) return;
    TScnWindowRec* removed = &w[static_cast<std::size_t>(index)];
    TScnWindowRec* last = &w[static_cast<std::size_t>(count - 1)];
    if (CurrentWindow == removed)
        CurrentWindow = nullptr;
    else if (CurrentWindow > removed && CurrentWindow <= last)
        --CurrentWindow;  // it moves down with the records after the removed one
    for (int i = index; i + 1 < count; ++i) w[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i + 1)];
    // The last place is now a leftover duplicate, so it is reset before the count drops.
    w[static_cast<std::size_t>(count - 1)] = TScnWindowRec {};
    PlayState.WindowCount = count - 1;
}

std::string TScnPlay::framedSpeaker(std::string_view name) const {
    std::string out = scn_text::kSpeakerOpen;
    out += name;
    out += scn_text::kSpeakerClose;
    return out;
}

// --- the window table ------------------------------------------------------

void TScnPlay::CmdWindow(const char* name) {
    DropVoiceReference();
    if (Box == nullptr) return;
    const std::string_view n = name != nullptr ? name : "";
    // A leading '-' closes the named window, and an unknown name then does nothing. Without it the
    // window is opened, and an empty or unknown name opens layout 0.
    if (!n.empty() && n[0] == '-') {
        if (tagTXTLAYOUT* l = Box->FindLayout(n.substr(1))) CloseWindowLayer(l);
        return;
    }
    tagTXTLAYOUT* l = n.empty() ? nullptr : Box->FindLayout(n);
    OpenWindow(l != nullptr ? l : Box->LayoutAt(0));
}

// Makes the layout current and gives it a fresh record, but draws nothing; the frame or page
// appears with BeginPage. The record at WindowIndex is overwritten, including its stored text, so
// opening a window does not add to the table unless it was empty. NewWindowRecord is the one that
// appends.
void TScnPlay::OpenWindow(tagTXTLAYOUT* layout) {
    if (Box == nullptr) return;
    if (layout == nullptr) layout = Box->LayoutAt(0);
    if (layout == nullptr) return;
    DropVoiceReference();
    layout->Line = 0;
    layout->Column = 0;
    layout->PlateText.clear();
    // A layout without a frame is what makes novel mode. The flag then decides how BeginPage,
    // CmdSpeaker, LoadFace and ShowEventName work, so it has to change together with
    // CurrentLayout.
    NovelMode = layout->Frame == nullptr;
    // With a frame, the save surface is the bare background. In novel mode BeginPage sets it to
    // MsgSurface instead, once the page has been painted and copied there.
    if (!NovelMode) Box->AnimSaveSurface = BgSurface;
    Box->SelectLayout(layout);
    CurrentLayout = layout;
    Box->CalcLayoutRect(layout);
    if (PlayState.WindowCount <= 0) {
        PlayState.WindowIndex = 0;
        PlayState.WindowCount = 1;
    }
    const int index = std::clamp(PlayState.WindowIndex, 0, TScnPlayState::kWindows - 1);
    TScnWindowRec& w = PlayState.Windows[static_cast<std::size_t>(index)];
    w = TScnWindowRec {};
    w.LayoutId = layout->ListIndex;
    w.WritePos = TScnWindowRec::kTextStoreOffset;
    CurrentWindow = &w;
}

// The frame is wiped from the screen even when no record uses the layout. Only the first matching
// record goes, and the loop ends at once since the removal has shifted the table under it.
void TScnPlay::CloseWindowLayer(tagTXTLAYOUT* layout) {
    if (Box == nullptr || layout == nullptr) return;
    if (layout->Frame != nullptr) Box->MaskedCopy(nullptr, BgSurface, layout->Frame, layout->FrameX, layout->FrameY);
    const int count = std::clamp(PlayState.WindowCount, 0, TScnPlayState::kWindows);
    for (int i = 0; i < count; ++i) {
        if (PlayState.Windows[static_cast<std::size_t>(i)].LayoutId == layout->ListIndex) {
            removeWindowRecord(i);
            return;
        }
    }
}

// Unlike CloseWindowLayer, this leaves the screen alone unless the table really holds a record for
// the sub window.
void TScnPlay::CloseSubWindow() {
    if (Box == nullptr) return;
    tagTXTLAYOUT* sub = Box->FindLayout(scn_text::kSubLayout);
    if (sub == nullptr) return;
    const int count = std::clamp(PlayState.WindowCount, 0, TScnPlayState::kWindows);
    for (int i = 0; i < count; ++i) {
        if (PlayState.Windows[static_cast<std::size_t>(i)].LayoutId == sub->ListIndex) {
            removeWindowRecord(i);
            if (sub->Frame != nullptr) Box->MaskedCopy(nullptr, BgSurface, sub->Frame, sub->FrameX, sub->FrameY);
            return;
        }
    }
}

// Appends a record and returns it, or null when the table is full. CurrentWindow and WindowIndex
// stay as they are, so the caller decides whether the new record becomes current.
TScnWindowRec* TScnPlay::NewWindowRecord(tagTXTLAYOUT* layout) {
    if (layout == nullptr && Box != nullptr) layout = Box->LayoutAt(0);
    const int count = std::max(PlayState.WindowCount, 0);
    if (count >= TScnPlayState::kWindows) return nullptr;
    TScnWindowRec& w = PlayState.Windows[static_cast<std::size_t>(count)];
    w = TScnWindowRec {};
    // Without any layout to use, -1 is stored as the id.
    w.LayoutId = layout != nullptr ? layout->ListIndex : static_cast<std::int16_t>(-1);
    w.Slot = static_cast<std::int16_t>(count);
    w.WritePos = TScnWindowRec::kTextStoreOffset;
    PlayState.WindowCount = count + 1;
    return &w;
}

// --- pages and frames ------------------------------------------------------

void TScnPlay::BeginPage(TScnWindowRec* window) {
    if (window == nullptr) return;
    ClearLinkWords();
    if (NovelMode) {
        if (Box != nullptr) {
            Box->HalfBlt(nullptr, BgSurface, 0, 0);
            Box->CopyImage(MsgSurface, nullptr);
            Box->AnimSaveSurface = MsgSurface;
        }
        fire(OnScriptName, 0, EntryName.c_str());
        WindowVisible = true;
        NotifyWindowShown();
        HoverTest(MouseX, MouseY);
    } else {
        // The quick frame draws only over a window on the screen; one that a
        // transition or effect took away is drawn whole again.
        if ((window->PageFlags & pageBit(TPageFlag::FrameDrawn)) != 0 && WindowVisible)
            ShowTextWindowQuick();
        else
            ShowTextWindow();
        NotifyWindowShown();
    }
    CharDelay = AutoMode ? AutoTextSpeed : TextSpeed;
    window->PageFlags = (window->PageFlags & ~pageBit(TPageFlag::PageEnded)) | pageBit(TPageFlag::FrameDrawn);
    window->LineCount = 0;
    window->WritePos = TScnWindowRec::kTextStoreOffset;
    if (tagTXTLAYOUT* l = windowLayout(*window)) {
        l->Line = 0;
        l->Column = 0;
    }
}

void TScnPlay::ShowTextWindow() {
    tagTXTLAYOUT* l = CurrentLayout;
    if (Box == nullptr || l == nullptr) return;
    Box->TextColorIndex = colourIndex(TTextColour::Text);
    if (l->Frame == nullptr) {
        if (WindowVisible)
            Box->HalfBltRect(nullptr, BgSurface, l->Bounds);
        else
            Box->HalfBlt(nullptr, BgSurface, 0, 0);
        Box->CopyImage(MsgSurface, nullptr);
        Box->AnimSaveSurface = MsgSurface;
    } else {
        Box->AlphaBltOver(nullptr, BgSurface, l->Frame, l->FrameX, l->FrameY);
        WindowShownMark = true;
        fire(OnWindowDraw, this);
        NotifyWindowShown();
        WindowVisible = true;
        fire(OnWindowVisible, true);
    }
    if (!NovelMode) {
        if (TMBF* names = namesPack()) {
            if (l->PlateText.empty()) {
                if (TDIBUnit* clear = names->UnitByName(scn_text::kNamesClear))
                    Box->AlphaBltOver(nullptr, BgSurface, clear, clear->X, clear->Y);
            } else if (TDIBUnit* plate = names->UnitByName(l->PlateText)) {
                Box->Blt(nullptr, plate, plate->X, plate->Y);
            }
        }
    }
    WindowVisible = true;
    fire(OnWindowVisible, true);
    NeedRedraw = true;
}

// Redraws just the frame, which covers the old page's text. It leaves the name plate and the
// visibility flags alone, and does nothing for a hidden window or a layout without a frame.
void TScnPlay::ShowTextWindowQuick() {
    tagTXTLAYOUT* l = CurrentLayout;
    if (Box == nullptr || !WindowVisible || l == nullptr || l->Frame == nullptr) return;
    Box->AlphaBltOver(nullptr, BgSurface, l->Frame, l->FrameX, l->FrameY);
    fire(OnWindowDraw, this);
}

// --- speakers, name plates and faces --------------------------------------

void TScnPlay::CmdSpeaker(const std::uint8_t* rec) {
    if (CurrentWindow == nullptr || rec == nullptr || Box == nullptr) return;
    TScnWindowRec& w = *CurrentWindow;
    tagTXTLAYOUT* l = windowLayout(w);
    if (l == nullptr) return;
    const SpeakerFields f = readSpeaker(rec);
    if (f.Name.empty()) {
        if (!NovelMode && WindowVisible && l->Face != nullptr) eraseFace(l);
        l->NameImage = nullptr;
        l->PlateText.clear();
        w.Speaker.fill(0);
        w.FaceName.fill(0);
        return;
    }
    const std::string name(f.Name);
    AddHistoryName(name.c_str());
    if (NovelMode) {
        SetFieldText(w.Speaker, framedSpeaker(name));
        StoreRecord(&w, rec);
        Box->BeginText(l, l->Line, w.Speaker.data());
        l->ColorIndex = colourIndex(TTextColour::Speaker);
        DrawTextNow(l, w.Speaker.data());
        Box->NewLine(l);
        TypingCounter = 0;
        return;
    }
    if (TMBF* names = namesPack()) {
        SetFieldText(w.Speaker, name);
        l->NameImage = names->UnitByName(name);
    } else {
        SetFieldText(w.Speaker, framedSpeaker(name));
        l->PlateText = FieldText(w.Speaker);
    }
    eraseFace(l);
    if (f.Face.empty()) {
        w.FaceName.fill(0);
    } else {
        SetFieldText(w.FaceName, f.Face);
        LoadFace(l, std::string(f.Face).c_str());
    }
}

void TScnPlay::DrawNamePlate() {
    tagTXTLAYOUT* l = CurrentLayout;
    if (Box == nullptr || l == nullptr) return;
    TMBF* names = namesPack();
    if (names == nullptr) l->NameImage = nullptr;  // it belonged to the set
    if (l->NameImage != nullptr) {
        if (TDIBUnit* first = names->Unit(0)) Box->MaskedCopy(nullptr, BgSurface, first, first->X, first->Y);
        Box->Blt(nullptr, l->NameImage, l->NameImage->X, l->NameImage->Y);
    } else if (!l->PlateText.empty()) {
        tagTXTLAYOUT* plate = Box->FindLayout(l->Name + scn_text::kPlateSuffix);
        if (plate != nullptr && plate->Frame == nullptr) {
            Box->BeginText(plate, 0, l->PlateText.c_str());
            plate->ColorIndex = colourIndex(TTextColour::NamePlate);
            Box->DrawLayoutText(nullptr, plate);
        }
    }
    if (l->Face != nullptr) Box->Blt(nullptr, l->Face, l->Face->X, l->Face->Y);
    NeedRedraw = true;
}

// Gives the layout a picture from the archive; the name "f01" reads the entry FACE\f01.bmp.
// FacePictures owns each picture and layout->Face points into it. Nothing is drawn here, and novel
// mode has no faces.
void TScnPlay::LoadFace(tagTXTLAYOUT* layout, const char* name) {
    if (NovelMode || layout == nullptr || name == nullptr) return;
    // An empty picture is put in first, so Face is not null even when the archive or the entry is
    // missing.
    if (layout->Face == nullptr) {
        FacePictures.push_back(std::make_unique<TDIBUnit>());
        layout->Face = FacePictures.back().get();
    }
    if (DataArchive == nullptr) return;
    const std::string entry = std::string("FACE\\") + name + ".bmp";
    if (!DataArchive->OpenFile(entry)) return;  // the picture stays empty
    auto loaded = std::make_unique<TDIBUnit>();
    loaded->LoadAndClose(DataArchive->Handle);
    DataArchive->Detach();
    // The new picture is in place before the old one is freed, so Face does not point at a
    // destroyed picture. Moving the unique_ptr into the vector does not move the picture itself,
    // so the raw pointer stays good.
    TDIBUnit* old = layout->Face;
    layout->Face = loaded.get();
    FacePictures.push_back(std::move(loaded));
    std::erase_if(FacePictures, [old](const auto& p) { return p.get() == old; });
}

void TScnPlay::ShowEventName(const char* name) {
    if (CurrentWindow == nullptr || Box == nullptr || name == nullptr) return;
    if (!NovelMode && !WindowVisible) BeginPage(CurrentWindow);
    SetFieldText(CurrentWindow->Speaker, name);
    if (NovelMode || !WindowVisible) return;
    if (TMBF* names = namesPack()) {
        if (TDIBUnit* image = names->UnitByName(name)) Box->Blt(nullptr, image, image->X, image->Y);
        return;
    }
    if (tagTXTLAYOUT* plate = Box->FindLayout(scn_text::kLayoutEventName)) {
        if (plate->Frame != nullptr) Box->AlphaBltOver(nullptr, BgSurface, plate->Frame, plate->FrameX, plate->FrameY);
        Box->BeginText(plate, 0, name);
        DrawTextNow(plate, name);
        plate->Text = nullptr;
        return;
    }
    tagTXTLAYOUT* l = CurrentLayout;
    if (l == nullptr || CurrentWindow->Speaker[0] == 0) return;
    const std::string framed = framedSpeaker(name);
    Box->BeginText(l, l->Line, framed.c_str());
    l->ColorIndex = colourIndex(TTextColour::Speaker);
    DrawTextNow(l, framed.c_str());
    l->Text = nullptr;  // the text goes away
    Box->NewLine(l);
    TypingCounter = 0;
}

void TScnPlay::RebuildWindowsAfterLoad() {
    if (Box == nullptr) return;
    const int count = std::clamp(PlayState.WindowCount, 0, TScnPlayState::kWindows);
    for (int i = 0; i < count; ++i) {
        TScnWindowRec& w = PlayState.Windows[static_cast<std::size_t>(i)];
        tagTXTLAYOUT* l = windowLayout(w);
        if (l == nullptr) continue;
        // The stored records are read from a copy: restoring rewrites the store.
        const TScnWindowRec stored = w;
        const int lines = std::max(stored.LineCount, 0);
        if (l->Name == scn_text::kNovelLayout) {
            Box->HalfBlt(nullptr, BgSurface, 0, 0);
            Box->CopyImage(MsgSurface, nullptr);
            Box->AnimSaveSurface = MsgSurface;
            l->Line = 0;
            l->Column = 0;
            l->DBCount = 0;
            int at = 0;
            for (int j = 0; j < lines; ++j) {
                const std::string_view payload = storedPayload(stored, at);
                if (payload.data() == nullptr) break;
                const std::uint8_t* rec = stored.TextStore.data() + at;
                at += rec[0];
                if (State == psLineWait && CurrentLayout != nullptr) ++CurrentLayout->Line;
                RestoreTextLine(&w, rec);
            }
            continue;
        }
        Box->TextColorIndex = colourIndex(TTextColour::Text);
        if (l->Frame == nullptr) {
            Box->HalfBlt(nullptr, BgSurface, 0, 0);
        } else {
            Box->AlphaBltOver(nullptr, BgSurface, l->Frame, l->FrameX, l->FrameY);
            WindowShownMark = true;
        }
        l->Line = 0;
        l->Column = 0;
        l->DBCount = 0;
        TextColour = colourIndex(TTextColour::Text);
        const TextEnd end = drawStoredLinesNow(w, l, lines, false);
        if (lines > 0) {
            l->CursorX = end.X;
            l->CursorY = end.Y;
        }
    }
    if (PlayState.WindowCount <= 0) {
        CurrentWindow = nullptr;
        return;
    }
    const int index = std::clamp(PlayState.WindowIndex, 0, TScnPlayState::kWindows - 1);
    CurrentWindow = &PlayState.Windows[static_cast<std::size_t>(index)];
    CurrentLayout = windowLayout(*CurrentWindow);
    if (CurrentLayout == nullptr) return;
    Box->SelectLayout(CurrentLayout);
    NovelMode = CurrentLayout->Frame == nullptr;
    WindowVisible = !NovelMode;
    if (!NovelMode) restoreNamePlate(*CurrentWindow, *CurrentLayout);
    fire(OnWindowDraw, this);
    NotifyWindowShown();
}

// The saved line's speaker and face, set up as the '%' record left them and
// drawn the way the typing step draws them.
void TScnPlay::restoreNamePlate(const TScnWindowRec& window, tagTXTLAYOUT& layout) {
    const std::string speaker(FieldText(window.Speaker));
    if (!speaker.empty()) {
        if (TMBF* names = namesPack())
            layout.NameImage = names->UnitByName(speaker);
        else
            layout.PlateText = speaker;  // already in its corner brackets
    }
    const std::string face(FieldText(window.FaceName));
    if (!face.empty()) LoadFace(&layout, face.c_str());
    DrawNamePlate();
}

void TScnPlay::ClearSpeakerPictures() {
    if (Box != nullptr) {
        for (int i = 0; i < Box->LayoutCount(); ++i) {
            tagTXTLAYOUT* l = Box->LayoutAt(i);
            l->Face = nullptr;
            l->NameImage = nullptr;
            l->PlateText.clear();
        }
    }
    FacePictures.clear();
}

// --- icons, hiding, capture ------------------------------------------------

void TScnPlay::LoadUiResources() {
    if (Box == nullptr) return;
    if (CursorBal == nullptr) {
        // A set that Box already holds is reused; otherwise it is loaded from the archive under
        // the same name and then looked up by it.
        CursorBal = Box->FindBal(kCursorSet);
        if (CursorBal == nullptr && DataArchive != nullptr && DataArchive->OpenFile(kCursorEntry)) {
            Box->LoadBal(DataArchive->Handle, kCursorSet);
            DataArchive->Detach();
            CursorBal = Box->FindBal(kCursorSet);
        }
    }
    if (NamesPack == nullptr) NamesPack = Box->FindMbf(kNamesSet);
    if (CursorBal == nullptr) return;
    // An icon that exists is only stopped, so calling LoadUiResources again does not replace it.
    // Both icons play the same sequence and differ by name; without that sequence neither is made.
    auto makeIcon = [this](std::unique_ptr<SOANM>& icon, const char* name) {
        if (icon != nullptr) {
            stopIcon(icon.get());
            return;
        }
        const int seq = CursorBal->IndexOfSequence(scn_text::kClickSequence);
        if (seq < 0) return;
        icon = std::make_unique<SOANM>();
        icon->SetBal(CursorBal);
        icon->SetName(name);
        icon->SequenceIndex = seq;
        icon->X = 0;
        icon->Y = 0;
        icon->FrameIndex = -1;
        icon->Delay = -1;
    };
    makeIcon(ClickIcon, scn_text::kClickSequence);
    makeIcon(PageIcon, scn_text::kPageIconName);
}

// Hiding keeps the current picture in MsgSurface and paints the bare background; the next call
// copies that picture back. It does nothing until a framed window has been shown, except in novel
// mode.
void TScnPlay::ToggleWindowHidden() {
    if (Box == nullptr || !(NovelMode || WindowShownMark)) return;
    if (WindowHidden) {
        WindowHidden = false;
        Box->Blt(nullptr, MsgSurface, 0, 0);
        WindowVisible = true;
        // The flag passed to OnWindowHide tells whether the window is visible: true when it
        // returns, false when it is hidden.
        fire(OnWindowHide, true);
        HoverTest(MouseX, MouseY);
    } else {
        WindowHidden = true;
        // The icons are stopped before the copy below, so the saved picture is taken with no wait
        // icon running.
        if (NovelMode && ClickIcon != nullptr && ClickIcon->FrameIndex >= 0) StopWaitIcon(ClickIcon.get());
        if (PageIcon != nullptr && PageIcon->FrameIndex >= 0) StopWaitIcon(PageIcon.get());
        Box->CopyImage(MsgSurface, nullptr);
        Box->Blt(nullptr, BgSurface, 0, 0);
        WindowVisible = false;
        fire(OnWindowHide, false);
    }
    fire(OnWindowVisible, WindowVisible);
    NotifyRedraw();
}

void TScnPlay::CaptureScreen() {
    // While the window is hidden, MsgSurface holds the picture ToggleWindowHidden will restore, so
    // it must not be overwritten.
    if (!WindowHidden && Box != nullptr) Box->CopyImage(MsgSurface, nullptr);
}

void TScnPlay::NotifyWindowShown() {
    // The event is limited to a visible current window that uses layout 0; other windows pass
    // silently.
    if (OnWindowShown && WindowVisible && CurrentWindow != nullptr && CurrentWindow->LayoutId == 0)
        fire(OnWindowShown, this);
}

std::string TScnPlay::GetCurrentWindowName() const { return CurrentLayout != nullptr ? CurrentLayout->Name : std::string(); }

// --- settings --------------------------------------------------------------

void TScnPlay::SetTextSpeed(int speed) {
    // A change restarts the typing count and ends instant display. The new value reaches CharDelay
    // when BeginPage next copies it.
    TextSpeed = clampSetting(speed);
    TypingCounter = 0;
    Instant = false;
}

void TScnPlay::SetAutoTextSpeed(int speed) {
    AutoTextSpeed = clampSetting(speed);
    TypingCounter = 0;
    Instant = false;
}

void TScnPlay::SetAutoWait(int wait) {
    AutoWait = clampSetting(wait);
    TypingCounter = 0;
    Instant = false;
}

// Unlike the other setters, this leaves the typing count and Instant alone, so text being typed is
// not disturbed.
void TScnPlay::SetLineWait(int wait) { LineWait = clampSetting(wait); }
