#include "graphics/tanmr.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "platform/random.h"

namespace {

// A present cell with a drawable image, resolved once per call.
struct CellImage {
    const TDblEntryRec* Entry = nullptr;
    int Width = 0;
    int Height = 0;
    int Bits = 0;  // 8 or 32
    int Stride = 0;
    std::span<const std::uint8_t> Rows;    // bottom row first
    std::span<const std::uint8_t> Colors;  // 256 entries of blue, green, red, 0 (8-bit cells)
};

// The cell's image, or nothing when the cell is missing, has no image or
// holds a depth that is not drawn. Every span is checked against the sizes
// the loops will use.
std::optional<CellImage> drawableCell(const TBal& bal, int cell) {
    if (!bal.Cells) return std::nullopt;
    const TDBL& bank = *bal.Cells;
    const TDblEntryRec* entry = bank.GetEntry(cell);
    if (entry == nullptr || entry->Present == 0) return std::nullopt;
    const TDblImage bits = bank.GetBits(cell);
    if (!bits) return std::nullopt;
    CellImage c;
    c.Entry = entry;
    c.Width = bits.Info->biWidth;
    c.Height = bits.Info->biHeight;
    c.Bits = bits.Info->biBitCount;
    c.Stride = bank.Stride(cell);
    c.Rows = bits.Bytes;
    if (c.Width <= 0 || c.Height <= 0) return std::nullopt;
    const int bytesPerPixel = c.Bits / 8;
    if (c.Bits != 8 && c.Bits != 32) return std::nullopt;
    if (c.Stride < static_cast<std::int64_t>(c.Width) * bytesPerPixel) return std::nullopt;
    if (c.Rows.size() < static_cast<std::size_t>(c.Stride) * static_cast<std::size_t>(c.Height)) return std::nullopt;
    if (c.Bits == 8) {
        c.Colors = bank.GetColorTable(cell).Bytes;
        if (c.Colors.size() < 1024) return std::nullopt;
    }
    return c;
}

// The cell's rectangle for hit tests: any cell with an image counts, whatever its depth.
std::optional<TRect> cellRect(const TBal& bal, int cell, int px, int py) {
    if (!bal.Cells) return std::nullopt;
    const TDblEntryRec* entry = bal.Cells->GetEntry(cell);
    if (entry == nullptr || entry->Present == 0) return std::nullopt;
    const TBitmapInfoHeader* info = bal.Cells->GetInfo(cell);
    if (info == nullptr) return std::nullopt;
    const int left = px + entry->X;
    const int top = py + entry->Y;
    return TRect {left, top, left + info->biWidth, top + info->biHeight};
}

bool contains(const TRect& r, int x, int y) { return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom; }

// The cell's top-left corner on dst and the size left after cutting at dst's
// right and bottom edges. A cell that starts outside dst is not placed.
struct Placement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

std::optional<Placement> placeCell(const CellImage& c, const TDIBUnit& dst, int x, int y) {
    if (dst.Bits == nullptr || dst.BytesPerPixel < 3) return std::nullopt;
    Placement p;
    p.Left = x + c.Entry->X;
    p.Top = y + c.Entry->Y;
    if (p.Left < 0 || p.Top < 0 || p.Left >= dst.Width || p.Top >= dst.Height) return std::nullopt;
    p.Width = std::min(c.Width, dst.Width - p.Left);
    p.Height = std::min(c.Height, dst.Height - p.Top);
    return p;
}

// Source row j counted from the cell's top.
const std::uint8_t* cellRow(const CellImage& c, int j) {
    return c.Rows.data() + static_cast<std::ptrdiff_t>(c.Height - 1 - j) * c.Stride;
}

TDIBUnit* backBuffer(TDIBBox& box) { return box.BackBuffer.get(); }

// Grows the back buffer's dirty rectangle over the placed cell; a drawn
// 32-bit cell also becomes the engine's last cell area.
void markPlaced(TDIBBox& box, TDIBUnit& dst, const CellImage& c, const Placement& p, bool drawn) {
    if (&dst != backBuffer(box)) return;
    dst.AddDirty(p.Left, p.Top, p.Width, p.Height);
    if (drawn && c.Bits == 32) box.LastCellRect = TRect {p.Left, p.Top, p.Left + p.Width - 1, p.Top + p.Height - 1};
}

void drawCellImage(TDIBBox& box, TDIBUnit& dst, const CellImage& c, int x, int y) {
    const auto p = placeCell(c, dst, x, y);
    if (!p) return;
    markPlaced(box, dst, c, *p, true);
    const int step = dst.BytesPerPixel;
    if (c.Bits == 8) {
        const bool opaque = c.Entry->Opaque();
        for (int j = 0; j < p->Height; ++j) {
            const std::uint8_t* src = cellRow(c, j);
            std::uint8_t* out = dst.ScanLine(p->Top + j) + p->Left * step;
            for (int i = 0; i < p->Width; ++i, out += step) {
                const std::uint8_t index = src[i];
                if (index == 0 && !opaque) continue;
                const std::uint8_t* colour = c.Colors.data() + index * 4;
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
            }
        }
        return;
    }
    for (int j = 0; j < p->Height; ++j) {
        const std::uint8_t* src = cellRow(c, j);
        std::uint8_t* out = dst.ScanLine(p->Top + j) + p->Left * step;
        for (int i = 0; i < p->Width; ++i, src += 4, out += step) {
            const std::uint8_t a = src[3];
            if (a == 0) continue;
            if (a == 255) {
                out[0] = src[0];
                out[1] = src[1];
                out[2] = src[2];
                continue;
            }
            const auto& over = box.Mul[a];
            const auto& under = box.Mul[255 - a];
            out[0] = static_cast<std::uint8_t>(over[src[0]] + under[out[0]]);
            out[1] = static_cast<std::uint8_t>(over[src[1]] + under[out[1]]);
            out[2] = static_cast<std::uint8_t>(over[src[2]] + under[out[2]]);
        }
    }
}

// Copies back from src what drawing the cell wrote: every pixel of a 32-bit
// cell's rectangle; an 8-bit cell's non-zero pixels, and all of them for a
// cell marked opaque (its drawing painted index 0 too).
void restoreCellImage(TDIBBox& box, TDIBUnit& dst, const TDIBUnit& src, const CellImage& c, int x, int y) {
    const auto placed = placeCell(c, dst, x, y);
    if (!placed) return;
    markPlaced(box, dst, c, *placed, false);
    if (src.Bits == nullptr || src.BytesPerPixel < 3) return;
    Placement p = *placed;
    // The save surface has the screen's size; a smaller one is never read past.
    p.Width = std::min(p.Width, src.Width - p.Left);
    p.Height = std::min(p.Height, src.Height - p.Top);
    if (p.Width <= 0 || p.Height <= 0) return;
    const int dstStep = dst.BytesPerPixel;
    const int srcStep = src.BytesPerPixel;
    const bool everyPixel = c.Bits == 32 || c.Entry->Opaque();
    for (int j = 0; j < p.Height; ++j) {
        const std::uint8_t* cellPixels = cellRow(c, j);
        const std::uint8_t* in = src.ScanLine(p.Top + j) + p.Left * srcStep;
        std::uint8_t* out = dst.ScanLine(p.Top + j) + p.Left * dstStep;
        for (int i = 0; i < p.Width; ++i, in += srcStep, out += dstStep) {
            if (!everyPixel && cellPixels[i] == 0) continue;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

TDIBUnit* orBackBuffer(TDIBBox& box, TDIBUnit* unit) { return unit != nullptr ? unit : backBuffer(box); }

// Parts of a group from the last to the first, so that part 0 lies on top.
template <class F>
void forPartsLastFirst(const TBal& bal, int group, F&& f) {
    if (!bal.Script) return;
    const TAnmGroupRec* g = bal.Script->GetGroup(group);
    if (g == nullptr) return;
    for (auto part = g->Parts.rbegin(); part != g->Parts.rend(); ++part) f(*part);
}

// Erases the drawing of a show frame placed at (x, y).
void restoreFrame(TDIBBox& box, const TBal& bal, const TAnmFrameRec& frame, int x, int y) {
    TDIBUnit* save = box.AnimSaveSurface;
    if (save == nullptr) return;
    if (frame.Op == static_cast<std::uint16_t>(TAnmOp::ShowCell)) {
        box.RestoreCell(nullptr, save, bal, frame.Arg, x, y);
    } else if (frame.Op == static_cast<std::uint16_t>(TAnmOp::ShowGroup)) {
        forPartsLastFirst(bal, frame.Arg, [&](const TAnmPartRec& part) {
            box.RestoreCell(nullptr, save, bal, part.Cell, x + part.DX, y + part.DY);
        });
    }
}

}  // namespace

SOANM::SOANM() { SetName("0"); }

void SOANM::SetBal(TBal* bal) { Bal = TBalRef::share(bal); }

void SOANM::SetName(std::string_view name) {
    FullName = std::string(name);
    // A dot is never a trail byte of a double-byte character, so a plain
    // search from the end splits CP932 names correctly.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        SeqName = FullName;
        BalName.clear();
    } else {
        SeqName = std::string(name.substr(dot + 1));
        BalName = std::string(name.substr(0, dot));
    }
}

bool TDIBBox::StepAnim(SOANM& anim, plat::Random& random) {
    if (!anim.Bal || !anim.Bal->Script) return false;
    const TAnm& table = *anim.Bal->Script;
    const TAnmSeqRec* seq = table.GetSequence(anim.SequenceIndex);
    if (seq == nullptr || anim.FrameIndex < 0) return false;
    const int frameCount = static_cast<int>(seq->Frames.size());
    if (anim.FrameIndex >= frameCount) return false;
    if (seq->Frames[anim.FrameIndex].Op == static_cast<std::uint16_t>(TAnmOp::Hold)) return false;

    // Zero-wait jumps run in the tick of the frame they lead to. More jumps
    // in one tick than the sequence has frames can only be a cycle: the tick
    // ends there and the cycle goes on at the next one.
    int jumps = 0;
    while (anim.Delay <= 0) {
        const TAnmFrameRec& frame = seq->Frames[anim.FrameIndex];
        anim.Delay = frame.Wait;
        switch (static_cast<TAnmOp>(frame.Op)) {
        case TAnmOp::End:
            anim.FrameIndex = -1;
            return false;
        case TAnmOp::ShowCell:
        case TAnmOp::ShowGroup:
            if (anim.LastDrawn != &frame) RestoreAnim(anim);
            anim.LastDrawn = &frame;
            if (frame.Op == static_cast<std::uint16_t>(TAnmOp::ShowCell)) {
                DrawCell(nullptr, *anim.Bal, frame.Arg, anim.X, anim.Y);
            } else {
                DrawGroup(nullptr, *anim.Bal, frame.Arg, anim.X, anim.Y);
            }
            ++anim.FrameIndex;
            break;
        case TAnmOp::Jump:
            if (frame.Arg == anim.FrameIndex || frame.Arg >= frameCount) {
                anim.FrameIndex = -1;
                return false;
            }
            anim.FrameIndex = frame.Arg;
            if (++jumps > frameCount) break;
            continue;
        case TAnmOp::Hold:
            return true;
        case TAnmOp::ClearWait:
        case TAnmOp::Clear:
            RestoreAnim(anim);
            ++anim.FrameIndex;
            break;
        case TAnmOp::RandomWait:
            anim.Delay = frame.Arg == 0 ? 1 : random.below(frame.Arg) + 1;
            ++anim.FrameIndex;
            break;
        default:
            // Invalid data: the animation stays on this frame, which waits at
            // least the rest of this tick.
            break;
        }
        break;
    }
    --anim.Delay;
    return true;
}

void TDIBBox::RestoreAnim(SOANM& anim) {
    const TAnmFrameRec* drawn = anim.LastDrawn;
    anim.LastDrawn = nullptr;
    if (drawn != nullptr && anim.Bal) restoreFrame(*this, *anim.Bal, *drawn, anim.X, anim.Y);
}

void TDIBBox::ResetAnim(SOANM& anim) {
    RestoreAnim(anim);
    anim.FrameIndex = 0;
    anim.Delay = 0;
}

void TDIBBox::DrawCell(TDIBUnit* dst, const TBal& bal, int cell, int x, int y) {
    TDIBUnit* target = orBackBuffer(*this, dst);
    const auto c = drawableCell(bal, cell);
    if (target == nullptr || !c) return;
    drawCellImage(*this, *target, *c, x, y);
}

void TDIBBox::DrawGroup(TDIBUnit* dst, const TBal& bal, int group, int x, int y) {
    forPartsLastFirst(bal, group,
                      [&](const TAnmPartRec& part) { DrawCell(dst, bal, part.Cell, x + part.DX, y + part.DY); });
}

void TDIBBox::DrawGroupByName(TDIBUnit* dst, const TBal& bal, std::string_view name, int x, int y) {
    const int group = bal.IndexOfGroup(name);
    if (group >= 0) DrawGroup(dst, bal, group, x, y);
}

void TDIBBox::RestoreCell(TDIBUnit* dst, TDIBUnit* src, const TBal& bal, int cell, int x, int y) {
    TDIBUnit* target = orBackBuffer(*this, dst);
    TDIBUnit* source = orBackBuffer(*this, src);
    const auto c = drawableCell(bal, cell);
    if (target == nullptr || source == nullptr || target == source || !c) return;
    restoreCellImage(*this, *target, *source, *c, x, y);
}

void TDIBBox::RestoreGroupByName(TDIBUnit* dst, TDIBUnit* src, const TBal& bal, std::string_view name,
                        int x, int y) {
    forPartsLastFirst(bal, bal.IndexOfGroup(name), [&](const TAnmPartRec& part) {
        RestoreCell(dst, src, bal, part.Cell, x + part.DX, y + part.DY);
    });
}

bool TDIBBox::HitTestCell(const TBal& bal, int cell, int px, int py, int x, int y) {
    const auto r = cellRect(bal, cell, px, py);
    return r && contains(*r, x, y);
}

bool TDIBBox::HitTestGroup(const TBal& bal, int group, int gx, int gy, int x, int y) {
    if (!bal.Script) return false;
    const TAnmGroupRec* g = bal.Script->GetGroup(group);
    if (g == nullptr) return false;
    return std::any_of(g->Parts.begin(), g->Parts.end(), [&](const TAnmPartRec& part) {
        return HitTestCell(bal, part.Cell, gx + part.DX, gy + part.DY, x, y);
    });
}

bool TDIBBox::HitTestAnim(const SOANM& anim, int x, int y) {
    if (anim.LastDrawn == nullptr || anim.FrameIndex < 0 || !anim.Bal) return false;
    const TAnmFrameRec& frame = *anim.LastDrawn;
    if (frame.Op == static_cast<std::uint16_t>(TAnmOp::ShowCell))
        return HitTestCell(*anim.Bal, frame.Arg, anim.X, anim.Y, x, y);
    if (frame.Op == static_cast<std::uint16_t>(TAnmOp::ShowGroup))
        return HitTestGroup(*anim.Bal, frame.Arg, anim.X, anim.Y, x, y);
    return false;
}

int TDIBBox::PartAt(const TBal& bal, int group, int x, int y) {
    if (!bal.Script) return -1;
    const TAnmGroupRec* g = bal.Script->GetGroup(group);
    if (g == nullptr) return -1;
    for (std::size_t i = 0; i < g->Parts.size(); ++i) {
        const TAnmPartRec& part = g->Parts[i];
        if (HitTestCell(bal, part.Cell, part.DX, part.DY, x, y)) return static_cast<int>(i);
    }
    return -1;
}
