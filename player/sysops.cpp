// '.' system records: conditions, returns, waits, script menus, image sets,
// host notifications and mode switches. CmdSystem answers true when the run
// of records goes on, false when the tick dispatches again on the new state.
#include "player/scnplay.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "player/scnnumbers.h"

namespace {

constexpr std::size_t kArgs = 3;  // arguments start after length, kind and sub-operation
// Longest timer wait that operation 17 accepts, 1000 seconds. Anything above it is taken for a
// deadline already past.
constexpr std::uint32_t kMaxTimerWaitMs = 1000000;

// The record's bytes as its length byte gives them.
std::span<const std::uint8_t> recordBytes(const std::uint8_t* rec) { return {rec, rec[0]}; }

// A NUL-terminated name at offset at of the record; a name the record cuts
// off ends with the record.
std::string recordName(const std::uint8_t* rec, std::size_t at) {
    const auto bytes = recordBytes(rec);
    // Tested before the iterator is moved, since an offset beyond the record would put begin past
    // the end.
    if (at >= bytes.size()) return {};
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = std::find(begin, bytes.end(), std::uint8_t {0});
    return std::string(begin, end);
}

// The image set's name: the argument without its file extension.
std::string imageSetName(const std::string& arg) {
    // Loading and unloading both derive the set name here, so the two agree on the key. If the
    // last separator is a backslash, any dot belongs to a folder and the name is kept whole.
    const std::size_t cut = plat::lastSeparator(arg, ".\\");
    if (cut == std::string::npos || arg[cut] != '.') return arg;
    return arg.substr(0, cut);
}

}  // namespace

bool TScnPlay::CmdSystem(const std::uint8_t* rec) {
    if (rec == nullptr || rec[0] <= 2) return false;
    // The sub-operation byte is signed: 128..255 mean nothing.
    const auto op = static_cast<TSystemOp>(static_cast<std::int8_t>(rec[2]));
    plat::ByteReader args(recordBytes(rec));
    args.seek(kArgs);
    switch (op) {
    case TSystemOp::EndScenario:
        EndScenario();
        return false;
    case TSystemOp::If:
    case TSystemOp::IfNot: {
        const auto holds = conditionHolds(rec);
        const bool runBlock = !holds.has_value() || *holds == (op == TSystemOp::If);
        if (!runBlock) SkipToElseOrEndif();
        return true;
    }
    case TSystemOp::Else:
        SkipToEndif();
        return true;
    case TSystemOp::MenuWait:
        NoTransitions = false;
        CloseSubOnFade = false;
        NeedRedraw = true;
        if (MenuA) MenuA->Draw();
        if (MenuB) MenuB->Draw();
        State = psMenuWait;
        fire(OnWait, this);
        return false;
    case TSystemOp::Return:
        if (CallStack.empty()) {
            State = psEnded;
        } else {
            ReturnFromCall();
        }
        return false;
    case TSystemOp::WindowHide:
        fire(OnWindowHide, false);
        return false;
    case TSystemOp::WindowShow:
        fire(OnWindowHide, true);
        return false;
    case TSystemOp::ScriptMode:
    case TSystemOp::ScriptModeToo:
        fire(OnScriptMode, static_cast<TScnPlay*>(nullptr));
        return false;
    case TSystemOp::TransitionsOff:
        NoTransitions = true;
        return true;
    case TSystemOp::TransitionsOn:
        NoTransitions = false;
        NeedRedraw = true;
        return false;
    case TSystemOp::TimerStart:
        TimerBase = nowMs();
        return false;
    case TSystemOp::TimerWait: {
        TimerDeadline = TimerBase + static_cast<std::uint32_t>(args.i32());
        // Unsigned: a deadline in the past comes out far above the limit.
        if (TimerDeadline - nowMs() <= kMaxTimerWaitMs) State = psTimerWait;
        return false;
    }
    case TSystemOp::LoadImageSet:
        loadImageSet(recordName(rec, kArgs));
        return false;
    case TSystemOp::UnloadImageSet:
        unloadImageSet(recordName(rec, kArgs));
        return false;
    case TSystemOp::OpenMenuA:
        openMenuA(recordName(rec, kArgs));
        return false;
    case TSystemOp::CloseMenuA:
        closeMenuA();
        return false;
    case TSystemOp::OpenMenuB:
        openMenuB(recordName(rec, kArgs));
        return false;
    case TSystemOp::CloseMenuB:
        deleteMenu(MenuB);
        return false;
    case TSystemOp::CloseSubOnFade:
        CloseSubOnFade = true;
        return true;
    case TSystemOp::FadeRedraw:
        FadeRedraw();
        return false;
    case TSystemOp::GalleryMode:
        GalleryMode = args.u8() != 0;
        return true;
    case TSystemOp::CheckMenuItem:
        if (MenuA) MenuA->SetChecked(MenuA->IndexOfItem(recordName(rec, kArgs)), true);
        return true;
    case TSystemOp::UncheckMenuItems: {
        const std::string name = recordName(rec, kArgs);
        if (name.empty()) return !MenuA;
        if (MenuA) uncheckMenuItems(name);
        return true;
    }
    case TSystemOp::HostValue:
        HostValue = args.i16();
        fire(OnValueChange, HostValue);
        return true;
    case TSystemOp::ReplayMode:
        ReplayMode = args.u8() != 0;
        return true;
    case TSystemOp::IfSeen:
        if (!IsSceneSeen(recordName(rec, kArgs).c_str())) SkipToElseOrEndif();
        return true;
    case TSystemOp::IfNotSeen:
        if (IsSceneSeen(recordName(rec, kArgs).c_str())) SkipToElseOrEndif();
        return true;
    case TSystemOp::DisableMenuItem:
        if (MenuA) MenuA->SetEnabled(MenuA->IndexOfItem(recordName(rec, kArgs)), false);
        return true;
    case TSystemOp::Movie: {
        const std::string name = recordName(rec, kArgs);
        if (OnMovie && fire(OnMovie, 1, name.c_str()) == 0) State = psMovieWait;
        return false;
    }
    case TSystemOp::Tx0Animation: {
        const char mode = static_cast<char>(args.u8());
        Tx0Play(recordName(rec, kArgs + 1).c_str(), mode);
        return false;
    }
    case TSystemOp::ReplayReturn:
        if (ReplayMode && !CallStack.empty()) ReturnFromCall();
        return false;
    case TSystemOp::CornerWait:
        State = psCornerWait;
        return false;
    case TSystemOp::DrawMenuPart:
        if (MenuA) MenuA->DrawPartOnBackground(recordName(rec, kArgs));
        return true;
    case TSystemOp::Scroll:
        ScrollTargetX = args.i16();
        ScrollTargetY = args.i16();
        ScrollStepX = args.i16();
        ScrollStepY = args.i16();
        ReturnState = State;
        State = psScroll;
        return false;
    case TSystemOp::AnimationWait:
        NoTransitions = false;
        CloseSubOnFade = false;
        NeedRedraw = true;
        State = psAnimWait;
        fire(OnWait, this);
        return false;
    case TSystemOp::EraseWindows:
        eraseMessageWindows();
        return false;
    default:
        // ENDIF and the numbers without a name.
        return false;
    }
}

std::uint32_t TScnPlay::nowMs() const { return Clock != nullptr ? Clock->nowMs() : 0; }

// Reads one of three forms from the first argument byte: 'F' a flag, 'R' a register comparison,
// '@' a scene seen. No value means the form is unknown, which CmdSystem() treats differently from
// a condition that is false.
std::optional<bool> TScnPlay::conditionHolds(const std::uint8_t* rec) {
    plat::ByteReader in(recordBytes(rec));
    in.seek(kArgs);
    const char form = static_cast<char>(in.u8());
    if (form == 'F') {
        const char op = static_cast<char>(in.u8());
        const int index = in.i16();
        std::uint8_t value = FlagAt(index);
        // A host handler replaces the player's own flag entirely; a null answer counts as 0, not
        // as the value from FlagAt().
        if (OnGetFlag) {
            const std::uint8_t* bound = fire(OnGetFlag, static_cast<std::uint8_t*>(nullptr), index);
            value = bound != nullptr ? *bound : 0;
        }
        // Only '+' asks for a set flag; any other byte asks for a clear one.
        return op == '+' ? value != 0 : value == 0;
    }
    if (form == 'R') {
        const char source = static_cast<char>(in.u8());
        const char op = static_cast<char>(in.u8());
        // This byte is read for '=' as well, where it has no effect, because the two numbers come
        // after it. With '>', '=', 3 and 5, and a source other than 'R', the test is register 3 >=
        // 5; with source 'R' it is register 3 >= register 5.
        const bool orEqual = static_cast<char>(in.u8()) == '=';
        const int left = RegisterAt(in.i16());
        const int value = in.i16();
        const int right = source == 'R' ? RegisterAt(value) : value;
        switch (op) {
        case '=': return left == right;
        case '<': return orEqual ? left <= right : left < right;
        case '>': return orEqual ? left >= right : left > right;
        default: return false;  // an unknown comparison never holds
        }
    }
    if (form == '@') return IsSceneSeen(recordName(rec, kArgs + 1).c_str());
    return std::nullopt;
}

void TScnPlay::loadImageSet(const std::string& arg) {
    if (Box == nullptr || !DataArchive) return;
    const std::string set = imageSetName(arg);
    // A set already in the box is not loaded again, which also keeps its name from being listed
    // twice in ImageSets.
    if (Box->FindMbf(set) != nullptr) return;
    // The entry is opened under the full argument, extension included; only the set's key drops
    // it.
    if (!DataArchive->OpenFile(arg)) return;
    const TMBF* pack = Box->LoadMbf(DataArchive->FileName, DataArchive->Handle, set);
    DataArchive->Detach();
    if (pack != nullptr) ImageSets.push_back(set);
}

void TScnPlay::unloadImageSet(const std::string& arg) {
    if (Box == nullptr) return;
    const std::string set = imageSetName(arg);
    TMBF* pack = Box->FindMbf(set);
    if (pack == nullptr) return;
    // The name-plate set may be unloaded too; its reference goes with it.
    if (pack == NamesPack) NamesPack = nullptr;
    Box->FreeMbf(pack);
    // Compared without regard to case, so the listed name is found even if the script spells it
    // differently from when it was loaded.
    const auto listed = std::find_if(ImageSets.begin(), ImageSets.end(),
                                     [&](const std::string& name) { return plat::sameTextNoCase(name, set); });
    if (listed != ImageSets.end()) ImageSets.erase(listed);
}

void TScnPlay::deleteMenu(std::unique_ptr<TMenuMan>& menu) {
    // The slot is empty before the panel's close handler runs.
    auto closing = std::move(menu);
    // Destroys only the menu that was in the slot: one that a close handler opens there meanwhile
    // survives. An empty slot is fine, so callers need not test it.
    closing.reset();
}

void TScnPlay::openMenuA(const std::string& name) {
    deleteMenu(MenuA);
    MenuA = LoadMenu(("Data\\" + name).c_str());
    if (!MenuA) return;
    ClearChoices();
    PlayState.OverlayCount = 0;
    PlayState.Reserved = 0;
    PlayState.ChoiceCount = 0;
    if (Box != nullptr) CurrentLayout = Box->LayoutAt(0);
    WindowVisible = false;
    WindowShownMark = false;
    fire(OnWindowVisible, false);
    NotifyWindowShown();
    NeedRedraw = true;
    if (!MenuA) return;

    MenuA->MbfName = name;
    MenuA->OnFocus = [this](int index) { MenuFocus(index); };
    MenuA->OnUnFocus = [this](int index) { MenuUnFocus(index); };
    MenuA->OnDestroy = [this](TMenuMan& menu) { MenuClose(menu); };
    MenuA->OnSound = [this](int kind) { MenuSound(kind); };
    if (GalleryMode) FilterGalleryMenu();
    if (ReplayMode) FilterReplayMenu();
    if (!MenuA) return;

    if (bindMenuASurfaces() != MenuBackdrop::Partial) {
        ClearWindowDirty();
        PlayState.PlaneCount = 0;
    }
    MenuA->OnClick = [this](int index) { MenuAClick(index); };
    MenuA->HitTest(MouseX, MouseY);
    if (MenuA) MenuA->Draw();
    NotifyRedraw();
    if (DataArchive) DataArchive->Detach();
}

TScnPlay::MenuBackdrop TScnPlay::bindMenuASurfaces() {
    TDIBUnit* background = MenuA->GetBackground();
    const bool coversScreen = background != nullptr && BgSurface != nullptr &&
                              background->Width >= BgSurface->Width && background->Height >= BgSurface->Height;
    // WorkSurface keeps the picture that closing the menu makes the background.
    if (coversScreen) {
        drawInto(WorkSurface, background);
        return MenuBackdrop::FullScreen;
    }
    drawInto(WorkSurface, BgSurface);
    if (background != nullptr) {
        MenuA->BackSurface = BgSurface;
        return MenuBackdrop::Partial;
    }
    MenuA->SetBackground(BgSurface);
    return MenuBackdrop::None;
}

void TScnPlay::closeMenuA() {
    if (MenuA) {
        // Done while the menu still exists, so the background is in place before any close handler
        // runs.
        drawInto(BgSurface, WorkSurface);
        drawToScreen(BgSurface);
        deleteMenu(MenuA);
    }
    // Reset and reported even if no menu was open, so the host hears of it after each close
    // record.
    HostValue = 0;
    fire(OnValueChange, 0);
}

void TScnPlay::openMenuB(const std::string& name) {
    deleteMenu(MenuB);
    // Menu B's entry is looked up as the script names it.
    MenuB = LoadMenu(name.c_str());
    if (!MenuB) return;
    NeedRedraw = true;
    if (DataArchive) DataArchive->Detach();
    MenuB->MbfName = name;
    MenuB->OnClick = [this](int index) { MenuBClick(index); };
    if (TDIBUnit* background = MenuB->GetBackground()) {
        PlayState.PlaneCount = 0;
        // The picture goes straight into BgSurface and becomes the scene; no copy of the old one
        // is kept, as openMenuA() does in WorkSurface.
        drawInto(BgSurface, background);
        drawToScreen(BgSurface);
        ClearPlanes();
    }
    if (MenuB) MenuB->HitTest(MouseX, MouseY);
    NotifyRedraw();
}

// The caller has made sure that MenuA exists and that name is not empty. "ALL" unchecks the whole
// menu, "*ab" the items whose names begin with "ab", and other text the one item of that name. A
// lone "*" leaves an empty prefix, which matches all items.
void TScnPlay::uncheckMenuItems(const std::string& name) {
    if (name == "ALL") {
        for (int i = 0; i < MenuA->ItemCount(); ++i) MenuA->SetChecked(i, false);
    } else if (name[0] == '*') {
        const std::string_view prefix = std::string_view(name).substr(1);
        for (int i = 0; i < MenuA->ItemCount(); ++i) {
            if (MenuA->GetItemName(i).starts_with(prefix)) MenuA->SetChecked(i, false);
        }
    } else {
        MenuA->SetChecked(MenuA->IndexOfItem(name), false);
    }
}

void TScnPlay::eraseMessageWindows() {
    drawToScreen(BgSurface);
    // Clears every window's drawn mark and face and WindowVisible, unreported.
    ClearWindowDirty();
    NeedRedraw = true;
}

void TScnPlay::drawInto(TDIBUnit* target, TDIBUnit* source) {
    // Callers rely on these tests and pass surfaces that may be null; the copy is then simply left
    // out.
    if (Box == nullptr || target == nullptr || source == nullptr) return;
    Box->Blt(target, source, source->X, source->Y);
}

void TScnPlay::drawToScreen(TDIBUnit* source) {
    if (Box == nullptr || source == nullptr) return;
    // A null target stands for the screen.
    Box->Blt(nullptr, source, source->X, source->Y);
}
