/*
 * Sets up the engine's text tables, holds the units it owns and brings finished pixels to the
 * screen. The constructor fills the tables, and CreateScreen must run before there is a back
 * buffer to draw on or present. Drawing grows that buffer's dirty rectangle; PresentTo copies the
 * rectangle out and empties it, while DrawTo copies a unit without touching it. Surfaces and named
 * images live in two owning lists, and callers get plain pointers that last until the unit is
 * freed or the engine ends.
 */
#include "graphics/dibbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/tmbf.h"  // the pack list's deleter
#include "platform/cpu.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

// The text palette as red, green, blue.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kTextPalette {{
    {1, 1, 1},     {0, 0, 255},     {255, 0, 0},     {255, 0, 255}, {0, 255, 0},     {0, 255, 255},
    {255, 255, 0}, {255, 255, 255}, {24, 24, 24},    {255, 255, 0}, {255, 255, 0},   {63, 63, 255},
    {160, 160, 160}, {255, 255, 175}, {40, 40, 40}, {255, 255, 255},
}};

plat::DibView viewOf(const TDIBUnit& unit) { return {unit.Bits, unit.Width, unit.Height, unit.Stride}; }

}  // namespace

std::uint32_t HasMMX() {
    static const std::uint32_t word = plat::cpuHasMMX() ? 0x00800000u : 0u;
    return word;
}

TDIBBox::TDIBBox() : Mul(blendTable()) {
    for (std::size_t c = 0; c < kTextPalette.size(); ++c) {
        // One colour is kept in two byte orders: entry 1, with blue 255 alone, becomes {255, 0, 0,
        // 0} in Palette16 and 0xFF0000 in TextColor.
        const auto& [r, g, b] = kTextPalette[c];
        Palette16[c] = {b, g, r, 0};
        TextColor[c] = r + 256u * g + 65536u * b;
    }
    // The exponent below 1 lifts faint coverage so that thin strokes stay visible: 1 of 64 gives
    // alpha 73, 32 gives 207 and 64 gives 255. Adding 0.5 makes the cast round to nearest.
    GlyphAlpha[0] = 0;
    for (int i = 1; i <= 64; ++i)
        GlyphAlpha[i] = static_cast<std::uint8_t>(std::pow(i / 64.0, 0.3) * 255.0 + 0.5);
}

// Defined here because the header only declares TMBF, and destroying the pack list needs the
// complete type.
TDIBBox::~TDIBBox() = default;

void TDIBBox::CreateScreen(int width, int height) {
    // A later call changes nothing, even with another size, so pointers to the back buffer stay
    // valid.
    if (BackBuffer) return;
    ScreenWidth = width;
    ScreenHeight = height;
    BackBuffer = std::make_unique<TDIBUnit>();
    BackBuffer->SetUseDIBSection(true);
    BackBuffer->Create(width, height, 24);
}

void TDIBBox::SetUseMMX(bool flag) { UseMMX = flag && HasMMX() != 0; }

void TDIBBox::PresentTo(plat::Screen& screen) {
    TDIBUnit* back = BackBuffer.get();
    if (back == nullptr || back->MaxX < back->MinX) return;
    // The copy starts at the rectangle's left and top, or at 0 when they lie
    // outside, and never runs past the buffer.
    const int x = std::max(back->MinX, 0);
    const int y = std::max(back->MinY, 0);
    // The dirty edges are inclusive, hence the added 1: MinX 100 and MaxX 199 give a width of 100.
    const int w = std::min({ScreenWidth, back->MaxX - back->MinX + 1, back->Width - x});
    const int h = std::min({ScreenHeight, back->MaxY - back->MinY + 1, back->Height - y});
    if (w > 0 && h > 0) screen.present(viewOf(*back), x, y, w, h);
    // The rectangle is emptied even when nothing was left to copy, so an area wholly outside the
    // buffer does not linger into the next frame.
    back->ResetDirty();
}

void TDIBBox::DrawTo(plat::Screen& screen, TDIBUnit* unit) {
    unit = orBack(unit);
    if (unit == nullptr || ScreenHeight == 0 || unit->Bits == nullptr || unit->BytesPerPixel != 3) return;
    // A DIB section is copied over the screen's size, any other unit over its own.
    const int w = unit->UseDIBSection ? std::min(ScreenWidth, unit->Width) : unit->Width;
    const int h = unit->UseDIBSection ? std::min(ScreenHeight, unit->Height) : unit->Height;
    screen.present(viewOf(*unit), 0, 0, w, h);
}

TDIBUnit* TDIBBox::addSurface(std::unique_ptr<TDIBUnit> unit, std::string_view name) {
    unit->Name = std::string(name);
    Surfaces.push_back(std::move(unit));
    // The pointer is to the unit itself, not to the list's slot, so it survives the list growing.
    return Surfaces.back().get();
}

TDIBUnit* TDIBBox::CreateSurface(int width, int height, std::string_view name) {
    auto unit = std::make_unique<TDIBUnit>();
    unit->Create(width, height, 24);
    return addSurface(std::move(unit), name);
}

TDIBUnit* TDIBBox::CreateDIBSurface(int width, int height, std::string_view name) {
    auto unit = std::make_unique<TDIBUnit>();
    unit->SetUseDIBSection(true);
    unit->Create(width, height, 24);
    return addSurface(std::move(unit), name);
}

void TDIBBox::FreeSurface(TDIBUnit* unit) {
    // The pointer is compared but not followed, so null simply finds no match.
    auto it = std::find_if(Surfaces.begin(), Surfaces.end(), [unit](const auto& u) { return u.get() == unit; });
    if (it != Surfaces.end()) Surfaces.erase(it);
}

TDIBUnit* TDIBBox::addNamedImage(std::unique_ptr<TDIBUnit> unit, std::string_view name) {
    unit->X = 0;
    unit->Y = 0;
    unit->Name = plat::upperTextDbcs(name);
    Images.push_back(std::move(unit));
    return Images.back().get();
}

// The search runs in the order of loading, so of two images with the same name the earlier one is
// returned.
TDIBUnit* TDIBBox::FindImage(std::string_view name) const {
    for (const auto& image : Images)
        if (plat::sameTextNoCase(image->Name, name)) return image.get();
    return nullptr;
}

// Pointers obtained from FindImage or addNamedImage must not be used after this.
void TDIBBox::FreeImages() { Images.clear(); }
