#include "graphics/textdraw.h"

#include <algorithm>
#include <cstring>

#include "graphics/textpixel.h"
#include "platform/text.h"

namespace textdraw {
namespace {

constexpr std::uint16_t kSpace = 0x20;
constexpr std::uint16_t kIdeographicSpace = 0x8140;
constexpr int kMaxMapLevel = 63;

const std::uint8_t* paletteEntry(const TTextDrawContext& ctx, int index) {
    return ctx.Palette16 + static_cast<std::size_t>(index & 15) * 4;
}

std::uint8_t blend(const std::uint8_t* mul, int a, std::uint8_t colour, std::uint8_t dst) {
    return static_cast<std::uint8_t>(mul[a * 256 + colour] + mul[(255 - a) * 256 + dst]);
}

bool drawableDepth(const TDIBUnit& target) { return target.BytesPerPixel == 3 || target.BytesPerPixel == 4; }

TDIBUnit* targetOf(const TTextDrawContext& ctx, TDIBUnit* target) { return target ? target : ctx.BackBuffer; }

// Where a platform glyph of a plain string lands, clipped to the target.
struct Placement {
    std::uint8_t* address = nullptr;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

Placement place(TDIBUnit& target, const plat::GlyphMetrics& m, int x, int y) {
    Placement p;
    p.x = x;
    p.y = y;
    p.address = TextPixelAddress(target, x, y);
    if (!p.address) return p;
    p.w = std::min(m.BlackBoxX, target.Width - x);
    p.h = std::min(m.BlackBoxY, target.Height - y);
    return p;
}

// Writes a platform glyph of size bytes into buffer, which is grown to hold
// the whole black box (zeros past what the platform wrote).
bool fetchGlyph(std::vector<std::uint8_t>& buffer, plat::Font& font, std::uint16_t code, plat::GlyphFormat format,
                plat::GlyphMetrics& m, int size) {
    const int rowBytes = format == plat::GlyphFormat::Gray8 ? plat::grayRowBytes(m.BlackBoxX) : plat::monoRowBytes(m.BlackBoxX);
    const auto needed = static_cast<std::size_t>(std::max(rowBytes, 0)) * static_cast<std::size_t>(std::max(m.BlackBoxY, 0));
    if (buffer.size() < std::max(needed, static_cast<std::size_t>(size))) buffer.resize(std::max(needed, static_cast<std::size_t>(size)));
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(needed), 0);
    if (size > 0 && font.glyphOutline(code, format, m, buffer) == plat::kGlyphError) return false;
    return true;
}

// The plain form of one character: its 1-bit glyph in the layout's font with
// the top of the text cell at y, in one colour.
void drawPlainChar(TTextDrawContext& ctx, TDIBUnit& target, plat::Font& font, std::uint16_t code, int x, int y,
                   const std::uint8_t* colour) {
    if (!drawableDepth(target) || !ctx.GlyphBuffer) return;
    plat::GlyphMetrics m;
    const int size = font.glyphOutline(code, plat::GlyphFormat::Mono, m, {});
    if (size == plat::kGlyphError || size <= 0) return;
    if (!fetchGlyph(*ctx.GlyphBuffer, font, code, plat::GlyphFormat::Mono, m, size)) return;
    const int pitch = plat::monoRowBytes(m.BlackBoxX);
    const int left = x + m.OriginX;
    const int top = y + font.textMetrics().Ascent - m.OriginY;
    for (int r = 0; r < m.BlackBoxY; ++r) {
        const std::uint8_t* bits = ctx.GlyphBuffer->data() + static_cast<std::size_t>(r * pitch);
        for (int c = 0; c < m.BlackBoxX; ++c) {
            if (!(bits[c / 8] & (0x80 >> (c % 8)))) continue;
            std::uint8_t* px = TextPixelAddress(target, left + c, top + r);
            if (px) std::memcpy(px, colour, 3);
        }
    }
}

}  // namespace

int RubyCellIndex(std::uint16_t code) {
    const int trail = code & 0xFF;
    if (code >= 0x8260 && code <= 0x82FF) return (trail + 0xA0) & 0xFF;
    if (code >= 0x8340 && code <= 0x839F) return (trail + 0x60) & 0xFF;
    return -1;
}

int BlendGlyph(TTextDrawContext& ctx, const std::uint8_t* map, const plat::GlyphMetrics& metrics, TDIBUnit& target,
               int h0, int x, int y, bool edged) {
    const int pitch = plat::grayRowBytes(metrics.BlackBoxX);
    const int px = x + metrics.OriginX;
    const int py = y + h0 - metrics.OriginY;
    std::uint8_t* origin = TextPixelAddress(target, px, py);
    if (!origin) return -1;
    const int w = std::min(metrics.BlackBoxX, target.Width - px);
    const int h = std::min(metrics.BlackBoxY, target.Height - py);
    if (&target == ctx.BackBuffer) target.AddDirty(px, py, w + 1, h + 1);
    if (!drawableDepth(target) || map == nullptr) return px;
    const std::uint8_t* colour = paletteEntry(ctx, *ctx.TextColorIndex);
    const std::uint8_t* edge = paletteEntry(ctx, *ctx.EdgeColorIndex);
    const int bpp = target.BytesPerPixel;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = map + static_cast<std::size_t>(r * pitch);
        std::uint8_t* dst = origin - static_cast<std::ptrdiff_t>(r) * target.Stride;
        for (int c = 0; c < w; ++c, dst += bpp) {
            const int level = src[c];
            if (level <= 1) {
                if (level == 1 && edged) {
                    std::memcpy(dst, edge, 3);
                    if (bpp == 4) dst[3] = 255;
                }
                continue;
            }
            const int a = std::min(level, kMaxMapLevel) * 4;
            for (int k = 0; k < 3; ++k) dst[k] = blend(ctx.Mul, a, colour[k], dst[k]);
            if (bpp == 4) dst[3] = 255;
        }
    }
    return px;
}

int BlendGrayGlyph(TTextDrawContext& ctx, const std::uint8_t* bits, const plat::GlyphMetrics& metrics,
                   TDIBUnit& target, int x, int y) {
    const Placement p = place(target, metrics, x + metrics.OriginX, y + metrics.CellIncX - metrics.OriginY);
    if (!p.address) return -1;
    if (!drawableDepth(target)) return p.x;
    const int pitch = plat::grayRowBytes(metrics.BlackBoxX);
    const std::uint8_t* colour = paletteEntry(ctx, *ctx.TextColorIndex);
    const int bpp = target.BytesPerPixel;
    for (int r = 0; r < p.h; ++r) {
        const std::uint8_t* src = bits + static_cast<std::size_t>(r * pitch);
        std::uint8_t* dst = p.address - static_cast<std::ptrdiff_t>(r) * target.Stride;
        for (int c = 0; c < p.w; ++c, dst += bpp) {
            const int level = std::min<int>(src[c], plat::kGrayLevels);
            if (level <= 1) continue;
            const int a = ctx.GlyphAlpha[level];
            for (int k = 0; k < 3; ++k) dst[k] = blend(ctx.Mul, a, colour[k], dst[k]);
            if (bpp == 4) dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    return p.x;
}

int DrawMonoGlyph(TTextDrawContext& ctx, const std::uint8_t* bits, const plat::GlyphMetrics& metrics,
                  TDIBUnit& target, int x, int y) {
    const Placement p = place(target, metrics, x + metrics.OriginX, y + metrics.CellIncX - metrics.OriginY);
    if (!p.address) return -1;
    if (!drawableDepth(target)) return p.x;
    const int pitch = plat::monoRowBytes(metrics.BlackBoxX);
    const std::uint8_t* colour = paletteEntry(ctx, *ctx.TextColorIndex);
    const int bpp = target.BytesPerPixel;
    for (int r = 0; r < p.h; ++r) {
        const std::uint8_t* src = bits + static_cast<std::size_t>(r * pitch);
        std::uint8_t* row = p.address - static_cast<std::ptrdiff_t>(r) * target.Stride;
        for (int c = 0; c < p.w; ++c) {
            if (!(src[c / 8] & (0x80 >> (c % 8)))) continue;
            std::memcpy(row + c * bpp, colour, 3);
            // One pixel wider: the right neighbour too, when it is in the target.
            if (p.x + c + 1 < target.Width) std::memcpy(row + (c + 1) * bpp, colour, 3);
        }
    }
    return p.x;
}

int DrawChar(TTextDrawContext& ctx, tagTXTLAYOUT& layout, std::uint16_t code) {
    if (!layout.SavedFont) return 0;
    TDIBUnit* target = targetOf(ctx, layout.Target);
    if (!target) return 0;
    const int x = layout.CursorX;
    const int y = layout.CursorY - layout.Descent;
    int advance = layout.CharWidth + layout.CharSpacing;
    *ctx.TextColorIndex = layout.ColorIndex;
    if (code <= 0xFF) advance /= 2;
    if (code == kSpace || code == kIdeographicSpace) {
        layout.CursorX += advance;
        return advance;
    }
    if (ctx.AntiAliasText) {
        plat::GlyphMetrics m;
        const std::uint8_t* map = nullptr;
        if (layout.Cache) {
            map = layout.Cache->GetGlyph(code, m);
            if (!map) return 0;  // a code with no slot
        } else if (ctx.SharedGlyphCache && ctx.GlyphBuffer) {
            // Uncached, in the shared cache's font.
            TFontCash& shared = *ctx.SharedGlyphCache;
            ctx.GlyphBuffer->resize(std::max(ctx.GlyphBuffer->size(), static_cast<std::size_t>(shared.BitmapSize())));
            if (!shared.RenderGlyph(code, m, *ctx.GlyphBuffer)) m = {};
            map = ctx.GlyphBuffer->data();
        } else {
            return 0;
        }
        if (ctx.TextOutline) {
            *ctx.TextColorIndex = layout.OutlineColorIndex;
            BlendGlyph(ctx, map, m, *target, layout.CharHeight, x + 1, y, false);
            BlendGlyph(ctx, map, m, *target, layout.CharHeight, x, y + 1, false);
            BlendGlyph(ctx, map, m, *target, layout.CharHeight, x - 1, y, false);
            BlendGlyph(ctx, map, m, *target, layout.CharHeight, x, y - 1, false);
            *ctx.TextColorIndex = layout.ColorIndex;
        }
        int result = 0;
        if (ctx.TextEdgeColour) {
            *ctx.EdgeColorIndex = layout.EdgeColorIndex;
            result = BlendGlyph(ctx, map, m, *target, layout.CharHeight, x, y, true);
        } else {
            result = BlendGlyph(ctx, map, m, *target, layout.CharHeight, x, y, false);
        }
        if (result == -1) return 0;
    } else {
        if (target == ctx.BackBuffer) target->AddDirty(x, y, layout.PixelSize() + 1, layout.PixelSize() + 1);
        if (plat::Font* font = layout.Font.Handle()) {
            if (ctx.TextOutline) {
                const std::uint8_t* shadow = paletteEntry(ctx, layout.OutlineColorIndex);
                drawPlainChar(ctx, *target, *font, code, x + 1, y + 1, shadow);
                drawPlainChar(ctx, *target, *font, code, x, y + 1, shadow);
            }
            drawPlainChar(ctx, *target, *font, code, x, y, paletteEntry(ctx, *ctx.TextColorIndex));
        }
    }
    layout.CursorX += advance;
    return advance;
}

int DrawRuby(TTextDrawContext& ctx, tagTXTLAYOUT& layout, std::span<const std::uint8_t> codes, int d1, int d2) {
    TDIBUnit* font = layout.RubyFont;
    if (d1 == 0 || font == nullptr || font->BytesPerPixel != 1 || font->Bits == nullptr) return -1;
    TDIBUnit* target = targetOf(ctx, layout.Target);
    if (!target) return -1;
    const int x = layout.CursorX;
    const int y = layout.CursorY - kRubyPitch;
    if (!TextPixelAddress(*target, x, y)) return -1;
    if (target == ctx.BackBuffer)
        target->AddDirty(x, y, std::min(kRubyCellWidth * d2 + 1, target->Width - x),
                         std::min(kRubyCellHeight + 1, target->Height - y));
    if (!drawableDepth(*target)) return 0;
    const std::uint8_t* palette = font->Palette();
    const int count = std::min<int>(d2, static_cast<int>(codes.size()));
    for (int i = 0; i < count; ++i) {
        const int cx = x + i * kRubyPitch;
        if (!TextPixelAddress(*target, cx, y)) break;
        const int v = codes[static_cast<std::size_t>(i)];
        const int sx = (v % 16) * kRubyCellWidth;
        const int sy = (v / 16) * kRubyCellHeight;
        for (int r = 0; r < kRubyCellHeight; ++r) {
            for (int c = 0; c < kRubyCellWidth; ++c) {
                const std::uint8_t* src = TextPixelAddress(*font, sx + c, sy + r);
                std::uint8_t* dst = TextPixelAddress(*target, cx + c, y + r);
                if (!src || !dst || *src == 0) continue;
                std::memcpy(dst, palette + static_cast<std::size_t>(*src) * 4, 3);
            }
        }
    }
    return 0;
}

void DrawLayoutText(TTextDrawContext& ctx, TDIBUnit* target, tagTXTLAYOUT& layout) {
    if (!layout.Text) return;
    TDIBUnit* t = targetOf(ctx, target);
    if (!t) return;
    textlayout::SelectLayoutFont(*t, layout, 0, 0);
    const auto* p = reinterpret_cast<const unsigned char*>(layout.Text);
    auto isDigit = [](unsigned char b) { return b >= '1' && b <= '9'; };
    while (*p != 0) {
        const unsigned char b = *p;
        if (plat::isLeadByte(b)) {
            if (p[1] == 0) break;  // a lead byte with no trail: the text ends here
            ++layout.Column;
            DrawChar(ctx, layout, static_cast<std::uint16_t>(b << 8 | p[1]));
            p += 2;
        } else if ((b == '/' && (p[1] == 'c' || p[1] == 'p')) || (b == '[' && p[1] == 'L')) {
            p += 2;
        } else if (b == ']') {
            ++p;
        } else if (b == '<') {
            if (!isDigit(p[1]) || !isDigit(p[2])) break;
            const int d1 = p[1] - '0';
            const int d2 = p[2] - '0';
            p += 3;
            std::uint8_t codes[kMaxRubyCodes + 1] = {};
            int n = 0;
            bool ended = false;
            while (n < kMaxRubyCodes) {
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
                if (cell < 0) break;
                codes[n++] = static_cast<std::uint8_t>(cell);
            }
            if (ended) break;
            DrawRuby(ctx, layout, std::span<const std::uint8_t>(codes, static_cast<std::size_t>(n)), d1, d2);
        } else {
            DrawChar(ctx, layout, b);
            ++p;
        }
    }
    textlayout::RestoreLayoutFont(layout);
}

void DrawString(TTextDrawContext& ctx, TDIBUnit* target, tagTXTLAYOUT& layout, const char* text, int yOffset) {
    if (!ctx.BackBuffer || !text || !ctx.GlyphBuffer) return;
    TDIBUnit* t = targetOf(ctx, target);
    plat::Font* font = layout.Font.Handle();
    if (!font) return;
    int x = layout.X;
    const int y = layout.Y - yOffset;
    const int n = static_cast<int>(std::strlen(text)) / 2;
    const int p = layout.CharPitch();
    if (layout.Align == 1) x += (layout.Columns - n) * p;
    else if (layout.Align == 2) x += (layout.Columns * p - n * p) / 2;
    if (!TextPixelAddress(*t, x, y)) return;
    const plat::GlyphFormat format = ctx.AntiAliasText ? plat::GlyphFormat::Gray8 : plat::GlyphFormat::Mono;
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
        if (size == plat::kGlyphError) break;
        if (!fetchGlyph(*ctx.GlyphBuffer, *font, code, format, m, size)) break;
        const int r = ctx.AntiAliasText ? BlendGrayGlyph(ctx, ctx.GlyphBuffer->data(), m, *t, x, y)
                                        : DrawMonoGlyph(ctx, ctx.GlyphBuffer->data(), m, *t, x, y);
        if (r == -1) break;
        x += m.CellIncX;
    }
}

}  // namespace textdraw
