#include "graphics/dibunit.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 bytes give 15, stored as 16.
int strideFor(int width, int bytesPerPixel) { return (width * bytesPerPixel + 3) & ~3; }

}  // namespace

void TDIBUnit::SetUseDIBSection(bool use) {
    if (Width != 0 || Bits != nullptr) return;
    UseDIBSection = use;
}

// Row pointers taken earlier are invalid after this call.
void TDIBUnit::allocatePixels(std::size_t count) {
    Pixels.assign(count, 0);
    Bits = Pixels.empty() ? nullptr : Pixels.data();
}

void TDIBUnit::allocateUnfilledPixels(std::size_t count) {
    Pixels.clear();
    Pixels.resize(count);
    Bits = Pixels.empty() ? nullptr : Pixels.data();
}

void TDIBUnit::releasePixels() {
    Pixels.clear();
    // clear() alone would keep the capacity, so the memory is asked back separately.
    Pixels.shrink_to_fit();
    Bits = nullptr;
}

// A depth other than 8 or 32 becomes 24. A refused call leaves the unit as it was and reports
// nothing.
void TDIBUnit::Create(int width, int height, int bits) {
    if (Width != 0 || width <= 0 || height <= 0) return;
    // The game creates 24-bit units only; 8-bit (grey palette) and 32-bit
    // (with alpha) units serve rule masks and cells built by tools and tests.
    const int bytesPerPixel = bits == 8 ? 1 : bits == 32 ? 4 : 3;
    Width = width;
    Height = height;
    Alpha = bytesPerPixel == 4;
    HasAlpha = bytesPerPixel == 4 ? 1 : 0;
    BytesPerPixel = bytesPerPixel;
    Stride = strideFor(width, bytesPerPixel);
    Info = TBitmapInfo {};
    Info.Header.biWidth = width;
    Info.Header.biHeight = height;
    Info.Header.biBitCount = static_cast<std::uint16_t>(bytesPerPixel * 8);
    Info.Header.biSizeImage = static_cast<std::uint32_t>(Stride) * static_cast<std::uint32_t>(height);
    if (bytesPerPixel == 1) {
        // Sets blue, green and red of entry i to i; the fourth byte stays 0.
        for (int i = 0; i < 256; ++i) std::memset(&Info.Colors[i * 4], i, 3);
    } else if (bytesPerPixel == 4) {
        Info.Colors[2] = 0xFF;  // red, green and blue masks, little-endian words
        Info.Colors[5] = 0xFF;
        Info.Colors[8] = 0xFF;
    }
    // Allocates one spare row beyond the image, which biSizeImage does not count.
    allocatePixels(static_cast<std::size_t>(height + 1) * static_cast<std::size_t>(Stride));
}

// Names, clip rectangles and the dirty area are not copied; the clone starts with their defaults.
std::unique_ptr<TDIBUnit> TDIBUnit::Clone() const {
    auto copy = std::make_unique<TDIBUnit>();
    copy->Width = Width;
    copy->Height = Height;
    copy->Stride = Stride;
    copy->BytesPerPixel = BytesPerPixel;
    copy->HasAlpha = HasAlpha;
    copy->Alpha = Alpha;
    copy->Info = Info;
    copy->UseDIBSection = UseDIBSection;
    copy->X = X;
    copy->Y = Y;
    const std::size_t image = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height);
    copy->allocatePixels(static_cast<std::size_t>(Height + 1) * static_cast<std::size_t>(Stride));
    // Copies the image rows only, so spare bytes in the clone stay zero. An empty unit has nothing
    // to copy and its clone keeps null Bits.
    if (image > 0 && Pixels.size() >= image) std::memcpy(copy->Bits, Bits, image);
    return copy;
}

// Picks the nearest stored pixel without blending. Impossible sizes or an empty source give an
// empty unit, not null.
std::unique_ptr<TDIBUnit> TDIBUnit::Resize(int width, int height) const {
    auto out = std::make_unique<TDIBUnit>();
    if (width <= 0 || height <= 0 || Width <= 0 || Height <= 0 || BytesPerPixel <= 0) return out;
    out->Width = width;
    out->Height = height;
    out->BytesPerPixel = BytesPerPixel;
    out->HasAlpha = HasAlpha;
    out->Alpha = Alpha;
    out->X = X;
    out->Y = Y;
    out->Info = Info;
    out->Stride = strideFor(width, BytesPerPixel);
    out->Info.Header.biWidth = width;
    out->Info.Header.biHeight = height;
    out->Info.Header.biSizeImage = static_cast<std::uint32_t>(out->Stride) * static_cast<std::uint32_t>(height);
    out->allocatePixels(static_cast<std::size_t>(height + 1) * static_cast<std::size_t>(out->Stride));

    // Integer error counters step through the source: rows are biased one
    // ahead (destination row j takes source row (j + 1) * Hs / h), columns not.
    int sourceRow = 0;
    // Scaling 4 rows to 2 starts the counter at 2; each pass subtracts 4 and steps twice, giving
    // rows 2 and 4, the latter clamped to 3. Columns copy before stepping, giving 0 and 2.
    int rowCounter = height;
    for (int j = 0; j < height; ++j) {
        rowCounter -= Height;
        while (rowCounter <= 0) {
            ++sourceRow;
            rowCounter += height;
        }
        // The last destination row always reaches Height, one past the end, hence the clamp.
        const std::uint8_t* src = ScanLine(std::min(sourceRow, Height - 1));
        std::uint8_t* dst = out->ScanLine(j);
        int sourceColumn = 0;
        int columnCounter = width;
        for (int k = 0; k < width; ++k) {
            std::memcpy(dst + k * BytesPerPixel, src + std::min(sourceColumn, Width - 1) * BytesPerPixel,
                        static_cast<std::size_t>(BytesPerPixel));
            columnCounter -= Width;
            while (columnCounter <= 0) {
                ++sourceColumn;
                columnCounter += width;
            }
        }
    }
    return out;
}

void TDIBUnit::ResetDirty() {
    // Minimum above maximum marks the area as empty, and lets the first rectangle within 0 to 2000
    // replace both ends.
    MinX = MinY = 2000;
    MaxX = MaxY = 0;
}

void TDIBUnit::UniteDirtyRect(int left, int top, int right, int bottom) {
    MinX = std::min(MinX, left);
    MinY = std::min(MinY, top);
    MaxX = std::max(MaxX, right);
    MaxY = std::max(MaxY, bottom);
}

void TDIBUnit::AddDirty(int x, int y, int width, int height) {
    // The bounds are inclusive: x 10 with width 5 ends at 14.
    UniteDirtyRect(x, y, x + width - 1, y + height - 1);
}

std::uint8_t* TDIBUnit::ScanLine(int y) {
    if (Height <= 0 || Bits == nullptr) return nullptr;
    y = std::clamp(y, 0, Height - 1);
    // With 10 rows, row 0 lies 9 strides into the memory and row 9 at its start.
    return Bits + static_cast<std::ptrdiff_t>(Height - 1 - y) * Stride;
}

const std::uint8_t* TDIBUnit::ScanLine(int y) const { return const_cast<TDIBUnit*>(this)->ScanLine(y); }

void TDIBUnit::Clear() {
    // A negative height would turn into a huge unsigned size, so it counts as 0.
    const std::size_t image = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(std::max(Height, 0));
    if (Bits != nullptr) std::memset(Bits, 0, std::min(image, Pixels.size()));
}
