// Overlays: objects, running animations and parts drawn above the pictures,
// the table that a load redraws them from, and the per-frame animation step.
#include <algorithm>
#include <cstring>
#include <functional>

#include "graphics/arcload.h"
#include "graphics/bal.h"
#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/tmbf.h"
#include "platform/text.h"
#include "player/scnplay.h"

namespace {

constexpr char kOverlayFolder[] = "PAnm\\";
constexpr char kOverlayExtension[] = ".bal";

// These values go into PlayState.Overlays, which putOverlay writes to a save as they stand, so
// renumbering them changes what existing saves redraw.
enum OverlayKind : std::int16_t { okObject = 0, okPart = 1, okAnimation = 2 };

// A 'P' payload after its kind byte: the mode and the name, with the remove
// mark taken off.
struct OverlayArgs {
    std::uint8_t Mode = 0;
    bool Remove = false;
    std::string Name;  // without the '-'
    bool EmptyField = true;
};

// Byte 0 is the overlay kind and is left to CmdOverlay. The bytes 'M', 0, "-a.b", NUL give Mode 0,
// Remove true and Name "a.b".
OverlayArgs overlayArgs(std::span<const std::uint8_t> payload, std::string (*readString)(std::span<const std::uint8_t>, std::size_t&)) {
    OverlayArgs args;
    if (payload.size() < 2) return args;
    args.Mode = payload[1];
    std::size_t at = 2;
    args.Name = readString(payload, at);
    // Taken before the '-' is stripped, so a lone "-" ends with an empty Name but does not count
    // as an empty field. OverlayPart treats the two differently.
    args.EmptyField = args.Name.empty();
    if (!args.Name.empty() && args.Name[0] == '-') {
        args.Remove = true;
        args.Name.erase(0, 1);
    }
    return args;
}

// Splits at the first '.': head before it, tail after it. Without a dot the
// head is empty and the tail is the whole name.
struct Dotted {
    std::string Head;
    std::string Tail;
    bool HasDot = false;
};
Dotted splitAtFirstDot(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return {std::string(), name, false};
    // Later dots stay in the tail: "a.b.c" gives "a" and "b.c".
    return {name.substr(0, dot), name.substr(dot + 1), true};
}

// Setting FrameIndex to 0 also takes away the -1 that marks an animation as ended.
void restartAnimation(SOANM& anim, int seq) {
    anim.SequenceIndex = seq;
    anim.FrameIndex = 0;
    anim.Delay = -1;
}

}  // namespace

// Byte 0 of a record is its whole length, the two leading bytes included, so a length of 7 yields
// 5 payload bytes. A length of 2 or less yields an empty span.
std::span<const std::uint8_t> TScnPlay::recordPayload(const std::uint8_t* rec) const {
    if (rec == nullptr) return {};
    std::size_t length = rec[0];
    const std::uint8_t* begin = ScriptBuffer.data();
    const std::uint8_t* end = begin + std::max(ScriptSize, 0);
    // std::less and std::greater_equal give a total order even for pointers into different arrays,
    // where the plain operators promise none. A record outside the script buffer keeps its own
    // length; one inside is cut at ScriptSize.
    if (std::greater_equal<const std::uint8_t*>()(rec, begin) && std::less<const std::uint8_t*>()(rec, end))
        length = std::min(length, static_cast<std::size_t>(end - rec));
    if (length <= 2) return {};
    return {rec + 2, length - 2};
}

// Reads one string and moves at past its NUL, ready for the next read: from "ab", NUL, "c" with at
// 0 it returns "ab" and leaves at on 3.
std::string TScnPlay::payloadString(std::span<const std::uint8_t> payload, std::size_t& at) {
    if (at >= payload.size()) {
        at = payload.size();
        return {};
    }
    const auto* first = payload.data() + at;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(first, 0, payload.size() - at));
    const std::size_t n = nul != nullptr ? static_cast<std::size_t>(nul - first) : payload.size() - at;
    // Without a NUL, at + n + 1 would lie one past the end, so it is held to the payload's size.
    at = std::min(payload.size(), at + n + 1);
    return std::string(reinterpret_cast<const char*>(first), n);
}

void TScnPlay::CmdOverlay(const std::uint8_t* rec) {
    const auto payload = recordPayload(rec);
    if (payload.size() < 2) return;  // nothing after the overlay kind
    switch (payload[0]) {
    case 'O': OverlayObject(rec); break;
    case 'A': OverlayAnimation(rec); break;
    case 'M': OverlayPart(rec); break;
    default: break;
    }
}

// A full table keeps what it holds: the overlay is still shown, only a load
// does not bring it back.
void TScnPlay::addOverlayRecord(std::string_view set, std::string_view item, int kind) {
    if (PlayState.OverlayCount < 0 || PlayState.OverlayCount >= TScnPlayState::kOverlays) return;
    TScnOverlayRec& r = PlayState.Overlays[static_cast<std::size_t>(PlayState.OverlayCount)];
    r = TScnOverlayRec {};
    SetFieldText(r.SetName, set);
    SetFieldText(r.ItemName, item);
    r.OverlayKind = static_cast<std::int16_t>(kind);
    ++PlayState.OverlayCount;
}

void TScnPlay::OverlayObject(const std::uint8_t* rec) {
    if (Box == nullptr) return;
    const OverlayArgs args = overlayArgs(recordPayload(rec), &TScnPlay::payloadString);
    const Dotted name = splitAtFirstDot(args.Name);
    TBal* bal = Box->FindBal(name.Head);
    if (bal == nullptr) return;
    if (args.Remove) {
        Box->RestoreGroupByName(nullptr, BgSurface, *bal, name.Tail, 0, 0);
        NeedRedraw = true;
        return;
    }
    addOverlayRecord(name.Head, name.Tail, okObject);
    Box->DrawGroupByName(nullptr, *bal, name.Tail, 0, 0);
    NeedRedraw = true;
}

// The file comes from the overlay folder: set "x" opens PAnm\x.bal. The returned pointer is backed
// by owned, so the caller must keep owned until an animation has taken the set through SetBal.
TBal* TScnPlay::loadOverlayFile(const std::string& set, TBalRef& owned) {
    if (DataArchive == nullptr) return nullptr;
    if (!DataArchive->OpenFile(std::string(kOverlayFolder) + set + kOverlayExtension)) return nullptr;
    owned = TBal::Create();
    owned->Load(DataArchive->Handle);
    DataArchive->Detach();
    owned->Name = set;
    return owned.get();
}

SOANM* TScnPlay::startOverlayAnimation(TBal& bal, std::string_view fullName, int seq) {
    auto anim = std::make_unique<SOANM>();
    anim->SetBal(&bal);
    anim->SetName(fullName);
    restartAnimation(*anim, seq);
    Animations.push_back(std::move(anim));
    // The list holds unique_ptrs, so this address stays good when the vector grows. It ends with
    // ClearAnimations.
    return Animations.back().get();
}

void TScnPlay::OverlayAnimation(const std::uint8_t* rec) {
    if (Box == nullptr) return;
    const OverlayArgs args = overlayArgs(recordPayload(rec), &TScnPlay::payloadString);
    const std::size_t cut = plat::lastSeparator(args.Name, "\\/:");
    const std::string fullName = cut == std::string::npos ? args.Name : args.Name.substr(cut + 1);
    const Dotted name = splitAtFirstDot(fullName);
    if (!name.HasDot) return;

    auto switchSkipOff = [this] {
        SetSkip(false);
        SkipOn = false;
    };
    // A file this record loads itself: released when it goes out of scope, so
    // a running animation ends up holding the only reference.
    TBalRef owned;
    TBal* bal = Box->FindBal(name.Head);
    if (bal == nullptr) {
        auto running = std::find_if(Animations.begin(), Animations.end(),
                                    [&](const auto& a) { return a->FullName == fullName; });
        if (running != Animations.end()) {
            SOANM& anim = **running;
            if (args.Mode == 's') {
                anim.FrameIndex = -1;
                return;
            }
            Box->ResetAnim(anim);
            if (args.Mode == 'w') {
                AwaitedAnimation = &anim;
                State = psAnimWait;
            }
            switchSkipOff();
            return;
        }
        bal = loadOverlayFile(name.Head, owned);
        if (bal == nullptr) return;
    }
    const int seq = bal->IndexOfSequence(name.Tail);
    if (seq < 0 || args.Remove) return;

    SOANM* anim = startOverlayAnimation(*bal, fullName, seq);
    addOverlayRecord(anim->BalName, anim->SeqName, okAnimation);
    if (args.Mode == 'w') {
        AwaitedAnimation = anim;
        State = psAnimWait;
    }
    switchSkipOff();
}

TDIBUnit* TScnPlay::findPartImage(const std::string& set, const std::string& image) const {
    if (Box == nullptr) return nullptr;
    TMBF* pack = Box->FindMbf(set);
    return pack != nullptr ? pack->UnitByName(image) : nullptr;
}

// Needs Box when image is not null. OverlayPart has checked it, and findPartImage gives null
// without a box.
void TScnPlay::erasePartImage(TDIBUnit* image) {
    if (image == nullptr) return;
    Box->MaskedCopy(nullptr, BgSurface, image, image->X, image->Y);
    NeedRedraw = true;
}

void TScnPlay::OverlayPart(const std::uint8_t* rec) {
    if (Box == nullptr) return;
    const OverlayArgs args = overlayArgs(recordPayload(rec), &TScnPlay::payloadString);
    auto& table = PlayState.Overlays;
    const int count = std::clamp(PlayState.OverlayCount, 0, TScnPlayState::kOverlays);
    if (args.EmptyField) {
        if (count == 0 || table[static_cast<std::size_t>(count - 1)].OverlayKind != okPart) return;
        const TScnOverlayRec& last = table[static_cast<std::size_t>(count - 1)];
        PlayState.OverlayCount = count - 1;
        erasePartImage(findPartImage(FieldText(last.SetName), FieldText(last.ItemName)));
        return;
    }
    const Dotted name = splitAtFirstDot(args.Name);
    TDIBUnit* image = findPartImage(name.Head, name.Tail);
    if (image == nullptr) return;
    if (args.Remove) {
        erasePartImage(image);
        // Records hold the names as cut to their fields; compare in that form,
        // by their text up to the NUL (a file may hold other bytes behind it).
        TScnOverlayRec probe;
        SetFieldText(probe.SetName, name.Head);
        SetFieldText(probe.ItemName, name.Tail);
        const std::string set = FieldText(probe.SetName);
        const std::string item = FieldText(probe.ItemName);
        auto first = table.begin();
        auto last = first + count;
        auto hit = std::find_if(first, last, [&](const TScnOverlayRec& r) {
            return r.OverlayKind == okPart && FieldText(r.SetName) == set && FieldText(r.ItemName) == item;
        });
        if (hit == last) return;
        std::move(hit + 1, last, hit);
        *(last - 1) = TScnOverlayRec {};
        PlayState.OverlayCount = count - 1;
        return;
    }
    if (args.Mode == 0) {
        addOverlayRecord(name.Head, name.Tail, okPart);
        Box->Blt(nullptr, image, image->X, image->Y);
        NeedRedraw = true;
    } else if (args.Mode == 'H') {
        WipeImage = image;
        FxPos = 0;
        WipeMode = 'H';
        ReturnState = State;
        State = psWipe;
    }
}

void TScnPlay::StepAnimations() {
    if (Box == nullptr || Random == nullptr || State == psTransition || State == psScreenEffect) return;
    for (const auto& anim : Animations) {
        if (!Box->StepAnim(*anim, *Random))
            anim->FrameIndex = -1;
        else
            RedrawWindowBack();
    }
    for (const auto& b : Choices) {
        if (b->Kind != 2 || !b->Anim) continue;
        Box->StepAnim(*b->Anim, *Random);
        NeedRedraw = true;
    }
}

void TScnPlay::WaitAnimation() {
    if (AwaitedAnimation != nullptr) {
        if (AwaitedAnimation->FrameIndex != -1) return;
        // The last frame becomes part of the background.
        if (Box != nullptr) Box->Blt(BgSurface, nullptr, 0, 0);
        AwaitedAnimation = nullptr;
    }
    State = psClickWait;
    Advance();
}

void TScnPlay::ClearAnimations() {
    // AwaitedAnimation points into an element of the list, so it must be dropped with it, or
    // WaitAnimation would read freed memory.
    AwaitedAnimation = nullptr;
    Animations.clear();
}

void TScnPlay::RedrawWindowBack() { NeedRedraw = true; }

// Replays the table in order and adds no records, as they are already there. Entries whose set or
// image cannot be found are skipped but kept. Animations are appended to the list, so any still
// running would be doubled.
void TScnPlay::RestoreOverlays() {
    if (Box == nullptr) return;
    const int count = std::clamp(PlayState.OverlayCount, 0, TScnPlayState::kOverlays);
    for (int i = 0; i < count; ++i) {
        const TScnOverlayRec& r = PlayState.Overlays[static_cast<std::size_t>(i)];
        const std::string set = FieldText(r.SetName);
        const std::string item = FieldText(r.ItemName);
        switch (r.OverlayKind) {
        case okObject:
            if (TBal* bal = Box->FindBal(set)) Box->DrawGroupByName(nullptr, *bal, item, 0, 0);
            break;
        case okPart:
            if (TDIBUnit* image = findPartImage(set, item)) Box->Blt(nullptr, image, image->X, image->Y);
            break;
        case okAnimation: {
            TBalRef owned;
            TBal* bal = Box->FindBal(set);
            if (bal == nullptr) bal = loadOverlayFile(set, owned);
            if (bal == nullptr) break;
            const int seq = bal->IndexOfSequence(item);
            // The full name is joined again from its two fields so that OverlayAnimation can find
            // this animation by FullName later. It starts from frame 0, as the table keeps no
            // frame.
            if (seq >= 0) startOverlayAnimation(*bal, set + "." + item, seq);
            break;
        }
        default: break;
        }
    }
    NeedRedraw = true;
}
