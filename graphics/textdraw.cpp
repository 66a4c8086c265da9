/*
 * Turns text into pixels on 24- and 32-bit units, with separate paths for laid-out text and plain
 * strings. DrawLayoutText walks marked-up text and hands each character to DrawChar and each ruby
 * annotation to DrawRuby, both of which place their output from the layout's cursor. DrawString
 * fetches glyphs from the platform one by one and moves its own x instead. The paths share
 * GlyphBits, TextColorIndex and EdgeColorIndex, so the glyph and colours must be set before a
 * blend routine is called. Units are stored bottom-up, so drawing one row further down means
 * subtracting Stride.
 */
#include "graphics/textdraw.h"

#include <algorithm>
#include <cstring>

#include "graphics/dibbox.h"
#include "graphics/glyphblend.h"
#include "platform/text.h"

namespace textdraw {

int RubyCellIndex(std::uint16_t code) {
    const int trail = code & 0xFF;
    // The sum wraps at 256, so 0x8260 gives cell 0 (0x60 + 0xA0 = 0x100), 0x829F gives 63 and
    // 0x82FF gives 159.
    if (code >= 0x8260 && code <= 0x82FF) return (trail + 0xA0) & 0xFF;
    // Katakana continues where the range above stops: 0x8340 gives 160 and 0x839F gives 255, which
    // fills a sheet of 256 cells.
    if (code >= 0x8340 && code <= 0x839F) return (trail + 0x60) & 0xFF;
    return -1;
}

}  // namespace textdraw

namespace {

constexpr std::uint16_t kSpace = 0x20;
constexpr std::uint16_t kIdeographicSpace = 0x8140;
// Caps the blend weight at 63 * 4 = 252, so a little of the background remains even under the
// strongest level.
constexpr int kMaxMapLevel = 63;

bool drawableDepth(const TDIBUnit& target) { return target.BytesPerPixel == 3 || target.BytesPerPixel == 4; }

// Writes three bytes in blue, green, red order and leaves the fourth byte of a 32-bit pixel as it
// was.
void putColour(std::uint8_t* px, const TPaletteEntry& c) {
    px[0] = c.Blue;
    px[1] = c.Green;
    px[2] = c.Red;
}

}  // namespace

// Probes the font with a size query for one blank character. If that fails, AntiAliasText is
// switched off, which sends DrawChar down its plain path and makes DrawString ask for mono glyphs.
// Without a back buffer the setting is left alone.
bool TDIBBox::CheckGlyphOutline() {
    if (!BackBuffer) return false;
    plat::Font* font = MainFont->Handle();
    plat::GlyphMetrics m;
    if (font == nullptr || font->glyphOutline(kIdeographicSpace, plat::GlyphFormat::Gray8, m, {}) == plat::kGlyphError) {
        AntiAliasText = false;
        return false;
    }
    return true;
}

// Blends the level map in GlyphBits with its top-left pixel at (px, py), using charHeight as the
// distance from y down to the baseline. Returns px, or -1 when that first pixel lies outside the
// target. A glyph is therefore clipped on the right and bottom, but dropped whole when it starts
// beyond the left or top edge.
int TDIBBox::blendMap(const plat::GlyphMetrics& metrics, TDIBUnit* target, int charHeight, int x, int y,
                      bool edged) {
    target = orBack(target);
    const int px = x + metrics.OriginX;
    const int py = y + charHeight - metrics.OriginY;
    std::uint8_t* origin = PixelAddress(target, px, py);
    if (!origin) return -1;
    const int w = std::min(metrics.BlackBoxX, target->Width - px);
    const int h = std::min(metrics.BlackBoxY, target->Height - py);
    if (target == BackBuffer.get()) target->AddDirty(px, py, w + 1, h + 1);
    if (!drawableDepth(*target) || GlyphBits == nullptr) return px;
    // The row length comes from the full box width, not the clipped w, because the map keeps its
    // full rows even when only part of each is drawn.
    const int pitch = plat::grayRowBytes(metrics.BlackBoxX);
    const TPaletteEntry& colour = Palette16[static_cast<std::size_t>(TextColorIndex & 15)];
    const TPaletteEntry& edge = Palette16[static_cast<std::size_t>(EdgeColorIndex & 15)];
    if (target->BytesPerPixel == 3) {
        const std::uint8_t colourBytes[3] = {colour.Blue, colour.Green, colour.Red};
        const std::uint8_t edgeBytes[3] = {edge.Blue, edge.Green, edge.Red};
        // The negative stride makes the kernel walk down the picture in a bottom-up unit. A null
        // edge pointer means that no ring is drawn.
        glyphblend::BlendMap24()({origin, -static_cast<std::ptrdiff_t>(target->Stride), GlyphBits, pitch, w, h,
                                  colourBytes, edged ? edgeBytes : nullptr},
                                 Mul);
        return px;
    }
    // 32-bit targets: the same, with 255 in the fourth byte of every pixel drawn.
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = GlyphBits + static_cast<std::size_t>(r * pitch);
        std::uint8_t* dst = origin - static_cast<std::ptrdiff_t>(r) * target->Stride;
        for (int c = 0; c < w; ++c, dst += 4) {
            const int level = src[c];
            // Level 0 is background and level 1 marks the ring around the glyph, which is painted
            // solid in the edge colour or skipped, never blended.
            if (level <= 1) {
                if (level == 1 && edged) {
                    putColour(dst, edge);
                    dst[3] = 255;
                }
                continue;
            }
            // The two weights add up to 255: level 32 gives 128 for the text colour and 127 for
            // the pixel below, and level 63 or more gives 252 and 3.
            const int a = std::min(level, kMaxMapLevel) * 4;
            const auto& mine = Mul[static_cast<std::size_t>(a)];
            const auto& theirs = Mul[static_cast<std::size_t>(255 - a)];
            dst[0] = static_cast<std::uint8_t>(mine[colour.Blue] + theirs[dst[0]]);
            dst[1] = static_cast<std::uint8_t>(mine[colour.Green] + theirs[dst[1]]);
            dst[2] = static_cast<std::uint8_t>(mine[colour.Red] + theirs[dst[2]]);
            dst[3] = 255;
        }
    }
    return px;
}

// Returns false before touching any pixel or colour index when it cannot do the job, so the caller
// can still run the separate blends.
bool TDIBBox::blendOutlinedAtOnce(const tagTXTLAYOUT& layout, const plat::GlyphMetrics& metrics, TDIBUnit& target,
                                  int x, int y) {
    // The five blends of an outlined character in one pass over its pixels,
    // when none of them is clipped: the map and a pixel around it lie inside
    // the target. Anything else goes the blend-by-blend way.
    static const glyphblend::OutlinedKernel kernel = glyphblend::BlendOutlined24Vector();
    if (!kernel || target.BytesPerPixel != 3 || GlyphBits == nullptr) return false;
    const int px = x + metrics.OriginX;
    const int py = y + layout.CharHeight - metrics.OriginY;
    const int w = metrics.BlackBoxX;
    const int h = metrics.BlackBoxY;
    // The outline reaches one pixel past the box on each side. With a target 640 wide and a box 20
    // wide, px may run from 1 to 619. An empty box is also left to the caller.
    if (w <= 0 || h <= 0 || px < 1 || py < 1 || px + w + 1 > target.Width || py + h + 1 > target.Height) return false;
    if (&target == BackBuffer.get()) {
        // These are the same five rectangles, in the same order, that the separate blends would
        // report.
        target.AddDirty(px + 1, py, w + 1, h + 1);
        target.AddDirty(px, py + 1, w + 1, h + 1);
        target.AddDirty(px - 1, py, w + 1, h + 1);
        target.AddDirty(px, py - 1, w + 1, h + 1);
        target.AddDirty(px, py, w + 1, h + 1);
    }
    const TPaletteEntry& outline = Palette16[static_cast<std::size_t>(layout.OutlineColorIndex & 15)];
    const TPaletteEntry& colour = Palette16[static_cast<std::size_t>(layout.ColorIndex & 15)];
    const TPaletteEntry& edge = Palette16[static_cast<std::size_t>(layout.EdgeColorIndex & 15)];
    const std::uint8_t outlineBytes[3] = {outline.Blue, outline.Green, outline.Red};
    const std::uint8_t colourBytes[3] = {colour.Blue, colour.Green, colour.Red};
    const std::uint8_t edgeBytes[3] = {edge.Blue, edge.Green, edge.Red};
    // The kernel takes its colours as arguments. The indices are set only so that they end up as
    // the separate blends would leave them.
    if (TextEdgeColour) EdgeColorIndex = layout.EdgeColorIndex;
    TextColorIndex = layout.ColorIndex;
    kernel({{PixelAddress(&target, px, py), -static_cast<std::ptrdiff_t>(target.Stride), GlyphBits,
             plat::grayRowBytes(w), w, h, colourBytes, TextEdgeColour ? edgeBytes : nullptr},
            outlineBytes},
           OutlineScratch);
    return true;
}

// Pixels of level 1 stay untouched here, so the same map serves text with and without a ring.
int TDIBBox::BlendGlyph(const plat::GlyphMetrics& metrics, TDIBUnit* target, int charHeight, int x, int y) {
    return blendMap(metrics, target, charHeight, x, y, false);
}

int TDIBBox::BlendGlyphEdged(const plat::GlyphMetrics& metrics, TDIBUnit* target, int charHeight, int x, int y) {
    return blendMap(metrics, target, charHeight, x, y, true);
}

// Works out where a glyph fetched from the platform lands and how much of it fits. The target is
// passed by reference so that the caller goes on with the unit orBack picked.
TDIBBox::PlatformGlyphArea TDIBBox::platformGlyphArea(const plat::GlyphMetrics& metrics, TDIBUnit*& target, int x,
                                                      int y) const {
    target = orBack(target);
    // The glyph's horizontal increment stands for the ascent.
    PlatformGlyphArea area;
    area.px = x + metrics.OriginX;
    const int py = y + metrics.CellIncX - metrics.OriginY;
    area.origin = PixelAddress(target, area.px, py);
    // The size fields are not filled in on this path, so callers must test origin before they use
    // anything else.
    if (!area.origin) return area;
    area.drawable = drawableDepth(*target) && GlyphBits != nullptr;
    area.w = std::min(metrics.BlackBoxX, target->Width - area.px);
    area.h = std::min(metrics.BlackBoxY, target->Height - py);
    return area;
}

int TDIBBox::BlendGrayGlyph(const plat::GlyphMetrics& metrics, TDIBUnit* target, int x, int y) {
    // The names bind by position to the fields of PlatformGlyphArea, so reordering that struct
    // would silently swap these values.
    const auto [origin, px, w, h, drawable] = platformGlyphArea(metrics, target, x, y);
    if (!origin) return -1;
    if (!drawable) return px;
    const int pitch = plat::grayRowBytes(metrics.BlackBoxX);
    const TPaletteEntry& colour = Palette16[static_cast<std::size_t>(TextColorIndex & 15)];
    const int bpp = target->BytesPerPixel;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = GlyphBits + static_cast<std::size_t>(r * pitch);
        std::uint8_t* dst = origin - static_cast<std::ptrdiff_t>(r) * target->Stride;
        for (int c = 0; c < w; ++c, dst += bpp) {
            const int level = std::min<int>(src[c], plat::kGrayLevels);
            if (level <= 1) continue;
            // The weight comes from a table here, not from level * 4 as in blendMap. The cap on
            // level above keeps the index within kGrayLevels.
            const int a = GlyphAlpha[static_cast<std::size_t>(level)];
            const auto& mine = Mul[static_cast<std::size_t>(a)];
            const auto& theirs = Mul[static_cast<std::size_t>(255 - a)];
            dst[0] = static_cast<std::uint8_t>(mine[colour.Blue] + theirs[dst[0]]);
            dst[1] = static_cast<std::uint8_t>(mine[colour.Green] + theirs[dst[1]]);
            dst[2] = static_cast<std::uint8_t>(mine[colour.Red] + theirs[dst[2]]);
            // A 32-bit target receives the glyph's own weight as its fourth byte, whereas blendMap
            // stores 255.
            if (bpp == 4) dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    return px;
}

int TDIBBox::DrawMonoGlyph(const plat::GlyphMetrics& metrics, TDIBUnit* target, int x, int y) {
    const auto [origin, px, w, h, drawable] = platformGlyphArea(metrics, target, x, y);
    if (!origin) return -1;
    if (!drawable) return px;
    const int pitch = plat::monoRowBytes(metrics.BlackBoxX);
    const TPaletteEntry& colour = Palette16[static_cast<std::size_t>(TextColorIndex & 15)];
    const int bpp = target->BytesPerPixel;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = GlyphBits + static_cast<std::size_t>(r * pitch);
        std::uint8_t* row = origin - static_cast<std::ptrdiff_t>(r) * target->Stride;
        for (int c = 0; c < w; ++c) {
            // The leftmost pixel is the highest bit of its byte: column 10 is tested in byte 1
            // with mask 0x20.
            if (!(src[c / 8] & (0x80 >> (c % 8)))) continue;
            putColour(row + c * bpp, colour);
            // One pixel wider: the right neighbour too, when it is in the target.
            if (px + c + 1 < target->Width) putColour(row + (c + 1) * bpp, colour);
        }
    }
    return px;
}

// Second half of a two-step fetch: the caller first queries with an empty buffer, rejects
// kGlyphError, and passes the resulting size and metrics in. On success the glyph is in
// GlyphBuffer and GlyphBits points at it, until the next fetch overwrites it.
bool TDIBBox::fetchGlyph(plat::Font& font, std::uint16_t code, plat::GlyphFormat format, plat::GlyphMetrics& m,
                         int size) {
    // The buffer holds the whole black box, zeros past what the platform wrote.
    const int rowBytes =
        format == plat::GlyphFormat::Gray8 ? plat::grayRowBytes(m.BlackBoxX) : plat::monoRowBytes(m.BlackBoxX);
    const auto needed =
        static_cast<std::size_t>(std::max(rowBytes, 0)) * static_cast<std::size_t>(std::max(m.BlackBoxY, 0));
    const std::size_t want = std::max(needed, static_cast<std::size_t>(std::max(size, 0)));
    // The buffer only grows, so it may still hold a larger, older glyph. That is why the needed
    // part is cleared next.
    if (GlyphBuffer.size() < want) GlyphBuffer.resize(want);
    std::fill_n(GlyphBuffer.begin(), needed, 0);
    // Must follow the resize, which can move the storage.
    GlyphBits = GlyphBuffer.data();
    // A size of zero or less is a glyph without pixels. It counts as success and leaves a cleared
    // box.
    return size <= 0 || font.glyphOutline(code, format, m, GlyphBuffer) != plat::kGlyphError;
}

// Draws in the given colour instead of TextColorIndex, which lets DrawChar use it for shadows too.
// Marking the area dirty is left to the caller.
void TDIBBox::drawPlainChar(TDIBUnit& target, plat::Font& font, std::uint16_t code, int x, int y,
                            const TPaletteEntry& colour) {
    if (!drawableDepth(target)) return;
    plat::GlyphMetrics m;
    const int size = font.glyphOutline(code, plat::GlyphFormat::Mono, m, {});
    if (size == plat::kGlyphError || !fetchGlyph(font, code, plat::GlyphFormat::Mono, m, size)) return;
    // The top of the text cell at y.
    const int pitch = plat::monoRowBytes(m.BlackBoxX);
    const int left = x + m.OriginX;
    const int top = y + font.textMetrics().Ascent - m.OriginY;
    for (int r = 0; r < m.BlackBoxY; ++r) {
        const std::uint8_t* bits = GlyphBuffer.data() + static_cast<std::size_t>(r * pitch);
        for (int c = 0; c < m.BlackBoxX; ++c) {
            if (!(bits[c / 8] & (0x80 >> (c % 8)))) continue;
            // Each pixel is checked on its own, so a character that hangs over any edge is drawn
            // in part.
            if (std::uint8_t* px = PixelAddress(&target, left + c, top + r)) putColour(px, colour);
        }
    }
}

// Draws one character at the cursor and moves the cursor by the returned advance. A return of 0
// from a failed draw leaves the cursor where it was.
int TDIBBox::DrawChar(tagTXTLAYOUT* layout, std::uint16_t code) {
    if (!layout || !layout->SavedFont) return 0;
    TDIBUnit* target = orBack(layout->Target);
    if (!target) return 0;
    const int x = layout->CursorX;
    const int y = layout->CursorY - layout->Descent;
    int advance = layout->CharWidth + layout->CharSpacing;
    TextColorIndex = layout->ColorIndex;
    // Single-byte codes take half a cell: a width of 24 with spacing 2 advances 13 instead of 26.
    if (code <= 0xFF) advance /= 2;
    if (code == kSpace || code == kIdeographicSpace) {
        layout->CursorX += advance;
        return advance;
    }
    if (AntiAliasText) {
        plat::GlyphMetrics m;
        if (layout->Cache) {
            // GlyphBits now points at the cache's glyph rather than at GlyphBuffer.
            GlyphBits = layout->Cache->GetGlyph(code, m);
            if (!GlyphBits) return 0;  // a code with no slot
        } else if (SharedGlyphCache) {
            // Uncached, in the shared cache's font.
            const auto size = static_cast<std::size_t>(SharedGlyphCache->BitmapSize());
            if (GlyphBuffer.size() < size) GlyphBuffer.resize(size);
            if (!SharedGlyphCache->RenderGlyph(code, m, GlyphBuffer)) m = {};  // nothing, not the last glyph
            GlyphBits = GlyphBuffer.data();
        } else {
            return 0;
        }
        const int h0 = layout->CharHeight;
        if (TextOutline && blendOutlinedAtOnce(*layout, m, *target, x, y)) {
            layout->CursorX += advance;
            return advance;
        }
        if (TextOutline) {
            // The outline is four copies shifted by one pixel. They go first so that the body
            // covers their middle, and the text colour must be restored before the body is drawn.
            TextColorIndex = layout->OutlineColorIndex;
            BlendGlyph(m, target, h0, x + 1, y);
            BlendGlyph(m, target, h0, x, y + 1);
            BlendGlyph(m, target, h0, x - 1, y);
            BlendGlyph(m, target, h0, x, y - 1);
            TextColorIndex = layout->ColorIndex;
        }
        int result = 0;
        if (TextEdgeColour) {
            EdgeColorIndex = layout->EdgeColorIndex;
            result = BlendGlyphEdged(m, target, h0, x, y);
        } else {
            result = BlendGlyph(m, target, h0, x, y);
        }
        // Only the body decides the outcome; the results of the outline copies are ignored.
        if (result == -1) return 0;
    } else {
        // The platform's plain text output, into the layout's target.
        if (target == BackBuffer.get())
            target->AddDirty(x, y, layout->PixelSize() + 1, layout->PixelSize() + 1);
        if (plat::Font* font = layout->Font.Handle()) {
            if (TextOutline) {
                const TPaletteEntry& shadow = Palette16[static_cast<std::size_t>(layout->OutlineColorIndex & 15)];
                // Both shadow copies are drawn before the text so that the text lies on top.
                drawPlainChar(*target, *font, code, x + 1, y + 1, shadow);
                drawPlainChar(*target, *font, code, x, y + 1, shadow);
            }
            drawPlainChar(*target, *font, code, x, y, Palette16[static_cast<std::size_t>(TextColorIndex & 15)]);
        }
    }
    layout->CursorX += advance;
    return advance;
}

// Draws up to d2 small characters above the line, starting at the current cursor, which it does
// not move. An annotation therefore has to come before the characters it belongs to. Of d1 only
// zero matters, and it rejects the call. Returns -1 when the arguments or the start position are
// unusable, otherwise 0.
int TDIBBox::DrawRuby(tagTXTLAYOUT* layout, std::span<const std::uint8_t> codes, int d1, int d2) {
    using namespace textdraw;
    if (!layout) return -1;
    TDIBUnit* font = layout->RubyFont;
    if (d1 == 0 || font == nullptr || font->BytesPerPixel != 1 || font->Bits == nullptr) return -1;
    TDIBUnit* target = orBack(layout->Target);
    if (!target) return -1;
    const int x = layout->CursorX;
    const int y = layout->CursorY - kRubyPitch;
    if (!PixelAddress(target, x, y)) return -1;
    if (target == BackBuffer.get())
        target->AddDirty(x, y, std::min(kRubyCellWidth * d2 + 1, target->Width - x),
                         std::min(kRubyCellHeight + 1, target->Height - y));
    if (!drawableDepth(*target)) return 0;
    const std::uint8_t* palette = font->Palette();
    const int count = std::min<int>(d2, static_cast<int>(codes.size()));
    for (int i = 0; i < count; ++i) {
        const int cx = x + i * kRubyPitch;
        if (!PixelAddress(target, cx, y)) break;
        const int v = codes[static_cast<std::size_t>(i)];
        // The sheet has 16 cells to a row: index 63 is column 15, row 3, so its corner is at (150,
        // 33).
        const int sx = (v % 16) * kRubyCellWidth;
        const int sy = (v / 16) * kRubyCellHeight;
        for (int r = 0; r < kRubyCellHeight; ++r) {
            for (int c = 0; c < kRubyCellWidth; ++c) {
                const std::uint8_t* src = PixelAddress(font, sx + c, sy + r);
                std::uint8_t* dst = PixelAddress(target, cx + c, y + r);
                // Palette index 0 is transparent. The address checks cut off cells that hang over
                // the target or lie outside the sheet.
                if (!src || !dst || *src == 0) continue;
                // Palette entries are four bytes apart, and their first three are copied as they
                // stand into the pixel.
                std::memcpy(dst, palette + static_cast<std::size_t>(*src) * 4, 3);
            }
        }
    }
    return 0;
}

// Draws the layout's text while interpreting its markup: "/c", "/p", "[L" and "]" are skipped, and
// "<" opens a ruby annotation made of two digits, double-byte codes and ">". Every early end
// leaves the loop rather than the method, so RestoreLayoutFont still runs.
void TDIBBox::DrawLayoutText(TDIBUnit* target, tagTXTLAYOUT* layout) {
    using namespace textdraw;
    if (!layout || !layout->Text) return;
    SelectLayoutFont(target, layout, 0, 0);  // outside the target nothing below draws
    const auto* p = reinterpret_cast<const unsigned char*>(layout->Text);
    auto isDigit = [](unsigned char b) { return b >= '1' && b <= '9'; };
    while (*p != 0) {
        const unsigned char b = *p;
        // Tested before the markup, and both bytes are consumed together, so a trail byte equal to
        // "[" or "]" is not mistaken for markup.
        if (plat::isLeadByte(b)) {
            if (p[1] == 0) break;  // a lead byte with no trail: the text ends here
            ++layout->Column;
            DrawChar(layout, static_cast<std::uint16_t>(b << 8 | p[1]));
            p += 2;
        } else if ((b == '/' && (p[1] == 'c' || p[1] == 'p')) || (b == '[' && p[1] == 'L')) {
            p += 2;
        } else if (b == ']') {
            ++p;
        } else if (b == '<') {
            // The second digit is read only if the first one matched, which keeps the test from
            // running past the terminator. Zero is not accepted, and a malformed opening ends the
            // whole text.
            if (!isDigit(p[1]) || !isDigit(p[2])) break;
            const int d1 = p[1] - '0';
            const int d2 = p[2] - '0';
            p += 3;
            std::uint8_t codes[kMaxRubyCodes] = {};
            int n = 0;
            bool ended = false;
            while (n < kMaxRubyCodes) {
                // Checked before the pair test below; otherwise a ">" as the last byte of the text
                // would look like a cut-off code.
                if (*p == '>') {
                    ++p;
                    break;
                }
                if (p[0] == 0 || p[1] == 0) {
                    ended = true;  // the text ends inside the annotation
                    break;
                }
                const int cell = RubyCellIndex(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
                p += 2;
                // A code without a ruby cell is consumed and closes the annotation. The cells
                // gathered so far are still drawn.
                if (cell < 0) break;
                codes[n++] = static_cast<std::uint8_t>(cell);
            }
            if (ended) break;
            DrawRuby(layout, std::span<const std::uint8_t>(codes, static_cast<std::size_t>(n)), d1, d2);
        } else {
            DrawChar(layout, b);
            ++p;
        }
    }
    RestoreLayoutFont(layout);
}

// Draws one aligned line in the current TextColorIndex, which it does not take from the layout. It
// stops at the first glyph that cannot be fetched or that starts outside the target.
void TDIBBox::DrawString(TDIBUnit* target, tagTXTLAYOUT* layout, const char* text) {
    if (!BackBuffer || !layout || !text) return;
    target = orBack(target);
    plat::Font* font = layout->Font.Handle();
    if (!font) return;
    int x = layout->X;
    const int y = layout->Y - StringYOffset;
    // Counts two bytes per character, so the alignment is worked out for double-byte text.
    const int n = static_cast<int>(std::strlen(text)) / 2;
    const int p = layout->CharPitch();
    // With 20 columns, 5 characters and a pitch of 26, right alignment shifts x by 15 * 26 = 390
    // and centring by (520 - 130) / 2 = 195.
    if (layout->Align == 1) x += (layout->Columns - n) * p;
    else if (layout->Align == 2) x += (layout->Columns * p - n * p) / 2;
    if (!PixelAddress(target, x, y)) return;
    // The format has to match the routine chosen in the loop, since gray and mono glyphs differ in
    // row length and pixel layout.
    const plat::GlyphFormat format = AntiAliasText ? plat::GlyphFormat::Gray8 : plat::GlyphFormat::Mono;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0) {
        std::uint16_t code = *s;
        if (plat::isLeadByte(*s)) {
            if (s[1] == 0) break;
            code = static_cast<std::uint16_t>(s[0] << 8 | s[1]);
            s += 2;
        } else {
            ++s;
        }
        plat::GlyphMetrics m;
        const int size = font->glyphOutline(code, format, m, {});
        if (size == plat::kGlyphError || !fetchGlyph(*font, code, format, m, size)) break;
        const int r = AntiAliasText ? BlendGrayGlyph(m, target, x, y) : DrawMonoGlyph(m, target, x, y);
        if (r == -1) break;
        // Steps by the glyph's own increment, not by the pitch used for the alignment.
        x += m.CellIncX;
    }
}
