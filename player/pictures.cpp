// Pictures and planes: the 'G' record, loading and removing plane pictures,
// pictures drawn straight for the shell, the background scroll, the column
// wipe of an overlay part and the image sets.
#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "platform/bytes.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "player/strings.h"

namespace {

constexpr int kRuleSlot = 8;
constexpr int kEffectPlane = 10;

// Plane number of a 'G' record to its slot; -1 for plane 9 and outside 0..10.
int slotOf(int plane) {
    if (plane >= 0 && plane <= kRuleSlot) return plane;
    if (plane == kEffectPlane) return kRuleSlot;
    return -1;
}

void missingPicture(const char* name) {
    plat::dialogs().showMessage(std::string(scn_text::kMissingPicture) + name);
}

// Stores name in a record field, cut at a character boundary to leave room for the NUL.
template <std::size_t N>
void storeName(std::array<char, N>& field, const char* name) {
    const std::string_view text = plat::prefixAtCharBoundary(name, N - 1);
    std::memcpy(field.data(), text.data(), text.size());
    field[text.size()] = '\0';
}

}  // namespace

std::span<const std::uint8_t> TScnPlay::recordBytes(const std::uint8_t* rec) const {
    if (rec == nullptr) return {};
    std::size_t length = rec[0];
    const std::uint8_t* base = ScriptBuffer.data();
    // A record inside the script is cut to the script's bytes as well.
    if (rec >= base && rec < base + ScriptBuffer.size()) {
        const auto at = static_cast<std::size_t>(rec - base);
        const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(std::max(ScriptSize, 0)), ScriptBuffer.size());
        length = at < end ? std::min(length, end - at) : 0;
    }
    return {rec, length};
}

void TScnPlay::CmdPicture(const std::uint8_t* rec) {
    plat::ByteReader in(recordBytes(rec));
    in.skip(2);
    const int plane = in.i16();
    const int x = in.i16();
    const int y = in.i16();
    // The name runs to its NUL or to the record's end.
    const auto rest = in.take(in.remaining());
    std::string name(reinterpret_cast<const char*>(rest.data()), rest.size());
    name = name.substr(0, name.find('\0'));
    if (!in.ok() || slotOf(plane) < 0) return;
    if (name.empty())
        RemovePlane(plane);
    else
        LoadPicture(name.c_str(), x, y, plane);
}

void TScnPlay::freePlane(int slot) {
    if (Box != nullptr) Box->FreeSurface(Planes[static_cast<std::size_t>(slot)]);
    Planes[static_cast<std::size_t>(slot)] = nullptr;
    PlayState.PlaneRecs[static_cast<std::size_t>(slot)].State = 0;
}

TDIBUnit* TScnPlay::LoadPicture(const char* name, int x, int y, int plane) {
    const int slot = slotOf(plane);
    if (name == nullptr || slot < 0 || Box == nullptr || ImageArchive == nullptr) return nullptr;
    TArcLoad& archive = *ImageArchive;
    if (!archive.OpenFile(name)) {
        missingPicture(name);
        return nullptr;
    }
    if (plane == 0 && archive.ArchiveMode) MarkCgSeen(name, archive.FileIndex);

    TDIBUnit* unit = nullptr;
    if (plane == kEffectPlane) {
        freePlane(kRuleSlot);
        unit = Box->LoadSurface(archive.Handle, "EFF");
    } else {
        if (plane == 0) {
            MenuA.reset();
            MenuB.reset();
            ClearLinkWords();
            ClearChoices();
            ClearAnimations();
            PlayState.OverlayCount = 0;
            PlayState.ChoiceCount = 0;
            for (int i = 1; i <= 7; ++i) freePlane(i);
        }
        freePlane(slot);
        unit = Box->LoadSurfaceSized(archive.Handle, archive.EntrySize, "PIC" + std::to_string(plane));
    }
    archive.Close();
    if (unit != nullptr) unit->SourceName = name;
    Planes[static_cast<std::size_t>(slot)] = unit;
    TScnPlaneRec& record = PlayState.PlaneRecs[static_cast<std::size_t>(slot)];
    record.State = 1;
    record.OffsetX = static_cast<std::int16_t>(x);
    record.OffsetY = static_cast<std::int16_t>(y);
    storeName(record.Name, name);
    if (plane == kEffectPlane) return unit;

    // The windows are drawn again after the next composition.
    for (TScnWindowRec& window : windowsInUse()) {
        window.PageFlags &= ~pageBit(TPageFlag::FrameDrawn);
        window.FaceName.fill('\0');
    }
    return unit;
}

void TScnPlay::RemovePlane(int plane) {
    const int slot = slotOf(plane);
    if (slot < 0 || Planes[static_cast<std::size_t>(slot)] == nullptr) return;
    freePlane(slot);
}

void TScnPlay::ClearPlanes() {
    for (int i = 0; i <= 7; ++i) freePlane(i);
}

void TScnPlay::ShowPicture(const char* name) {
    if (name == nullptr || Box == nullptr || ImageArchive == nullptr) return;
    TArcLoad& archive = *ImageArchive;
    if (!archive.OpenFile(name)) {
        missingPicture(name);
        return;
    }
    TDIBUnit* unit = Box->LoadSurfaceSized(archive.Handle, archive.EntrySize, "PIC");
    if (unit != nullptr) unit->SourceName = name;
    archive.Close();
    Box->Blt(nullptr, unit, 0, 0);
    Box->FreeSurface(unit);
    NeedRedraw = true;
}

void TScnPlay::ScrollPictureStep() {
    if (ScrollStepX == 0 && ScrollStepY == 0) {
        if (Box != nullptr) {
            Box->Blt(WorkSurface, nullptr, 0, 0);
            Box->Blt(BgSurface, nullptr, 0, 0);
        }
        fire(OnWindowVisible, WindowVisible);
        State = ReturnState;
        return;
    }
    TDIBUnit* background = Planes[0];
    if (background == nullptr) {
        State = ReturnState;
        return;
    }
    TScnPlaneRec& record = PlayState.PlaneRecs[0];
    // Each axis moves by its step until the next step would pass the target,
    // then lands on the target and stops.
    auto moveAxis = [](std::int16_t& offset, int target, int& step) {
        const int next = offset + step;
        if ((step < 0 && next < target) || (step > 0 && next > target)) {
            offset = static_cast<std::int16_t>(target);
            step = 0;
        } else {
            offset = static_cast<std::int16_t>(next);
        }
    };
    moveAxis(record.OffsetX, ScrollTargetX, ScrollStepX);
    moveAxis(record.OffsetY, ScrollTargetY, ScrollStepY);
    if (Box != nullptr) Box->Blt(nullptr, background, background->X + record.OffsetX, background->Y + record.OffsetY);
    NeedRedraw = true;
}

void TScnPlay::WipeInTick() {
    if (WipeImage == nullptr || WipeMode != 'H') {
        State = psRun;
        return;
    }
    WipeInStep();
}

void TScnPlay::WipeInStep() {
    TDIBUnit* image = WipeImage;
    if (image == nullptr || FxPos >= image->Width) {
        RestoreSavedState();
        return;
    }
    // Up to 15 strips: strip i starts 16 i pixels right of the front and has
    // grown to 16 - i pixels.
    for (int i = 0; i < 15; ++i) {
        const int left = FxPos + 16 * i;
        if (Box != nullptr) Box->BltRect(nullptr, image->X + left, image->Y, image, left, 0, 16 - i, image->Height);
        if (FxPos + 16 * (i + 1) >= image->Width) break;
    }
    NeedRedraw = true;
    FxPos += 16;
}

void TScnPlay::RestoreSavedState() { State = ReturnState; }

void TScnPlay::UnloadImageSets() {
    if (Box != nullptr) {
        for (const std::string& name : ImageSets)
            if (TMBF* pack = Box->FindMbf(name)) Box->FreeMbf(pack);
    }
    ImageSets.clear();
    // A part being wiped in belonged to one of the sets.
    WipeImage = nullptr;
}
