// Transitions between two pictures: the cross-fade and the rule-steered wipes and fades.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"
#include "graphics/pixelrows_simd.h"

namespace {

bool packed(const TDIBUnit* a, const TDIBUnit* b, const TDIBUnit* c) {
    return a->BytesPerPixel == 3 && b->BytesPerPixel == 3 && c->BytesPerPixel == 3;
}

}  // namespace

void TDIBBox::CrossFade(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* other, int x, int y, int level, int type) {
    dst = orBack(dst);
    if (!blitrows::colourDepth(dst) || !blitrows::colourDepth(src) || !blitrows::colourDepth(other)) return;
    if (!Clip(dst, src, x, y)) return;
    // other is read at the destination's coordinates.
    if (!blitrows::covers(other, dst->ClipDstRect.Right, dst->ClipDstRect.Bottom)) return;
    level = std::clamp(level, 0, 255);
    blitrows::Area area = blitrows::clipped(*this, dst, src);
    blitrows::RowWalker o(*this, other, src->ClipDstX, src->ClipDstY);
    const bool checker = type == 1 || type == 2;
    const int dstBpp = dst->BytesPerPixel, srcBpp = src->BytesPerPixel, otherBpp = other->BytesPerPixel;
    const bool fast = packed(dst, src, other);
    const auto& k = simd::kernels();
    const auto& mulA = Mul[level];
    const auto& mulB = Mul[255 - level];

    for (int j = 0; j < area.h; ++j, area.step(), o.next()) {
        // Checkerboard: even offsets on even source rows, odd ones on odd rows.
        const int phase = checker ? (src->ClipSrcRect.Top + j) & 1 : 0;
        const int spacing = checker ? 2 : 1;
        const int count = (area.w - phase + spacing - 1) / spacing;
        if (count <= 0) continue;
        std::uint8_t* d = area.dstRow() + phase * dstBpp;
        const std::uint8_t* s = area.srcRow() + phase * srcBpp;
        const std::uint8_t* t = o.row + phase * otherBpp;
        if (src->HasAlpha != 0) {
            // The source's alpha selects between the blend and other; it does not weight.
            for (int i = 0; i < count; ++i, d += dstBpp * spacing, s += srcBpp * spacing, t += otherBpp * spacing) {
                const int a = s[3];
                if (a == 0 || Mul[level][a] == 0)
                    std::memcpy(d, t, 3);
                else
                    for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(mulA[s[c]] + mulB[t[c]]);
            }
            continue;
        }
        // The vector blend row needs two pixels; a shorter row takes the table row.
        const bool mmx = UseMMX && count >= 2;
        if (fast && checker) {
            (mmx ? k.checkerMMX : k.checkerTable)(area.dstRow(), area.srcRow(), o.row, area.w, level, phase);
        } else if (fast) {
            (mmx ? k.fadeMMX : k.fadeTable)(area.dstRow(), area.srcRow(), o.row, area.w * 3, level);
        } else if (mmx) {
            BlendRowMMX(s, d, t, srcBpp * spacing, dstBpp * spacing, otherBpp * spacing, level, count);
        } else {
            BlendRowTables(mulA.data(), mulB.data(), s, d, t, srcBpp * spacing, dstBpp * spacing, otherBpp * spacing,
                           count);
        }
    }
}

namespace {

// The rows of a rule-steered transition: a clipped at (0, 0) on dst, b and the
// 8-bit rule read at the same coordinates; ruleArea is false when a unit does not fit.
struct RuleArea {
    blitrows::Area area;
    blitrows::RowWalker b;
    blitrows::RowWalker rule;
};

bool ruleArea(TDIBBox& box, TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, RuleArea& out) {
    if (!blitrows::colourDepth(dst) || !blitrows::colourDepth(a) || !blitrows::colourDepth(b)) return false;
    // The rule is one byte per pixel and must cover the whole area.
    if (!blitrows::hasPixels(rule) || rule->BytesPerPixel != 1) return false;
    if (!box.Clip(dst, a, 0, 0)) return false;
    const int right = dst->ClipDstRect.Right, bottom = dst->ClipDstRect.Bottom;
    if (!blitrows::covers(b, right, bottom) || !blitrows::covers(rule, right, bottom)) return false;
    out.area = blitrows::clipped(box, dst, a);
    out.b = blitrows::RowWalker(box, b, a->ClipDstX, a->ClipDstY);
    out.rule = blitrows::RowWalker(box, rule, a->ClipDstX, a->ClipDstY);
    return true;
}

}  // namespace

void TDIBBox::ruleWipe(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int threshold, bool above) {
    dst = orBack(dst);
    RuleArea r;
    if (!ruleArea(*this, dst, a, b, rule, r)) return;
    // A negative threshold counts as a very large one.
    const std::uint32_t limit = static_cast<std::uint32_t>(threshold);
    const bool fast = packed(dst, a, b);
    const auto wipe = simd::kernels().ruleWipe24;
    for (int j = 0; j < r.area.h; ++j, r.area.step(), r.b.next(), r.rule.next()) {
        if (fast)
            wipe(r.area.dstRow(), r.area.srcRow(), r.b.row, r.rule.row, r.area.w, limit, above);
        else
            RuleWipeRow(r.area.dstRow(), r.area.srcRow(), r.b.row, r.rule.row, r.area.w, limit, above,
                        dst->BytesPerPixel, a->BytesPerPixel, b->BytesPerPixel);
    }
}

void TDIBBox::RuleWipeBelow(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int threshold) {
    ruleWipe(dst, a, b, rule, threshold, false);
}

void TDIBBox::RuleWipeAbove(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int threshold) {
    ruleWipe(dst, a, b, rule, threshold, true);
}

void TDIBBox::RuleFade(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int level, int /*offset*/) {
    dst = orBack(dst);
    RuleArea r;
    if (!ruleArea(*this, dst, a, b, rule, r)) return;
    // Beyond +-255 every weight is already at its limit.
    level = std::clamp(level, -255, 255);
    const bool fast = packed(dst, a, b);
    const auto fade = simd::kernels().ruleFade24;
    for (int j = 0; j < r.area.h; ++j, r.area.step(), r.b.next(), r.rule.next()) {
        if (fast)
            fade(r.area.dstRow(), r.area.srcRow(), r.b.row, r.rule.row, r.area.w, level);
        else
            RuleFadeRow(r.area.dstRow(), r.area.srcRow(), r.b.row, r.rule.row, r.area.w, level, dst->BytesPerPixel,
                        a->BytesPerPixel, b->BytesPerPixel);
    }
}

void TDIBBox::RuleFade2(TDIBUnit* dst, TDIBUnit* a, TDIBUnit* b, TDIBUnit* rule, int level, int offset) {
    RuleFade(dst, a, b, rule, level, offset);
}
