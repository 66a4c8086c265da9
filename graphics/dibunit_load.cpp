// Loading of BM/BC image records and JPEG pictures into a unit.
#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/dibunit.h"
#include "graphics/rowdelta.h"
#include "graphics/tx04.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/pictures.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kJpegPiece = 32000;
// No TX04 code yields more than 255 bytes for two of its own, so a stream
// never decodes to more than 128 bytes for each byte it holds.
constexpr std::int64_t kMaxTx04BytesPerByte = 128;


// Bytes of the colour table that follows the info header.
std::size_t colorTableBytes(const TBitmapInfoHeader& h) {
    switch (h.biBitCount) {
    case 8: return h.biClrUsed == 0 ? 1024 : std::min<std::size_t>(h.biClrUsed, 256) * 4;
    case 32: return 12;
    default: return std::min<std::size_t>(h.biClrUsed, 1024);
    }
}

void putMask(std::uint8_t* at, std::uint32_t mask) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(mask >> (8 * i));
}

}  // namespace

void TDIBUnit::LoadFromHandle(plat::File& handle, int size, bool closeHandle) {
    const std::int64_t start = handle.tell();
    std::array<std::uint8_t, kFileHeaderBytes> fileHeader {};
    if (start < 0 || !handle.readExact(fileHeader)) {
        if (closeHandle) handle.close();
        return;
    }
    if (std::memcmp(fileHeader.data() + 6, "JFIF", 4) == 0) {
        loadJpeg(handle, start, size, closeHandle);
        return;
    }
    loadBitmapRecord(handle, start, fileHeader, closeHandle);
}

void TDIBUnit::loadBitmapRecord(plat::File& handle, std::int64_t start, std::span<const std::uint8_t> fileHeader,
                                bool closeHandle) {
    auto finish = [&] {
        if (closeHandle) handle.close();
    };
    plat::ByteReader file(fileHeader);
    const bool compressed = file.match("BC");
    if (!compressed && !file.match("BM")) return finish();
    const std::uint32_t recordSize = file.u32();
    const std::int16_t screenX = file.i16();
    const std::int16_t screenY = file.i16();
    const std::uint32_t offBits = file.u32();

    std::array<std::uint8_t, TBitmapInfoHeader::kBytes> infoBytes {};
    if (!handle.readExact(infoBytes)) return finish();
    plat::ByteReader infoReader(infoBytes);
    const TBitmapInfoHeader info = TBitmapInfoHeader::Read(infoReader);

    // Sizes that no picture has leave the unit as it was.
    int bytesPerPixel = 0;
    switch (info.biBitCount) {
    case 8: bytesPerPixel = 1; break;
    case 16: bytesPerPixel = 2; break;
    case 24: bytesPerPixel = 3; break;
    case 32: bytesPerPixel = 4; break;
    default: return finish();
    }
    if (info.biWidth <= 0 || info.biHeight <= 0 || info.biWidth > kMaxSide || info.biHeight > kMaxSide) return finish();
    const std::int64_t rowBytes = std::int64_t {info.biWidth} * bytesPerPixel;
    const std::int64_t stride = bytesPerPixel == 4 ? rowBytes : (rowBytes + 3) & ~std::int64_t {3};
    if (stride * info.biHeight > static_cast<std::int64_t>(kMaxImageBytes)) return finish();
    // A compressed picture larger than its record could ever decode to is
    // damaged; without this a pack of tiny records could claim gigabytes.
    const std::int64_t streamBytes = std::max<std::int64_t>(0, std::int64_t {recordSize} - offBits);
    if (compressed && stride * info.biHeight > kMaxTx04BytesPerByte * streamBytes) return finish();

    releasePixels();
    Info = TBitmapInfo {};
    Info.Header = info;
    Width = info.biWidth;
    Height = info.biHeight;
    BytesPerPixel = bytesPerPixel;
    Stride = static_cast<int>(stride);
    Alpha = bytesPerPixel == 4;
    HasAlpha = bytesPerPixel == 4 ? 1 : 0;
    // Only 24- and 32-bit records carry a screen position.
    X = bytesPerPixel >= 3 ? screenX : 0;
    Y = bytesPerPixel >= 3 ? screenY : 0;

    handle.seek(start + kFileHeaderBytes + info.biSize);
    const std::size_t tableBytes = colorTableBytes(info);
    handle.read(Info.Colors.data(), tableBytes);  // a short table leaves zeros
    if (bytesPerPixel == 4) {
        // 32-bit units always use these masks, whatever the record stores.
        Info.Colors.fill(0);
        putMask(Info.Colors.data(), 0xFF0000);
        putMask(Info.Colors.data() + 4, 0xFF00);
        putMask(Info.Colors.data() + 8, 0xFF);
    }

    const std::int64_t pixelsAt = start + offBits;
    handle.seek(pixelsAt);
    const std::size_t imageBytes = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height);
    if (!compressed) {
        // A short read leaves zeros. The handle stays right after the pixels
        // read, which in a pack is the start of the next record.
        allocatePixels(imageBytes + kLoadSpareBytes);
        handle.read(Bits, imageBytes);
        return finish();
    }
    // The decode zeroes whatever it does not write.
    allocateUnfilledPixels(imageBytes + kLoadSpareBytes);

    // The compressed block: at most bfSize bytes, as far as the file goes; cut
    // to what the read gives, so not zeroed first.
    const std::int64_t available = std::max<std::int64_t>(0, handle.size() - pixelsAt);
    std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>> block(
        static_cast<std::size_t>(std::min<std::int64_t>(recordSize, available)));
    const std::int64_t got = handle.read(block);
    block.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    if (closeHandle) {
        handle.close();
    } else {
        handle.seek(start + recordSize);
    }
    // The row delta is undone behind the decoder, on rows no later code reads,
    // while they are still in the cache; the rest once the decode ends.
    int rowsUndone = 0;
    const auto undoRows = [&](std::size_t finalBytes) {
        const int rows = static_cast<int>(std::min<std::size_t>(Height, finalBytes / static_cast<std::size_t>(Stride)));
        rowdelta::undo(Bits, Width, rowsUndone, rows, Stride, BytesPerPixel);
        rowsUndone = std::max(rowsUndone, rows);
    };
    tx04::decode(block, Pixels, BytesPerPixel > 1 ? tx04::FinalBytes(undoRows) : tx04::FinalBytes(), tx04::Rest::Zeroed);
    if (BytesPerPixel > 1) undoRows(imageBytes);
}

void TDIBUnit::loadJpeg(plat::File& handle, std::int64_t start, int size, bool closeHandle) {
    // Exactly size bytes from the record start, read in pieces; the reading
    // ends early at the end of the file or on an error.
    std::vector<std::uint8_t> data;
    handle.seek(start);
    std::size_t remaining = size > 0 ? static_cast<std::size_t>(size) : 0;
    while (remaining > 0) {
        const std::size_t piece = std::min(remaining, kJpegPiece);
        const std::size_t at = data.size();
        data.resize(at + piece);
        const std::int64_t got = handle.read(data.data() + at, piece);
        data.resize(at + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        if (got <= 0) break;
        remaining -= static_cast<std::size_t>(got);
    }
    if (closeHandle) handle.close();

    // Without a size, or when the data cannot be decoded, the unit stays as it was.
    const auto picture = plat::decodeJpeg(data, kMaxImageBytes);
    if (!picture) return;

    releasePixels();
    Width = picture->Width;
    Height = picture->Height;
    BytesPerPixel = 3;
    Stride = (Width * 3 + 3) & ~3;
    Alpha = false;
    HasAlpha = 0;
    Info = TBitmapInfo {};
    Info.Header.biWidth = Width;
    Info.Header.biHeight = Height;
    Info.Header.biBitCount = 24;
    Info.Header.biSizeImage = static_cast<std::uint32_t>(Stride) * static_cast<std::uint32_t>(Height);
    allocatePixels(static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height) + kLoadSpareBytes);
    // The picture's rows run from the top; the unit stores the top row last.
    for (int y = 0; y < Height; ++y) std::memcpy(ScanLine(y), picture->row(y), static_cast<std::size_t>(Width) * 3);
}

TBitmapInfoHeader TBitmapInfoHeader::Read(plat::ByteReader& in) {
    TBitmapInfoHeader h;
    h.biSize = in.u32();
    h.biWidth = in.i32();
    h.biHeight = in.i32();
    h.biPlanes = in.u16();
    h.biBitCount = in.u16();
    h.biCompression = in.u32();
    h.biSizeImage = in.u32();
    h.biXPelsPerMeter = in.i32();
    h.biYPelsPerMeter = in.i32();
    h.biClrUsed = in.u32();
    h.biClrImportant = in.u32();
    return h;
}
