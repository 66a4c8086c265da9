// The pen, the brush and rounded frames on the back buffer.
#include <algorithm>
#include <cmath>

#include "graphics/blitrows.h"
#include "graphics/dibbox.h"

void TDIBBox::SetPen(int style, int width, std::uint32_t colour) { Pen = TPen {style, std::max(width, 1), colour}; }

void TDIBBox::SetNullBrush() { Brush = TBrush {true}; }

namespace {

// Distance of point (px, py) from the outline of the rounded rectangle whose
// outline runs through pixel centres from (l, t) to (r, b), corners rx, ry.
double outlineDistance(double px, double py, double l, double t, double r, double b, double rx, double ry) {
    // Nearest point on the straight part, or the corner ellipse's centre.
    const double cx = std::clamp(px, l + rx, r - rx);
    const double cy = std::clamp(py, t + ry, b - ry);
    const double dx = px - cx;
    const double dy = py - cy;
    const bool inCorner = (px < l + rx || px > r - rx) && (py < t + ry || py > b - ry);
    if (inCorner && rx > 0 && ry > 0) {
        // Radial distance from the ellipse, scaled by its mean radius.
        const double radius = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
        return std::abs(radius - 1.0) * (rx + ry) / 2.0;
    }
    // Distance from the nearest straight edge.
    const double toEdge = std::min({std::abs(px - l), std::abs(px - r), std::abs(py - t), std::abs(py - b)});
    const bool inside = px >= l && px <= r && py >= t && py <= b;
    if (inside) return toEdge;
    return std::max({l - px, px - r, t - py, py - b, 0.0});
}

}  // namespace

void TDIBBox::FrameRoundRect(TRect rect, int cornerWidth, int cornerHeight) {
    TDIBUnit* back = BackBuffer.get();
    if (!blitrows::colourDepth(back) || !Pen || !Brush) return;
    // The outline runs from (left, top) to (right - 1, bottom - 1), the pen
    // centred on it; the hollow brush leaves the inside alone.
    const double l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
    const double rx = std::min(std::max(cornerWidth, 0) / 2.0, (r - l) / 2.0);
    const double ry = std::min(std::max(cornerHeight, 0) / 2.0, (b - t) / 2.0);
    const double half = Pen->Width / 2.0;
    const std::uint8_t red = Pen->Colour & 0xFF, green = (Pen->Colour >> 8) & 0xFF, blue = (Pen->Colour >> 16) & 0xFF;
    const int reach = static_cast<int>(std::ceil(half));
    const int x0 = std::max(rect.Left - reach, 0), x1 = std::min(rect.Right + reach, back->Width);
    const int y0 = std::max(rect.Top - reach, 0), y1 = std::min(rect.Bottom + reach, back->Height);
    // An even pen straddles the outline: it is sampled between pixels.
    const double offset = Pen->Width % 2 == 0 ? 0.5 : 0.0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (outlineDistance(x + offset, y + offset, l, t, r, b, rx, ry) >= half) continue;
            std::uint8_t* p = PixelAddress(back, x, y);
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
    back->AddDirty(rect.Left - 2, rect.Top - 2, rect.Right - rect.Left + 4, rect.Bottom - rect.Top + 4);
}
