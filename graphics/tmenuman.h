// TMenuMan: a panel of image buttons and sliders built from one MBF0 image
// pack. The names of the pack's pictures say which item they belong to and in
// which state they show; nothing else describes a panel. The panel draws into
// the engine's back buffer, tracks the item under the pointer, turns presses
// into clicks, drags slider thumbs and reports through its closures; it never
// presents and never plays a sound itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

class TDIBBox;
class TDIBUnit;
class TMBF;

namespace plat {
class File;
}

// One button or slider.
struct tagMENUITEM {
    // Flags: which state images exist, and the slider kinds.
    static constexpr std::uint32_t kHasS = 0x01;
    static constexpr std::uint32_t kHasD = 0x02;
    static constexpr std::uint32_t kHasN = 0x04;
    static constexpr std::uint32_t kHasF = 0x08;
    static constexpr std::uint32_t kHasO = 0x10;
    static constexpr std::uint32_t kVertical = 0x20;
    static constexpr std::uint32_t kHorizontal = 0x40;

    bool IsSlider() const { return (Flags & (kVertical | kHorizontal)) != 0; }
    // A slider marked both ways behaves as vertical.
    bool IsVertical() const { return (Flags & kVertical) != 0; }

    bool Visible = true;
    bool Enabled = true;
    bool Focused = false;
    bool Selected = false;
    bool Checked = false;
    bool Toggle = false;
    bool Dirty = false;
    // State images, the pack's: selected or checked, disabled, normal,
    // focused, and the overlay drawn over the focused item.
    TDIBUnit* ImageS = nullptr;
    TDIBUnit* ImageD = nullptr;
    TDIBUnit* ImageN = nullptr;
    TDIBUnit* ImageF = nullptr;
    TDIBUnit* ImageO = nullptr;
    std::uint32_t Flags = 0;
    int Index = 0;
    int RangeMin = 0;
    int RangeMax = 0;
    int Position = 0;
    // Pixel coordinates along the slider's axis between which the thumb moves.
    int TrackMin = 0;
    int TrackMax = 0;
    int ThumbOffset = 0;  // the thumb's distance from TrackMin
    int DrawnX = 0;
    int DrawnY = 0;
    double PixelsPerStep = 0;
    std::string Name;
};

// A named extra image of the pack ("P" pictures).
struct tagPARTSITEM {
    TDIBUnit* Image = nullptr;
    std::string Name;
    int Index = 0;
};

class TMenuMan {
public:
    // Closures. The integer ones get an item index or a code (no sender);
    // OnDraw and OnDestroy get the panel. Each is called only when set, on a
    // copy, and a handler may destroy the panel that called it.
    using IndexEvent = std::function<void(int)>;
    using PanelEvent = std::function<void(TMenuMan&)>;

    // OnClick codes besides item indices, and OnSound kinds.
    static constexpr int kClickCancel = 99;
    static constexpr int kClickNoItems = 100;
    enum Sound : int { SoundClick = 0, SoundFocus = 1, SoundUnFocus = 2, SoundCancel = 3 };

    explicit TMenuMan(TDIBBox* box);
    ~TMenuMan();
    TMenuMan(const TMenuMan&) = delete;
    TMenuMan& operator=(const TMenuMan&) = delete;

    // Builds the panel from the pack at the handle's position; the pack is
    // held whole and closes the handle. Closures and settings are kept.
    void Load(const std::string& fileName, plat::File& handle);
    // Drops the pack, its items and parts.
    void Clear();

    void Draw();
    // Recomputes the focus at the point; true when it changed.
    bool HitTest(int X, int Y);
    // True when the panel handled the press.
    bool MouseDown(plat::MouseButton button, int X, int Y);
    // True when a dragged slider moved or the focus changed.
    bool MouseMove(int X, int Y);
    // Ends a drag; always false.
    bool MouseUp(plat::MouseButton button, int X, int Y);
    void DrawBackground();
    void DrawPart(std::string_view name);
    void DrawPartOnBackground(std::string_view name);

    void SetVisible(bool value) { Visible = value; }
    void SetActive(bool value) { Active = value; }
    // Owners ask before routing input to a panel, and save images record it.
    bool IsVisible() const { return Visible; }
    void SetLocked(bool value);
    TDIBUnit* GetBackground() const { return Background; }
    void SetBackground(TDIBUnit* unit) { Background = unit; }
    int ItemCount() const { return static_cast<int>(Items.size()); }

    // Per-item operations: setters ignore an index outside 0..ItemCount-1,
    // getters then give 0, false, null or "".
    void SetEnabled(int index, bool value);
    bool IsEnabled(int index) const;
    void SetChecked(int index, bool value);
    bool IsChecked(int index) const;
    void SetToggle(int index, bool value);
    void SetSelected(int index, bool value);
    void SetRangeMin(int index, int value);
    void SetRangeMax(int index, int value);
    void SetPosition(int index, int value);
    int GetRangeMax(int index) const;
    int GetPosition(int index) const;
    bool IsDirty(int index) const;
    std::string GetItemName(int index) const;
    TDIBUnit* GetNormalImage(int index) const;
    TDIBUnit* GetFocusImage(int index) const;

    int IndexOfItem(std::string_view name) const;
    TDIBUnit* GetPackImage(int i) const;
    TDIBUnit* GetPartImage(int i) const;

    // Read access for owners that inspect items and parts.
    const tagMENUITEM* Item(int index) const { return item(index); }
    int PartCount() const { return static_cast<int>(Parts.size()); }

    bool Locked = false;
    bool CancelByRightButton = false;
    bool ShowFocus = true;
    IndexEvent OnClick;
    IndexEvent OnFocus;
    IndexEvent OnUnFocus;
    IndexEvent OnScroll;
    PanelEvent OnDraw;
    PanelEvent OnDestroy;
    IndexEvent OnSound;
    bool Loaded = false;
    // When set, pictures with alpha are composited over it instead of over
    // whatever the back buffer holds.
    TDIBUnit* BackSurface = nullptr;
    std::string MbfName;
    int FocusIndex = -1;  // -1 none; 99 while a cancel is reported
    int LastHitX = 0;
    int LastHitY = 0;
    // What the owner acts on after OnClick: the item's name, "CANCEL" or "all".
    std::string FocusName;
    // An image the owner keeps with the panel; the panel only deletes it.
    std::unique_ptr<TDIBUnit> UnderImage;

private:
    tagMENUITEM* item(int index) const;
    tagMENUITEM& findOrAddItem(const std::string& name);
    void classifyImage(TDIBUnit* image, std::string name);
    // Draws a picture of the panel at (x, y): composited over the back
    // surface when one is set and the picture has alpha, else blitted.
    void drawOver(TDIBUnit* image, int x, int y, bool overBackSurface);
    void drawItem(tagMENUITEM& it, int index);
    // Draw; false when OnDraw destroyed the panel.
    [[nodiscard]] bool drawPanel();
    // The first shown, enabled item whose test picture holds the point; -1 when none.
    int itemAt(int X, int Y) const;
    const tagPARTSITEM* findPart(std::string_view name) const;
    // Track and thumb arithmetic; false when OnScroll destroyed the panel.
    [[nodiscard]] bool calcTrack(tagMENUITEM& it);
    [[nodiscard]] bool calcThumb(tagMENUITEM& it);
    [[nodiscard]] bool dragTo(int X, int Y, bool& moved);

    // Calls a copy of the closure when it is set. False when the call
    // destroyed the panel: the caller then returns at once, touching nothing.
    [[nodiscard]] bool fire(const IndexEvent& event, int value);
    [[nodiscard]] bool fire(const PanelEvent& event);

    std::unique_ptr<TMBF> Mbf;
    TDIBBox* Box = nullptr;
    std::vector<std::unique_ptr<tagMENUITEM>> Items;
    std::vector<tagPARTSITEM> Parts;
    TDIBUnit* Background = nullptr;
    tagMENUITEM* DragItem = nullptr;
    int GrabX = 0;
    int GrabY = 0;
    bool Visible = false;
    bool Active = false;
    // Lives exactly as long as the panel; a closure caller keeps a weak copy
    // to learn whether the handler destroyed the panel.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
