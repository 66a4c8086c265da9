/*
 * Keeps the text layouts of a TDIBBox, gives them glyph caches and sets the cursor that drawing
 * starts from. BeginText puts the cursor on a line, SelectLayoutFont shifts it and turns it into a
 * pixel address on a target, and NewLine steps down one line pitch. Bounds and the measured cell
 * size come from calcBounds and go stale when a layout's font, position or grid changes, until
 * CalcLayoutRect runs again.
 */
#include "graphics/txtlayout.h"

#include <algorithm>

#include "graphics/dibbox.h"
#include "platform/text.h"

int CountDoubleByte(const char* text) {
    if (text == nullptr) return 0;
    int count = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (!plat::isLeadByte(*p)) continue;
        ++count;
        if (p[1] == 0) break;
        // The trail byte is skipped too, since its value can fall in the lead-byte range and would
        // otherwise count as another character.
        ++p;
    }
    return count;
}

bool SameFont(const plat::TFont& a, const plat::TFont& b) { return a.Name == b.Name && a.Height == b.Height; }

namespace {

void calcBounds(tagTXTLAYOUT& layout, int screenWidth, int screenHeight) {
    const plat::TextMetrics tm = layout.Font.Metrics();
    layout.Descent = tm.Descent;
    layout.CharWidth = tm.MaxCharWidth;
    layout.CharHeight = tm.Height;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // With height -24, no spacing, X 10 and 20 columns, an unframed layout ends at 10 + 20 * 24 =
    // 490, cut to the screen width. A framed one measures from its already limited left edge.
    if (layout.Frame) {
        left = std::min(screenWidth, layout.X + layout.FrameX);
        top = std::min(screenHeight, layout.Y + layout.FrameY);
        right = left + layout.Columns * layout.CharPitch() + layout.CharSpacing;
        bottom = top + layout.Rows * layout.LinePitch() + layout.LineSpacing + layout.Descent + 4;
    } else {
        left = std::min(screenWidth, layout.X);
        top = std::min(screenHeight, layout.Y);
        right = layout.X + layout.Columns * layout.CharPitch();
        bottom = layout.Y + layout.Rows * layout.LinePitch() + layout.Descent + 4;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::clamp(right, 0, screenWidth);
    bottom = std::clamp(bottom, 0, screenHeight);
    if (layout.RubyFont) top -= 12;
    layout.Bounds = {left, top, right, bottom};
}

void borrow(tagTXTLAYOUT& layout, const std::shared_ptr<TFontCash>& cache) {
    layout.Cache = cache;
    layout.OwnsCache = false;
}

}  // namespace

tagTXTLAYOUT* TDIBBox::AddTextLayout() {
    auto layout = std::make_unique<tagTXTLAYOUT>();
    layout->ListIndex = static_cast<std::int16_t>(Layouts.size());
    // The fields still hold their defaults here, so the caller has to fill them in and then call
    // CalcLayoutRect.
    calcBounds(*layout, ScreenWidth, ScreenHeight);
    Layouts.push_back(std::move(layout));
    return Layouts.back().get();
}

void TDIBBox::CalcLayoutRect(tagTXTLAYOUT* layout) {
    if (layout) calcBounds(*layout, ScreenWidth, ScreenHeight);
}

int TDIBBox::LayoutCount() const { return static_cast<int>(Layouts.size()); }

tagTXTLAYOUT* TDIBBox::LayoutAt(int index) const {
    if (index < 0 || index >= LayoutCount()) return nullptr;
    return Layouts[static_cast<std::size_t>(index)].get();
}

tagTXTLAYOUT* TDIBBox::FindLayout(std::string_view name) const {
    for (const auto& layout : Layouts)
        if (layout->Name == name) return layout.get();
    return nullptr;
}

void TDIBBox::SelectLayout(tagTXTLAYOUT* layout) {
    CurrentLayout = layout;
    CurrentLayoutIndex = -1;
    for (std::size_t i = 0; i < Layouts.size(); ++i)
        if (Layouts[i].get() == layout) CurrentLayoutIndex = static_cast<int>(i);
}

void TDIBBox::FreeLayouts() { Layouts.clear(); }

// Tries the shared cache, then the first other layout that has a cache and an equal font, and
// makes a new cache only when both fail. capacity counts only for a new cache; a borrowed one
// keeps its own.
void TDIBBox::AssignGlyphCache(tagTXTLAYOUT* layout, int capacity) {
    if (!layout) return;
    if (SharedGlyphCache && SameFont(layout->Font, SharedGlyphCache->Font)) {
        borrow(*layout, SharedGlyphCache);
        return;
    }
    for (const auto& other : Layouts) {
        if (other.get() == layout || !other->Cache) continue;
        if (SameFont(layout->Font, other->Font)) {
            borrow(*layout, other->Cache);
            return;
        }
    }
    auto cache = std::make_shared<TFontCash>();
    cache->SetFont(layout->Font);
    cache->SetCapacity(capacity);
    layout->Cache = std::move(cache);
    layout->OwnsCache = true;
}

void TDIBBox::CreateSharedGlyphCache(int capacity) {
    auto shared = std::make_shared<TFontCash>();
    shared->SetFont(*MainFont);
    shared->SetCapacity(capacity);
    // Layouts that already have another cache for the main font let it go and move to the shared
    // one; later layouts get it through AssignGlyphCache.
    for (const auto& layout : Layouts)
        if (SameFont(layout->Font, *MainFont)) borrow(*layout, shared);
    SharedGlyphCache = std::move(shared);
}

void TDIBBox::SetLayoutFont(tagTXTLAYOUT* layout, std::string_view faceName) {
    if (!layout) return;
    layout->Font.Name = std::string(faceName);
    if (layout->Cache) layout->Cache->SetFont(layout->Font);
}

void TDIBBox::ClearGlyphCache() {
    if (SharedGlyphCache) SharedGlyphCache->ClearSlots();
}

int TDIBBox::BeginText(tagTXTLAYOUT* l, int line, const char* text) {
    if (!l) return 0;
    tagTXTLAYOUT& layout = *l;
    int x0 = layout.X;
    int y0 = layout.Y;
    if (layout.Frame) {
        x0 += layout.FrameX;
        y0 += layout.FrameY;
    }
    layout.LineStartX = x0;
    line = std::max(0, std::min(line, layout.Rows - 1));
    layout.Line = line;
    layout.LineY = layout.CursorY = y0 + line * layout.LinePitch();
    layout.Column = 0;
    layout.DBCount = CountDoubleByte(text);
    layout.Text = text;
    layout.ColorIndex = 15;
    const int p = layout.CharPitch();
    const int n = layout.DBCount;
    // With 20 columns, pitch 24 and 6 double-byte characters, mode 1 starts (20 - 3) * 24 = 408
    // right of x0 and mode 2 (480 - 144) / 2 = 168. Single-byte characters are not in n.
    switch (layout.Align) {
    case 1: layout.CursorX = x0 + (layout.Columns - n / 2) * p; break;
    case 2: layout.CursorX = x0 + (layout.Columns * p - n * p) / 2; break;
    default: layout.CursorX = x0; break;
    }
    return layout.CursorX;
}

void TDIBBox::NewLine(tagTXTLAYOUT* layout) {
    if (!layout) return;
    ++layout->Line;
    layout->Column = 0;
    layout->CursorX = layout->LineStartX;
    layout->CursorY += layout->LinePitch();
}

// Steps by the measured CharWidth, not by CharPitch, so a cell can differ from the column
// BeginText works with. layout must not be null.
int TDIBBox::CellX(tagTXTLAYOUT* layout, int n) const {
    return layout->X + (layout->Frame ? layout->FrameX : 0) + n * (layout->CharWidth + layout->CharSpacing);
}

int TDIBBox::CellY(tagTXTLAYOUT* layout, int n) const {
    return layout->Y + (layout->Frame ? layout->FrameY : 0) + n * (layout->CharHeight + layout->LineSpacing);
}

bool TDIBBox::SelectLayoutFont(TDIBUnit* target, tagTXTLAYOUT* layout, int dx, int dy) {
    if (!BackBuffer || !layout) return false;
    target = orBack(target);
    // The shift stays even when the new position has no pixel address and the call returns false.
    layout->CursorX += dx;
    layout->CursorY += dy;
    std::uint8_t* address = PixelAddress(target, layout->CursorX, layout->CursorY);
    if (address == nullptr) return false;
    layout->CursorAddr = address;
    layout->Target = target;
    layout->Font.Handle();  // realised now, not at the first character
    layout->SavedFont = true;
    return true;
}

void TDIBBox::RestoreLayoutFont(tagTXTLAYOUT* layout) {
    if (layout) layout->SavedFont = false;
}
