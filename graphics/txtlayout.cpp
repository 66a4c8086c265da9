#include "graphics/txtlayout.h"

#include <algorithm>

#include "graphics/textpixel.h"
#include "platform/text.h"

int CountDoubleByte(const char* text) {
    if (text == nullptr) return 0;
    int count = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (!plat::isLeadByte(*p)) continue;
        ++count;
        if (p[1] == 0) break;
        ++p;
    }
    return count;
}

namespace textlayout {

bool SameFont(const plat::TFont& a, const plat::TFont& b) { return a.Name == b.Name && a.Height == b.Height; }

void CalcLayoutRect(tagTXTLAYOUT& layout, int screenWidth, int screenHeight) {
    const plat::TextMetrics tm = layout.Font.Metrics();
    layout.Descent = tm.Descent;
    layout.CharWidth = tm.MaxCharWidth;
    layout.CharHeight = tm.Height;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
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

tagTXTLAYOUT* AddTextLayout(TTextLayoutList& layouts, int screenWidth, int screenHeight) {
    auto layout = std::make_unique<tagTXTLAYOUT>();
    layout->ListIndex = static_cast<std::int16_t>(layouts.size());
    CalcLayoutRect(*layout, screenWidth, screenHeight);
    layouts.push_back(std::move(layout));
    return layouts.back().get();
}

tagTXTLAYOUT* LayoutAt(const TTextLayoutList& layouts, int index) {
    if (index < 0 || index >= static_cast<int>(layouts.size())) return nullptr;
    return layouts[static_cast<std::size_t>(index)].get();
}

tagTXTLAYOUT* FindLayout(const TTextLayoutList& layouts, std::string_view name) {
    for (const auto& layout : layouts)
        if (layout->Name == name) return layout.get();
    return nullptr;
}

int IndexOf(const TTextLayoutList& layouts, const tagTXTLAYOUT* layout) {
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].get() == layout) return static_cast<int>(i);
    return -1;
}

namespace {

void borrow(tagTXTLAYOUT& layout, const std::shared_ptr<TFontCash>& cache) {
    layout.Cache = cache;
    layout.OwnsCache = false;
}

}  // namespace

void AssignGlyphCache(const TTextLayoutList& layouts, const std::shared_ptr<TFontCash>& shared,
                      tagTXTLAYOUT& layout, int capacity) {
    if (shared && SameFont(layout.Font, shared->Font)) {
        borrow(layout, shared);
        return;
    }
    for (const auto& other : layouts) {
        if (other.get() == &layout || !other->Cache) continue;
        if (SameFont(layout.Font, other->Font)) {
            borrow(layout, other->Cache);
            return;
        }
    }
    auto cache = std::make_shared<TFontCash>();
    cache->SetFont(layout.Font);
    cache->SetCapacity(capacity);
    layout.Cache = std::move(cache);
    layout.OwnsCache = true;
}

std::shared_ptr<TFontCash> CreateSharedGlyphCache(const TTextLayoutList& layouts, const plat::TFont& mainFont,
                                                  int capacity) {
    auto shared = std::make_shared<TFontCash>();
    shared->SetFont(mainFont);
    shared->SetCapacity(capacity);
    for (const auto& layout : layouts)
        if (SameFont(layout->Font, mainFont)) borrow(*layout, shared);
    return shared;
}

void SetLayoutFont(tagTXTLAYOUT& layout, std::string_view faceName) {
    layout.Font.Name = std::string(faceName);
    if (layout.Cache) layout.Cache->SetFont(layout.Font);
}

int BeginText(tagTXTLAYOUT& layout, int line, const char* text) {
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
    switch (layout.Align) {
    case 1: layout.CursorX = x0 + (layout.Columns - n / 2) * p; break;
    case 2: layout.CursorX = x0 + (layout.Columns * p - n * p) / 2; break;
    default: layout.CursorX = x0; break;
    }
    return layout.CursorX;
}

void NewLine(tagTXTLAYOUT& layout) {
    ++layout.Line;
    layout.Column = 0;
    layout.CursorX = layout.LineStartX;
    layout.CursorY += layout.LinePitch();
}

int CellX(const tagTXTLAYOUT& layout, int n) {
    return layout.X + (layout.Frame ? layout.FrameX : 0) + n * (layout.CharWidth + layout.CharSpacing);
}

int CellY(const tagTXTLAYOUT& layout, int n) {
    return layout.Y + (layout.Frame ? layout.FrameY : 0) + n * (layout.CharHeight + layout.LineSpacing);
}

bool SelectLayoutFont(TDIBUnit& target, tagTXTLAYOUT& layout, int dx, int dy) {
    layout.CursorX += dx;
    layout.CursorY += dy;
    std::uint8_t* address = TextPixelAddress(target, layout.CursorX, layout.CursorY);
    if (address == nullptr) return false;
    layout.CursorAddr = address;
    layout.Target = &target;
    layout.Font.Handle();  // realised now, not at the first character
    layout.SavedFont = true;
    return true;
}

void RestoreLayoutFont(tagTXTLAYOUT& layout) { layout.SavedFont = false; }

}  // namespace textlayout
