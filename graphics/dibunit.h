// TDIBUnit: the one bitmap surface type. Pixels are stored the way image
// records carry them: rows bottom-up, each padded to a multiple of 4 bytes,
// 24-bit pixels as blue, green, red (32-bit adds alpha).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/geometry.h"

namespace plat {
class ByteReader;
class File;
}

// Makes a vector's new elements without a value: a buffer that its filler
// writes whole is not zeroed first.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    explicit UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The 40-byte bitmap info header that opens an image record, field by field.
struct TBitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    static constexpr std::size_t kBytes = 40;

    // Reads the 40 bytes field by field; the reader latches a short read.
    static TBitmapInfoHeader Read(plat::ByteReader& in);
};

// Header plus the 1024-byte colour table (or the three masks of 32-bit units).
struct TBitmapInfo {
    TBitmapInfoHeader Header;
    std::array<std::uint8_t, 1024> Colors {};
};

class TDIBUnit {
public:
    TDIBUnit() = default;
    TDIBUnit(const TDIBUnit&) = delete;
    TDIBUnit& operator=(const TDIBUnit&) = delete;

    // Storage kind; ignored once the unit has pixels.
    void SetUseDIBSection(bool use);
    // Zeroed 24-bit pixels; nothing when the unit already has a width.
    void Create(int width, int height, int bits);

    // Record loading from a handle positioned at the record (BM, BC or JFIF).
    void Load(plat::File& handle) { LoadFromHandle(handle, 0, false); }
    void LoadSized(plat::File& handle, int size) { LoadFromHandle(handle, size, false); }
    void LoadAndClose(plat::File& handle) { LoadFromHandle(handle, 0, true); }
    void LoadFromHandle(plat::File& handle, int size, bool closeHandle);

    std::unique_ptr<TDIBUnit> Clone() const;
    std::unique_ptr<TDIBUnit> Resize(int width, int height) const;

    void ResetDirty();
    void UniteDirtyRect(int left, int top, int right, int bottom);
    void AddDirty(int x, int y, int width, int height);
    bool DirtyEmpty() const { return MaxX < MinX || MaxY < MinY; }

    // Row y counted from the top, clamped to the unit; null when it has no rows.
    std::uint8_t* ScanLine(int y);
    const std::uint8_t* ScanLine(int y) const;
    std::uint8_t* Palette() { return Info.Colors.data(); }
    TBitmapInfo& BitmapInfo() { return Info; }
    int BitCount() const { return Info.Header.biBitCount; }
    void Clear();

    // Decodes a TX04 stream into dst. Returns -1 for a missing "TX0"
    // signature, 0 for another version (or a header cut short), else W x H.
    // The last code may run past W x H; callers give spare bytes for that.
    // Stops at the end of src or of dst, whichever comes first, and at a
    // reference outside dst; never reads or writes past either.
    static int DecodeTX04(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

    // The pixel memory (Stride x Height bytes and any spare bytes after them).
    std::span<std::uint8_t> PixelBytes() { return Pixels; }
    std::span<const std::uint8_t> PixelBytes() const { return Pixels; }

    int Width = 0;
    int Height = 0;
    int Stride = 0;
    int BytesPerPixel = 0;
    int HasAlpha = 0;
    TBitmapInfo Info;
    bool Alpha = false;
    bool UseDIBSection = false;
    std::uint8_t* Bits = nullptr;
    std::string Name;
    std::string SourceName;
    int SourceIndex = 0;
    int X = 0;
    int Y = 0;
    TRect ClipSrcRect;
    int ClipDstX = 0;
    int ClipDstY = 0;
    TRect ClipDstRect;
    int MinX = 2000;
    int MinY = 2000;
    int MaxX = 0;
    int MaxY = 0;

    // Spare bytes after the pixels of a loaded unit: the TX04 decoder's last
    // code may run past the image into them.
    static constexpr std::size_t kLoadSpareBytes = 1024;
    // Larger pictures than these are treated as damaged records.
    static constexpr int kMaxSide = 32767;
    static constexpr std::size_t kMaxImageBytes = std::size_t {64} << 20;

private:
    void loadBitmapRecord(plat::File& handle, std::int64_t start, std::span<const std::uint8_t> fileHeader,
                          bool closeHandle);
    void loadJpeg(plat::File& handle, std::int64_t start, int size, bool closeHandle);

    // Replaces the pixel memory with count zeroed bytes and points Bits at it.
    void allocatePixels(std::size_t count);
    // The same with bytes of no set value, for a caller that writes them all.
    void allocateUnfilledPixels(std::size_t count);
    void releasePixels();

    std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>> Pixels;
};
