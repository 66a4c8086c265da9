// Rectangles in pixel coordinates from the top-left corner; Right and Bottom
// are exclusive, as in the platform's RECT.
#pragma once

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    bool empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};
