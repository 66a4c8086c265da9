// Choice buttons ('$', '?', 'B'), their looks and focus, the hover test, the
// link-word underline, selection, and the script menus' handlers.
#include <algorithm>
#include <string>

#include "graphics/arcload.h"
#include "graphics/bal.h"
#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "player/scnplay.h"

namespace {

constexpr char kAnimButtonFolder[] = "DATA\\";
constexpr char kSelectLayoutPrefix[] = "SELECT";
constexpr char kFocusedLayoutSuffix[] = "F";
constexpr std::uint32_t kLinkUnderlineColour = 0xFFFF00;  // red 255, green 255, blue 0
constexpr int kMaxRegister = 1024;

// These numbers are stored in the choice records as Kind, and RebuildChoices() picks the maker by
// them, so renumbering changes what stored records mean.
enum ButtonKind : int { bkText = 0, bkObject = 1, bkAnimation = 2, bkRegister = 3, bkBitmap = 4 };

// Sequences of an animated button and images of a bitmap button.
constexpr int kSeqNormal = 0;
constexpr int kSeqFocused = 1;
constexpr int kSeqSelected = 2;
// The order is the reverse of the sequences: image 0 is the focused look, sequence 0 the normal
// one.
constexpr int kImageFocused = 0;
constexpr int kImageNormal = 1;

// The edges do not count: with left 10 and right 20, x hits from 11 to 19, and a box one pixel
// wide can never be hit.
bool strictlyInside(int x, int y, int left, int top, int right, int bottom) {
    return left < x && x < right && top < y && y < bottom;
}

void restartSequence(SOANM& anim, int seq) {
    anim.SequenceIndex = seq;
    anim.FrameIndex = 0;
    anim.Delay = -1;
}

}  // namespace

// ----- records -------------------------------------------------------------

TScnChoiceRec* TScnPlay::nextChoiceRecord() {
    // Hands out the next slot wiped but does not count it: the caller raises ChoiceCount, and
    // until then the next call returns the same slot. A count outside the table gives null.
    if (PlayState.ChoiceCount < 0 || PlayState.ChoiceCount >= TScnPlayState::kChoices) return nullptr;
    TScnChoiceRec& r = PlayState.ChoiceRecs[static_cast<std::size_t>(PlayState.ChoiceCount)];
    r = TScnChoiceRec {};
    return &r;
}

std::span<const std::uint8_t> TScnPlay::openChoiceRecord(const std::uint8_t* rec) {
    SetSkip(false);
    NotifyWindowShown();
    const auto payload = recordPayload(rec);
    // A one-byte payload is the order to clear the choices. The empty span returned for it makes
    // the callers stop just as they do for a record with no payload.
    if (payload.size() == 1) {
        ClearChoices();
        return {};
    }
    return payload;
}

void TScnPlay::CmdButton(const std::uint8_t* rec) {
    const auto payload = openChoiceRecord(rec);
    if (payload.empty()) return;
    plat::ByteReader in(payload);
    // This form makes no button; it sets where text buttons start (first and second value) and how
    // far each one moves the next (third and fourth). WorkSurface is refreshed because the text
    // buttons made here are blended over it and erased from it.
    if (payload[0] == '[') {
        in.skip(1);
        for (auto& v : ChoiceOrigin) v = in.i16();
        ChoiceCaptions.clear();
        if (Box != nullptr) Box->Blt(WorkSurface, nullptr, 0, 0);
        return;
    }
    auto b = std::make_unique<tagSBUTTON>();
    b->X = in.i16();
    b->Y = in.i16();
    std::size_t at = in.pos();
    b->Caption = payloadString(payload, at);
    // A leading '-' takes a choice away: "-Yes" removes the one captioned "Yes" and uses no
    // record.
    if (!b->Caption.empty() && b->Caption[0] == '-') {
        RemoveChoice(b->Caption.c_str() + 1);
        return;
    }
    b->Target = payloadString(payload, at);
    const std::string look = payloadString(payload, at);

    TScnChoiceRec* r = nextChoiceRecord();
    if (r == nullptr || Box == nullptr) return;  // all records in use: refused
    // Counted before the picture is made, so a button that fails to load still keeps its record,
    // and RebuildChoices() will try it again.
    ++PlayState.ChoiceCount;
    SetFieldText(r->Caption, b->Caption);
    SetFieldText(r->Target, b->Target);
    r->X = static_cast<std::int16_t>(b->X);
    r->Y = static_cast<std::int16_t>(b->Y);

    const char kind = look.empty() ? 0 : look[0];
    bool made = false;
    switch (kind) {
    case 'M':
        b->Name = look.substr(1);
        b->Kind = bkBitmap;
        made = makeBitmapButton(*b);
        break;
    case 'A':
        b->Name = look.substr(1);
        b->Kind = bkAnimation;
        made = makeAnimationButton(*b);
        break;
    case 'O':
        b->Name = look.substr(1);
        b->Kind = bkObject;
        made = makeObjectButton(*b);
        break;
    default: {
        b->Name = look;
        SetFieldText(r->Name, b->Name);
        // Text buttons ignore the position in the script record and follow ChoiceOrigin. From
        // (100, 200) with a step of (0, 40), the second is offset by (100, 240); a button whose
        // layout is missing does not move the origin.
        const int x = ChoiceOrigin[0], y = ChoiceOrigin[1];
        if (addTextButton(std::move(b), x, y, r) == nullptr) return;
        ChoiceOrigin[0] = static_cast<std::int16_t>(ChoiceOrigin[0] + ChoiceOrigin[2]);
        ChoiceOrigin[1] = static_cast<std::int16_t>(ChoiceOrigin[1] + ChoiceOrigin[3]);
        ChoiceCaptions.push_back(Choices.back()->Caption);
        return;
    }
    }
    SetFieldText(r->Name, b->Name);
    r->Kind = static_cast<std::int16_t>(b->Kind);
    if (made) Choices.push_back(std::move(b));
}

bool TScnPlay::makeBitmapButton(tagSBUTTON& b) {
    if (DataArchive == nullptr || !DataArchive->OpenFile(b.Name)) return false;
    b.Pack = std::make_unique<TMBF>();
    b.Pack->Load(DataArchive->FileName, DataArchive->Handle);
    DataArchive->Detach();
    TDIBUnit* normal = b.Pack->Unit(kImageNormal);
    if (normal == nullptr || b.Pack->Unit(kImageFocused) == nullptr) return false;
    // The image's own offset is added to the button's: a normal image at (10, 20), 80 wide, on a
    // button at (100, 50) gives Left 110, Top 70, Right 190. The focused image takes no part in
    // the hit box.
    b.Left = normal->X + b.X;
    b.Top = normal->Y + b.Y;
    b.Right = b.Left + normal->Width;
    b.Bottom = b.Top + normal->Height;
    Box->Blt(nullptr, normal, b.Left, b.Top);
    return true;
}

bool TScnPlay::makeAnimationButton(tagSBUTTON& b) {
    TBal* bal = Box->FindBal(b.Name);
    if (bal == nullptr) {
        // The engine keeps the file in its list, where the next button of that name finds it.
        if (DataArchive == nullptr || !DataArchive->OpenFile(std::string(kAnimButtonFolder) + b.Name)) return false;
        bal = Box->LoadBal(DataArchive->Handle, b.Name);
        DataArchive->Detach();
    }
    b.Anim = std::make_unique<SOANM>();
    b.Anim->X = b.X;
    b.Anim->Y = b.Y;
    b.Anim->SetBal(bal);
    b.Anim->SetName(b.Name);
    restartSequence(*b.Anim, kSeqNormal);
    return true;
}

bool TScnPlay::makeObjectButton(tagSBUTTON& b) {
    b.Bal = Box->FindBal(b.Name);
    // The set is not loaded from the archive here; it has to be in the Box already. Group 0 is the
    // normal look and also the shape the hover test uses, group 1 the focused look.
    if (b.Bal == nullptr) return false;
    Box->DrawGroup(nullptr, *b.Bal, 0, b.X, b.Y);
    return true;
}

// Takes the button over for good: on null it is destroyed, on success it sits in Choices, so
// callers go on through the returned pointer or Choices.back().
tagSBUTTON* TScnPlay::addTextButton(std::unique_ptr<tagSBUTTON> b, int x, int y, TScnChoiceRec* r) {
    tagTXTLAYOUT* layout = Box->FindLayout(b->Name);
    if (layout == nullptr || layout->Frame == nullptr) return nullptr;
    tagTXTLAYOUT* focused = Box->FindLayout(b->Name + kFocusedLayoutSuffix);
    // A layout "MENU" looks for its focused partner "MENUF"; without one, both looks share the
    // layout and differ only in their ChoiceColours entry.
    if (focused == nullptr || focused->Frame == nullptr) focused = layout;
    b->Layout = layout;
    b->X = layout->FrameX + x;
    b->Y = layout->FrameY + y;
    b->NormalImage = layout->Frame->Clone();
    b->FocusImage = focused->Frame->Clone();
    // Each look carries the other layout's typesetting; the pair has one geometry.
    Box->BeginText(layout, 0, b->Caption.c_str());
    layout->ColorIndex = static_cast<std::int16_t>(ChoiceColours[1]);
    Box->DrawLayoutText(b->FocusImage.get(), layout);
    layout->Text = nullptr;
    Box->BeginText(focused, 0, b->Caption.c_str());
    // When both names are one layout, its colour is overwritten here, which is why the focused
    // image has to be finished first.
    focused->ColorIndex = static_cast<std::int16_t>(ChoiceColours[0]);
    Box->DrawLayoutText(b->NormalImage.get(), focused);
    focused->Text = nullptr;
    Box->TextColorIndex = ChoiceColours[0];
    if (r != nullptr) r->Kind = bkText;
    return pushTextChoice(std::move(b), *layout->Frame, r, WorkSurface);
}

tagSBUTTON* TScnPlay::pushTextChoice(std::unique_ptr<tagSBUTTON> b, const TDIBUnit& frame, TScnChoiceRec* r,
                                     TDIBUnit* under) {
    b->Left = b->X;
    b->Top = b->Y;
    b->Right = b->X + frame.Width;
    b->Bottom = b->Y + frame.Height;
    b->Kind = bkText;
    if (r != nullptr) {
        // The record gets the final position, frame offset included; RebuildChoices() relies on
        // that and passes no record, as its own is already filled.
        r->X = static_cast<std::int16_t>(b->X);
        r->Y = static_cast<std::int16_t>(b->Y);
        r->Left = static_cast<std::int16_t>(b->Left);
        r->Top = static_cast<std::int16_t>(b->Top);
        r->Right = static_cast<std::int16_t>(b->Right);
        r->Bottom = static_cast<std::int16_t>(b->Bottom);
    }
    Choices.push_back(std::move(b));
    tagSBUTTON* added = Choices.back().get();
    // Choices holds owning pointers, so added and FocusedChoice stay valid when the list grows.
    // The old focus is drawn back to normal before the new button is drawn, so the new one ends on
    // top.
    UnfocusChoice();
    Box->AlphaBltOver(nullptr, under, added->NormalImage.get(), added->X, added->Y);
    return added;
}

void TScnPlay::CmdSelect(const std::uint8_t* rec) {
    const auto payload = openChoiceRecord(rec);
    if (payload.empty()) return;
    ChoiceOrigin[0] = 0;
    ChoiceOrigin[1] = 0;
    TScnChoiceRec* r = nextChoiceRecord();
    if (r == nullptr || Box == nullptr) return;  // all records in use: refused
    auto b = std::make_unique<tagSBUTTON>();
    std::size_t at = 0;
    b->Caption = payloadString(payload, at);
    b->Target = payloadString(payload, at);
    // The layout's number is the choice's place: with two choices counted, the third uses SELECT3.
    // A missing layout returns before the count goes up, so the next choice tries the same number.
    b->Name = kSelectLayoutPrefix + std::to_string(PlayState.ChoiceCount + 1);
    SetFieldText(r->Caption, b->Caption);
    SetFieldText(r->Target, b->Target);
    SetFieldText(r->Name, b->Name);
    tagTXTLAYOUT* layout = Box->FindLayout(b->Name);
    if (layout == nullptr || layout->Frame == nullptr) return;
    ++PlayState.ChoiceCount;
    b->Layout = layout;
    b->X = layout->FrameX;
    b->Y = layout->FrameY;
    b->NormalImage = layout->Frame->Clone();
    b->FocusImage = b->NormalImage->Clone();
    Box->TextColorIndex = ChoiceColours[1];
    Box->DrawString(b->FocusImage.get(), layout, b->Caption.c_str());
    Box->TextColorIndex = ChoiceColours[0];
    Box->DrawString(b->NormalImage.get(), layout, b->Caption.c_str());
    pushTextChoice(std::move(b), *layout->Frame, r, BgSurface);
}

// Takes no choice record, so RebuildChoices() cannot bring this button back.
void TScnPlay::CmdRegisterButton(const std::uint8_t* rec) {
    if (Box == nullptr) return;
    const auto payload = recordPayload(rec);
    plat::ByteReader in(payload);
    auto b = std::make_unique<tagSBUTTON>();
    b->Register = in.i16();
    std::size_t at = std::min<std::size_t>(2, payload.size());
    b->Name = payloadString(payload, at);
    b->Target = payloadString(payload, at);
    b->Caption = payloadString(payload, at);
    b->Kind = bkRegister;
    // The name is split at its first dot: "MAP.TOWN" is group TOWN of set MAP; with no dot the
    // group name is empty.
    const std::size_t dot = b->Name.find('.');
    const std::string set = dot == std::string::npos ? b->Name : b->Name.substr(0, dot);
    const std::string group = dot == std::string::npos ? std::string() : b->Name.substr(dot + 1);
    b->Bal = Box->FindBal(set);
    if (b->Bal == nullptr) return;
    b->Group = b->Bal->IndexOfGroup(group);
    // These two fields are no rectangle for this kind: Right is the part under the pointer, -1 for
    // none, and Left the group until focus puts the part there.
    b->Left = b->Group;
    b->Right = -1;
    Choices.push_back(std::move(b));
    const tagSBUTTON& added = *Choices.back();
    Box->DrawGroup(nullptr, *added.Bal, added.Group, 0, 0);
    NeedRedraw = true;
    UnfocusChoice();
}

// ----- looks and focus -----------------------------------------------------

void TScnPlay::drawBitmapLook(const tagSBUTTON& b, int index) {
    TDIBUnit* image = b.Pack ? b.Pack->Unit(index) : nullptr;
    if (image == nullptr) return;
    const int x = image->X + b.X, y = image->Y + b.Y;
    // The backdrop goes back first, in the shape of the image, and the image on top; the other way
    // round would wipe what was just drawn.
    Box->MaskedCopy(nullptr, Box->AnimSaveSurface, image, x, y);
    Box->Blt(nullptr, image, x, y);
    NeedRedraw = true;
}

void TScnPlay::setRegisterFromButton(const tagSBUTTON& b) {
    if (b.Register >= 0 && b.Register < kMaxRegister) Registers[static_cast<std::size_t>(b.Register)] =
        static_cast<std::int16_t>(b.Right);
}

void TScnPlay::FocusChoice(tagSBUTTON* b) {
    // HoverTest() comes here each time it hits a choice; stopping on the one already focused keeps
    // the sound from repeating and the animation from restarting.
    if (b == nullptr || b == FocusedChoice || Box == nullptr) return;
    UnfocusChoice();
    PlayInterfaceSound("focus");
    FocusedChoice = b;
    switch (b->Kind) {
    case bkAnimation:
        if (b->Anim) restartSequence(*b->Anim, kSeqFocused);
        break;
    case bkRegister:
        setRegisterFromButton(*b);
        b->Left = b->Right;  // the part under the pointer; the group stays in Group
        break;
    default: drawStillLook(*b, true); break;
    }
}

void TScnPlay::DrawChoiceNormal(tagSBUTTON* b) {
    if (b == nullptr || Box == nullptr) return;
    if (b->Kind == bkAnimation) {
        if (b->Anim && b->Anim->SequenceIndex != kSeqNormal) restartSequence(*b->Anim, kSeqNormal);
        return;
    }
    if (b->Kind != bkRegister) drawStillLook(*b, false);
}

void TScnPlay::drawStillLook(const tagSBUTTON& b, bool focused) {
    switch (b.Kind) {
    case bkText:
        Box->AlphaBltOver(nullptr, WorkSurface, focused ? b.FocusImage.get() : b.NormalImage.get(), b.X, b.Y);
        NeedRedraw = true;
        break;
    case bkObject:
        if (b.Bal != nullptr) Box->DrawGroup(nullptr, *b.Bal, focused ? 1 : 0, b.X, b.Y);
        NeedRedraw = true;
        break;
    case bkBitmap: drawBitmapLook(b, focused ? kImageFocused : kImageNormal); break;
    default: break;
    }
}

void TScnPlay::UnfocusChoice() {
    if (FocusedChoice == nullptr) return;
    tagSBUTTON* b = FocusedChoice;
    FocusedChoice = nullptr;
    DrawChoiceNormal(b);
}

void TScnPlay::HoverTest(int x, int y) {
    if (Paused || State == psTransition || State == psAnimWait || State == psScreenEffect || Box == nullptr) return;
    for (std::size_t i = 0; i < Choices.size(); ++i) {
        tagSBUTTON* b = Choices[i].get();
        bool hit = false;
        switch (b->Kind) {
        case bkText:
        case bkBitmap:
            hit = strictlyInside(x, y, b->Left, b->Top, b->Right, b->Bottom);
            if (hit && b->Kind == bkText && fire(OnChoiceFocus, 0, b) != 0) return;
            break;
        case bkObject: hit = b->Bal != nullptr && TDIBBox::HitTestGroup(*b->Bal, 0, b->X, b->Y, x, y); break;
        case bkAnimation: hit = ClickedAnimButton == nullptr && b->Anim && TDIBBox::HitTestAnim(*b->Anim, x, y); break;
        case bkRegister:
            b->Right = b->Bal != nullptr ? TDIBBox::PartAt(*b->Bal, b->Group, x, y) : -1;
            hit = b->Right >= 0;
            break;
        default: break;
        }
        if (hit) {
            FocusChoice(b);
            return;
        }
    }
    if (!Choices.empty()) UnfocusChoice();
    if (WindowHidden) return;
    LINKWORDS* over = nullptr;
    for (const auto& link : Links) {
        if (strictlyInside(x, y, link->Left, link->Top, link->Right, link->Bottom)) {
            over = link.get();
            break;
        }
    }
    if (over == HoveredLink) return;
    UnhighlightLink();
    HoveredLink = over;
    HighlightLink();
}

void TScnPlay::FocusNextChoice() {
    if (Choices.empty()) return;
    // With nothing focused the first choice is taken; after the last of three, (2 + 1) % 3 leads
    // back to 0.
    std::size_t next = 0;
    for (std::size_t i = 0; i < Choices.size(); ++i)
        if (Choices[i].get() == FocusedChoice) next = (i + 1) % Choices.size();
    FocusChoice(Choices[next].get());
}

void TScnPlay::FocusPrevChoice() {
    if (Choices.empty()) return;
    // With nothing focused the last choice is taken; from the first of three, 3 - 1 wraps to 2.
    std::size_t prev = Choices.size() - 1;
    for (std::size_t i = 0; i < Choices.size(); ++i)
        if (Choices[i].get() == FocusedChoice) prev = (i == 0 ? Choices.size() : i) - 1;
    FocusChoice(Choices[prev].get());
}

void TScnPlay::SelectFocusedChoice() {
    tagSBUTTON* b = FocusedChoice;
    if (b == nullptr) return;
    PlayInterfaceSound("click");
    const std::string target = b->Target;
    FocusedChoice = nullptr;
    FinishTextLine();
    if (b->Kind == bkAnimation && b->Anim) {
        restartSequence(*b->Anim, kSeqSelected);
        ClickedAnimButton = b;
    }
    if (!target.empty() && target[0] == '.') return;
    ClearChoices();
    JumpTo(target.c_str());
    State = psClickWait;
    Advance();
}

// ----- clearing --------------------------------------------------------------

void TScnPlay::eraseTextButton(const tagSBUTTON& b) {
    if (b.Kind != bkText || !b.NormalImage || Box == nullptr) return;
    Box->MaskedCopy(nullptr, WorkSurface, b.NormalImage.get(), b.X, b.Y);
    NeedRedraw = true;
}

// Puts the picture back as well as emptying the list, which needs the buttons still alive, so the
// erasing comes first. Text buttons are erased from WorkSurface, animated ones from BgSurface; the
// pictures of the other kinds are left as they are.
void TScnPlay::ClearChoices() {
    ChoiceCaptions.clear();
    for (const auto& b : Choices) {
        eraseTextButton(*b);
        if (b->Kind == bkAnimation && b->Anim && Box != nullptr) {
            Box->AnimSaveSurface = BgSurface;
            Box->RestoreAnim(*b->Anim);
            NeedRedraw = true;
        }
    }
    Choices.clear();
    FocusedChoice = nullptr;
    ClickedAnimButton = nullptr;
    PlayState.ChoiceCount = 0;
}

// Drops the buttons without touching the picture or ChoiceCaptions.
void TScnPlay::DeleteChoices() {
    Choices.clear();
    FocusedChoice = nullptr;
    ClickedAnimButton = nullptr;  // it pointed at a freed button
    PlayState.ChoiceCount = 0;
}

void TScnPlay::RemoveChoice(const char* caption) {
    const std::string_view text = caption != nullptr ? caption : "";
    auto hit = std::find_if(Choices.begin(), Choices.end(), [&](const auto& b) { return b->Caption == text; });
    if (hit == Choices.end()) {
        FocusedChoice = nullptr;
        PlayState.ChoiceCount = static_cast<std::int32_t>(std::min<std::size_t>(Choices.size(), TScnPlayState::kChoices));
        return;
    }
    eraseTextButton(**hit);
    // Both pointers are compared before erase() frees the button; afterwards they would dangle.
    if (FocusedChoice == hit->get()) FocusedChoice = nullptr;
    if (ClickedAnimButton == hit->get()) ClickedAnimButton = nullptr;
    Choices.erase(hit);
}

// ----- link words ------------------------------------------------------------

void TScnPlay::HighlightLink() {
    if (HoveredLink == nullptr || Box == nullptr) return;
    const LINKWORDS& w = *HoveredLink;
    LinkUnderImage.reset();
    const int width = w.Right - w.Left + 1;
    const int height = w.Bottom - w.Top + 1;
    if (width > 0 && height > 0) {
        LinkUnderImage = std::make_unique<TDIBUnit>();
        LinkUnderImage->Create(width, height, 24);
        // Right and Bottom belong to the word, hence the + 1: 10 to 50 is 41 pixels. The area is
        // saved before the line is drawn, or UnhighlightLink() would put the underline back.
        Box->Grab(LinkUnderImage.get(), nullptr, TRect {w.Left, w.Top, w.Right + 1, w.Bottom + 1});
        LinkUnderImage->X = w.Left;
        LinkUnderImage->Y = w.Top;
    }
    Box->HLine(nullptr, w.Left, w.Bottom - 2, width, kLinkUnderlineColour);
    NeedRedraw = true;
}

void TScnPlay::UnhighlightLink() {
    if (HoveredLink == nullptr) return;
    if (LinkUnderImage && Box != nullptr) Box->Blt(nullptr, LinkUnderImage.get(), LinkUnderImage->X, LinkUnderImage->Y);
    LinkUnderImage.reset();
    NeedRedraw = true;
    HoveredLink = nullptr;
}

// ----- click areas -----------------------------------------------------------

void TScnPlay::ClickArea() {
    const int count = std::min(ClickAreaCount, static_cast<int>(ClickAreas.size()));
    for (int n = 0; n < count; ++n) {
        const TRect& a = ClickAreas[static_cast<std::size_t>(n)];
        if (!strictlyInside(MouseX, MouseY, a.Left, a.Top, a.Right, a.Bottom)) continue;
        ClickAreaHit = n + 1;
        State = psClickWait;
        ClickAreaCount = 0;
        Advance();
        return;
    }
}

// ----- script menus ----------------------------------------------------------

std::unique_ptr<TMenuMan> TScnPlay::LoadMenu(const char* name) {
    if (Box == nullptr || DataArchive == nullptr || name == nullptr) return nullptr;
    if (!DataArchive->OpenFile(name)) return nullptr;
    auto menu = std::make_unique<TMenuMan>(Box);
    menu->Load(DataArchive->FileName, DataArchive->Handle);
    DataArchive->Detach();
    return menu;
}

void TScnPlay::MenuAClick(int /*index*/) {
    if (!MenuA) return;
    const std::string target = MenuA->FocusName;
    JumpTo(target.c_str());
    State = psClickWait;
    Advance();
}

void TScnPlay::MenuBClick(int /*index*/) {
    if (!MenuB) return;
    const std::string target = MenuB->FocusName;
    if (Box != nullptr) Box->Blt(BgSurface, nullptr, 0, 0);
    JumpTo(target.c_str());
    State = psClickWait;
    Advance();
}

// This and the next two only pass the event on by name; what the OnCommand handler returns is not
// used.
void TScnPlay::MenuFocus(int /*index*/) { fire(OnCommand, 0, "MenuFocus"); }
void TScnPlay::MenuUnFocus(int /*index*/) { fire(OnCommand, 0, "MenuUnFocus"); }
void TScnPlay::MenuClose(TMenuMan& /*menu*/) { fire(OnCommand, 0, "MenuClose"); }

void TScnPlay::MenuSound(int kind) {
    if (kind == TMenuMan::SoundClick)
        PlayInterfaceSound("click");
    else if (kind == TMenuMan::SoundFocus)
        PlayInterfaceSound("focus");
}

// ----- after a load ------------------------------------------------------------

void TScnPlay::RebuildChoices() {
    // Appends to Choices without emptying it. ClearChoices() and DeleteChoices() both zero
    // PlayState.ChoiceCount, so old buttons have to be dropped before the loaded PlayState is put
    // in place, or there is nothing left to rebuild.
    if (Box == nullptr) return;
    const int count = std::clamp(PlayState.ChoiceCount, 0, TScnPlayState::kChoices);
    for (int i = 0; i < count; ++i) {
        const TScnChoiceRec& r = PlayState.ChoiceRecs[static_cast<std::size_t>(i)];
        auto b = std::make_unique<tagSBUTTON>();
        b->Name = FieldText(r.Name);
        b->Caption = FieldText(r.Caption);
        b->Target = FieldText(r.Target);
        b->X = r.X;
        b->Y = r.Y;
        b->Kind = r.Kind;
        bool made = false;
        switch (r.Kind) {
        case bkText: {
            // The record holds the final position; the layout adds its frame offset again.
            const tagTXTLAYOUT* layout = Box->FindLayout(b->Name);
            if (layout == nullptr) break;
            // With FrameX 40 and a saved X of 140 this passes 100, and addTextButton() arrives at
            // 140 again. It also puts the button in Choices itself, so made stays false and the
            // moved-from b is not pushed below.
            if (tagSBUTTON* added = addTextButton(std::move(b), r.X - layout->FrameX, r.Y - layout->FrameY, nullptr))
                ChoiceCaptions.push_back(added->Caption);
            break;
        }
        case bkObject: made = makeObjectButton(*b); break;
        case bkAnimation: made = makeAnimationButton(*b); break;
        case bkBitmap: made = makeBitmapButton(*b); break;
        default: break;
        }
        if (made) Choices.push_back(std::move(b));
    }
    NeedRedraw = true;
}
