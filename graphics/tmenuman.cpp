#include "graphics/tmenuman.h"

#include <algorithm>
#include <cmath>

#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tmbf.h"
#include "platform/files.h"

namespace {

// Picture names longer than this are cut before they are classified.
constexpr std::size_t kMaxImageName = 128;

// The state letters of item pictures and their Flags bits.
std::uint32_t stateBit(char letter) {
    switch (letter) {
    case 'S': return tagMENUITEM::kHasS;
    case 'D': return tagMENUITEM::kHasD;
    case 'N': return tagMENUITEM::kHasN;
    case 'F': return tagMENUITEM::kHasF;
    case 'O': return tagMENUITEM::kHasO;
    default: return 0;
    }
}

TDIBUnit*& stateSlot(tagMENUITEM& it, char letter) {
    switch (letter) {
    case 'S': return it.ImageS;
    case 'D': return it.ImageD;
    case 'N': return it.ImageN;
    case 'F': return it.ImageF;
    default: return it.ImageO;
    }
}

bool hasAlpha(const TDIBUnit* image) { return image != nullptr && image->BytesPerPixel == 4; }

// The item's picture for its current state, or null.
TDIBUnit* chooseImage(const tagMENUITEM& it, bool showFocus) {
    if (!it.Enabled) return it.ImageD;
    if (showFocus && it.Focused) {
        TDIBUnit* image = it.Checked ? it.ImageS : it.ImageF;
        return image != nullptr ? image : it.ImageN;
    }
    if (it.Selected) return it.ImageS;
    return it.Checked ? it.ImageS : it.ImageN;
}

int axisCoordinate(const tagMENUITEM& it, const TDIBUnit& image) { return it.IsVertical() ? image.Y : image.X; }

}  // namespace

TMenuMan::TMenuMan(TDIBBox* box) : Box(box) {}

TMenuMan::~TMenuMan() {
    if (OnDestroy) {
        PanelEvent call = OnDestroy;
        call(*this);
    }
    // Items and parts point into the pack; they go first.
    DragItem = nullptr;
    Items.clear();
    Parts.clear();
}

bool TMenuMan::fire(const IndexEvent& event, int value) {
    if (!event) return true;
    IndexEvent call = event;
    std::weak_ptr<const bool> alive = alive_;
    call(value);
    return !alive.expired();
}

bool TMenuMan::fire(const PanelEvent& event) {
    if (!event) return true;
    PanelEvent call = event;
    std::weak_ptr<const bool> alive = alive_;
    call(*this);
    return !alive.expired();
}

void TMenuMan::Clear() {
    DragItem = nullptr;
    FocusIndex = -1;
    Items.clear();
    Parts.clear();
    // The pack's pictures go with it: a Background that was one of them is
    // dropped too, so nothing points into the freed pack.
    if (Mbf) {
        bool fromPack = Background == Mbf->Base.get();
        for (const tagUNITCASH& entry : Mbf->Units) fromPack = fromPack || Background == entry.Image.get();
        if (fromPack) Background = nullptr;
    }
    Mbf.reset();
}

void TMenuMan::Load(const std::string& fileName, plat::File& handle) {
    Clear();
    Mbf = std::make_unique<TMBF>();
    Mbf->Load(fileName, handle, TMBF::Loading::NeverLazy);
    Background = Mbf->Base.get();
    MbfName = fileName;
    Loaded = true;
    for (int i = 0; i < Mbf->Count(); ++i) classifyImage(Mbf->Unit(i), Mbf->Units[i].Name);
    for (const auto& it : Items) {
        if (it->ImageF == nullptr) {
            it->ImageF = it->ImageS;
        } else if (it->ImageS == nullptr) {
            it->ImageS = it->ImageF;
        }
    }
    FocusIndex = -1;
    DragItem = nullptr;
    Visible = Active = true;
    Locked = false;
}

tagMENUITEM& TMenuMan::findOrAddItem(const std::string& name) {
    for (const auto& it : Items) {
        if (it->Name == name) return *it;
    }
    auto created = std::make_unique<tagMENUITEM>();
    created->Name = name;
    created->Index = ItemCount();
    Items.push_back(std::move(created));
    return *Items.back();
}

// N_EXEC, F_EXEC, S_EXEC: looks of the button "EXEC"; NV_Bar: the normal look
// of the vertical slider "Bar"; P_Frame: the part "Frame". The second
// character of buttons and parts is skipped whatever it is.
void TMenuMan::classifyImage(TDIBUnit* image, std::string name) {
    if (name.size() > kMaxImageName) name.resize(kMaxImageName);
    if (name.size() < 3) return;
    const char letter = name[0];
    if (letter == 'P') {
        Parts.push_back(tagPARTSITEM {image, name.substr(2), static_cast<int>(Parts.size())});
        return;
    }
    const std::uint32_t bit = stateBit(letter);
    if (bit == 0) return;
    std::uint32_t kind = 0;
    if (name[1] == 'V') kind = tagMENUITEM::kVertical;
    if (name[1] == 'H') kind = tagMENUITEM::kHorizontal;
    tagMENUITEM& it = findOrAddItem(name.substr(kind != 0 ? 3 : 2));
    stateSlot(it, letter) = image;
    it.Flags |= bit | kind;
}

tagMENUITEM* TMenuMan::item(int index) const {
    if (index < 0 || index >= ItemCount()) return nullptr;
    return Items[static_cast<std::size_t>(index)].get();
}

void TMenuMan::drawOver(TDIBUnit* image, int x, int y, bool overBackSurface) {
    // A picture without alpha cannot be composited; it is blitted instead of
    // being dropped.
    if (overBackSurface && BackSurface != nullptr && hasAlpha(image)) {
        Box->AlphaBltOver(nullptr, BackSurface, image, x, y);
    } else {
        Box->Blt(nullptr, image, x, y);
    }
}

void TMenuMan::drawItem(tagMENUITEM& it, int index) {
    it.Focused = index == FocusIndex;
    if (TDIBUnit* image = chooseImage(it, ShowFocus)) {
        int x = image->X;
        int y = image->Y;
        if (it.IsSlider()) {
            (it.IsVertical() ? y : x) = it.TrackMin + it.ThumbOffset;
            // Erase the thumb where it was drawn last.
            if (Background != nullptr && it.DrawnX >= 0)
                Box->MaskedCopy(nullptr, Background, image, it.DrawnX, it.DrawnY);
        }
        drawOver(image, x, y, Background == nullptr);
        it.DrawnX = x;
        it.DrawnY = y;
        it.Dirty = false;
    }
    if (it.Focused && it.ImageO != nullptr) {
        drawOver(it.ImageO, it.ImageO->X, it.ImageO->Y, true);
        it.Dirty = false;
    }
}

void TMenuMan::Draw() { (void)drawPanel(); }

bool TMenuMan::drawPanel() {
    if (!Visible || !Active || Box == nullptr) return true;
    if (Background != nullptr && Loaded) drawOver(Background, Background->X, Background->Y, true);
    for (int i = 0; i < ItemCount(); ++i) {
        tagMENUITEM& it = *Items[static_cast<std::size_t>(i)];
        if (it.Visible) drawItem(it, i);
    }
    return fire(OnDraw);
}

int TMenuMan::itemAt(int X, int Y) const {
    for (int i = 0; i < ItemCount(); ++i) {
        const tagMENUITEM& it = *Items[static_cast<std::size_t>(i)];
        if (!it.Visible || !it.Enabled) continue;
        const TDIBUnit* test = it.ImageN != nullptr ? it.ImageN : it.ImageF;
        if (test == nullptr) continue;
        int left = test->X;
        int top = test->Y;
        // A slider is hit where its thumb is now.
        if (it.IsSlider()) (it.IsVertical() ? top : left) = it.TrackMin + it.ThumbOffset;
        if (left <= X && X < left + test->Width && top <= Y && Y < top + test->Height) return i;
    }
    return -1;
}

bool TMenuMan::HitTest(int X, int Y) {
    if (!Visible || !Active || Locked || !Mbf || Mbf->Count() == 0) return false;
    LastHitX = X;
    LastHitY = Y;
    FocusName.clear();
    const int found = itemAt(X, Y);
    if (found == FocusIndex) return false;
    FocusIndex = found;
    if (ShowFocus && !drawPanel()) return true;
    // A handler that destroys the panel ends the report there.
    if (found < 0) {
        if (fire(OnSound, SoundUnFocus)) (void)fire(OnUnFocus, -1);
        return true;
    }
    // OnDraw may have rebuilt the panel.
    const tagMENUITEM* it = item(found);
    if (it == nullptr) return true;
    FocusName = it->Name;
    if (!it->Checked && fire(OnSound, SoundFocus)) (void)fire(OnFocus, found);
    return true;
}

bool TMenuMan::MouseDown(plat::MouseButton button, int X, int Y) {
    if (!Visible || !Active || Locked) return false;
    DragItem = nullptr;
    if (button == plat::MouseButton::Right && CancelByRightButton) {
        FocusName = "CANCEL";
        FocusIndex = kClickCancel;
        if (!fire(OnSound, SoundCancel)) return true;
        FocusIndex = -1;
        (void)fire(OnClick, kClickCancel);
        return true;
    }
    if (button != plat::MouseButton::Left) return false;
    if (Items.empty()) {
        FocusName = "all";
        FocusIndex = -1;
        (void)fire(OnClick, kClickNoItems);
        return true;
    }
    // The press acts on the item the last hit test focused, as long as it is
    // still shown and enabled.
    const int index = FocusIndex;
    tagMENUITEM* it = item(index);
    if (it == nullptr || !it->Visible || !it->Enabled) return false;
    if (it->IsSlider()) {
        DragItem = it;
        GrabX = X - it->DrawnX;
        GrabY = Y - it->DrawnY;
        return true;
    }
    if (!OnClick) return true;
    FocusName = it->Name;
    if (it->Toggle) it->Checked = !it->Checked;
    if (fire(OnSound, SoundClick)) (void)fire(OnClick, index);
    return true;
}

// Moves the dragged thumb to the pointer; false when OnScroll destroyed the
// panel. A vertical thumb's top edge follows the pointer, a horizontal one
// keeps the grab offset and rounds to the nearest step.
bool TMenuMan::dragTo(int X, int Y, bool& moved) {
    tagMENUITEM& it = *DragItem;
    const bool vertical = it.IsVertical();
    const int along = vertical ? Y : X - GrabX;
    const int pixel = std::max(it.TrackMin, std::min(along, it.TrackMax));
    if (it.PixelsPerStep == 0) return true;
    const double steps = (pixel - it.TrackMin) / it.PixelsPerStep + (vertical ? 0.0 : 0.5);
    // Positions count from RangeMin and stay inside the range.
    const double position = std::clamp(std::trunc(steps), 0.0, static_cast<double>(it.RangeMax) - it.RangeMin);
    it.Position = it.RangeMin + static_cast<int>(position);
    it.Dirty = true;
    moved = true;
    return calcThumb(it);
}

bool TMenuMan::MouseMove(int X, int Y) {
    bool moved = false;
    if (DragItem != nullptr && !dragTo(X, Y, moved)) return true;
    std::weak_ptr<const bool> alive = alive_;
    const bool focusChanged = HitTest(X, Y);
    if (alive.expired()) return true;
    // When the pointer leaves or enters the thumb, the hit test redraws the
    // panel, which clears Dirty; the moved slider stays dirty all the same,
    // so that the owner redraws what follows its position.
    if (moved && DragItem != nullptr) DragItem->Dirty = true;
    return moved || focusChanged;
}

bool TMenuMan::MouseUp(plat::MouseButton, int, int) {
    DragItem = nullptr;
    return false;
}

void TMenuMan::DrawBackground() {
    if (Background != nullptr && Box != nullptr) Box->Blt(nullptr, Background, Background->X, Background->Y);
}

const tagPARTSITEM* TMenuMan::findPart(std::string_view name) const {
    for (const tagPARTSITEM& part : Parts) {
        if (part.Name == name) return &part;
    }
    return nullptr;
}

void TMenuMan::DrawPart(std::string_view name) {
    const tagPARTSITEM* part = findPart(name);
    if (part == nullptr || part->Image == nullptr || Box == nullptr) return;
    Box->Blt(nullptr, part->Image, part->Image->X, part->Image->Y);
}

void TMenuMan::DrawPartOnBackground(std::string_view name) {
    const tagPARTSITEM* part = findPart(name);
    if (part == nullptr || part->Image == nullptr || Background == nullptr || Box == nullptr) return;
    Box->Blt(Background, part->Image, part->Image->X, part->Image->Y);
}

void TMenuMan::SetLocked(bool value) {
    Locked = value;
    FocusIndex = -1;
}

void TMenuMan::SetEnabled(int index, bool value) {
    tagMENUITEM* it = item(index);
    if (it == nullptr || it->Enabled == value) return;
    it->Enabled = value;
    it->Dirty = true;
}

bool TMenuMan::IsEnabled(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr && it->Enabled;
}

void TMenuMan::SetChecked(int index, bool value) {
    tagMENUITEM* it = item(index);
    if (it == nullptr || it->Checked == value) return;
    it->Checked = value;
    it->Dirty = true;
}

bool TMenuMan::IsChecked(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr && it->Checked;
}

void TMenuMan::SetToggle(int index, bool value) {
    tagMENUITEM* it = item(index);
    if (it == nullptr) return;
    it->Toggle = value;
    it->Checked = false;
}

void TMenuMan::SetSelected(int index, bool value) {
    tagMENUITEM* chosen = item(index);
    if (chosen == nullptr) return;
    for (const auto& it : Items) it->Focused = it->Selected = false;
    chosen->Selected = value;
}

void TMenuMan::SetRangeMin(int index, int value) {
    tagMENUITEM* it = item(index);
    if (it == nullptr) return;
    value = std::min(value, it->RangeMax);
    if (value != it->RangeMin) {
        it->RangeMin = value;
        it->Dirty = true;
    }
    (void)calcTrack(*it);
}

void TMenuMan::SetRangeMax(int index, int value) {
    tagMENUITEM* it = item(index);
    if (it == nullptr) return;
    value = std::max(value, it->RangeMin);
    if (value != it->RangeMax) {
        it->RangeMax = value;
        it->Dirty = true;
    }
    (void)calcTrack(*it);
}

void TMenuMan::SetPosition(int index, int value) {
    tagMENUITEM* it = item(index);
    if (it == nullptr) return;
    value = value < it->RangeMin ? it->RangeMin : std::min(value, it->RangeMax);
    if (value == it->Position) return;
    it->Position = value;
    it->Dirty = true;
    (void)calcThumb(*it);
}

int TMenuMan::GetRangeMax(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr ? it->RangeMax : 0;
}

int TMenuMan::GetPosition(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr ? it->Position : 0;
}

bool TMenuMan::IsDirty(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr && it->Dirty;
}

std::string TMenuMan::GetItemName(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr ? it->Name : std::string();
}

TDIBUnit* TMenuMan::GetNormalImage(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr ? it->ImageN : nullptr;
}

TDIBUnit* TMenuMan::GetFocusImage(int index) const {
    const tagMENUITEM* it = item(index);
    return it != nullptr ? it->ImageF : nullptr;
}

int TMenuMan::IndexOfItem(std::string_view name) const {
    for (int i = 0; i < ItemCount(); ++i) {
        if (Items[static_cast<std::size_t>(i)]->Name == name) return i;
    }
    return -1;
}

TDIBUnit* TMenuMan::GetPackImage(int i) const { return Mbf ? Mbf->Unit(i) : nullptr; }

TDIBUnit* TMenuMan::GetPartImage(int i) const {
    if (i < 0 || i >= PartCount()) return nullptr;
    return Parts[static_cast<std::size_t>(i)].Image;
}

// The track runs between the smallest and the largest axis coordinate of the
// slider's selected, normal and focused pictures.
bool TMenuMan::calcTrack(tagMENUITEM& it) {
    it.TrackMin = 2000;
    it.TrackMax = -2000;
    for (const TDIBUnit* image : {it.ImageS, it.ImageN, it.ImageF}) {
        if (image == nullptr) continue;
        it.TrackMin = std::min(it.TrackMin, axisCoordinate(it, *image));
        it.TrackMax = std::max(it.TrackMax, axisCoordinate(it, *image));
    }
    return calcThumb(it);
}

bool TMenuMan::calcThumb(tagMENUITEM& it) {
    const int span = it.TrackMax - it.TrackMin;
    const int range = it.RangeMax - it.RangeMin;
    if (span == 0 || range == 0) {
        // No steps to move between: the thumb stays and cannot be dragged.
        it.PixelsPerStep = 0;
        return true;
    }
    it.PixelsPerStep = static_cast<double>(span) / range;
    // The offset counts from RangeMin, so the thumb stays on its track.
    const int steps = std::clamp(it.Position, it.RangeMin, it.RangeMax) - it.RangeMin;
    const int offset = static_cast<int>(std::trunc(steps * it.PixelsPerStep + 0.5));
    if (offset == it.ThumbOffset) return true;
    it.ThumbOffset = offset;
    it.Dirty = true;
    return fire(OnScroll, it.Index);
}
