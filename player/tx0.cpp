// TX0 frame animations: full pictures of palette indices shown one after
// another onto Bg, each after its own delay, with the next frame decoded ahead.
#include <algorithm>
#include <cstring>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "player/scnplay.h"

namespace {

// Room after a decoded frame for the last code of a stream to run into.
constexpr std::size_t kSpareBytes = 1024;
constexpr std::uint8_t kTransparent = 255;

}  // namespace

bool TTx0Header::Read(std::span<const std::uint8_t> bytes, TTx0Header& out) {
    if (bytes.size() < kBytes) return false;
    plat::ByteReader in(bytes.first(kBytes));
    in.seek(kFrameCountAt);
    out.FrameCount = in.u32();
    in.seek(kWidthAt);
    out.Width = in.i32();
    out.Height = in.i32();
    in.seek(kPaletteAt);
    in.read(out.Palette);
    in.seek(kFramesAt);
    for (TTx0Frame& frame : out.Frames) {
        frame.Offset = in.u32();
        frame.Size = in.u32();
        frame.Duration = in.u32();
        in.skip(4);
    }
    return in.ok();
}

int TScnPlay::Tx0Decode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> output) {
    return TDIBUnit::DecodeTX04(stream, output);
}

bool TScnPlay::tx0LoadFrame(TArcLoad& archive, int index) {
    if (index < 0 || index >= TTx0Header::kMaxFrames) return false;
    const TTx0Frame& frame = Tx0Header.Frames[static_cast<std::size_t>(index)];
    // A frame must lie inside the entry and fit the compressed-frame buffer.
    const std::uint64_t end = std::uint64_t {frame.Offset} + frame.Size;
    if (frame.Size > Tx0Packed.size() || end > static_cast<std::uint64_t>(std::max(archive.EntrySize, 0))) return false;
    if (archive.Handle.seek(Tx0Start + frame.Offset) < 0) return false;
    const std::span<std::uint8_t> packed(Tx0Packed.data(), frame.Size);
    if (!archive.Handle.readExact(packed)) return false;
    // The decoder stops at the end of the buffer, whatever size the stream declares.
    return Tx0Decode(packed, Tx0Pixels) > 0;
}

void TScnPlay::tx0Show() {
    if (Box == nullptr) return;
    Tx0Blit(BgSurface);
    Box->Blt(nullptr, BgSurface, 0, 0);
}

void TScnPlay::Tx0Play(const char* name, char mode) {
    Tx0Packed = {};
    Tx0Pixels = {};
    Tx0Loop = mode == 'L';
    if (name == nullptr || DataArchive == nullptr) return;
    TArcLoad& archive = *DataArchive;
    if (!archive.OpenFile(name)) return;

    Tx0Name = name;
    Tx0Start = archive.Handle.tell();
    std::vector<std::uint8_t> header(TTx0Header::kBytes);
    const bool haveHeader = archive.EntrySize >= static_cast<int>(TTx0Header::kBytes) && archive.Handle.readExact(header) &&
                            TTx0Header::Read(header, Tx0Header);
    // A damaged animation is treated as missing: the script goes on.
    const std::int64_t stride = (std::int64_t {Tx0Header.Width} + 3) & ~std::int64_t {3};
    const std::int64_t frameBytes = stride * Tx0Header.Height;
    if (!haveHeader || Tx0Header.FrameCount == 0 || Tx0Header.FrameCount > TTx0Header::kMaxFrames ||
        Tx0Header.Width <= 0 || Tx0Header.Height <= 0 || Tx0Header.Width > TDIBUnit::kMaxSide ||
        Tx0Header.Height > TDIBUnit::kMaxSide || frameBytes > static_cast<std::int64_t>(TDIBUnit::kMaxImageBytes)) {
        archive.Close();
        return;
    }
    Tx0Width = Tx0Header.Width;
    Tx0Height = Tx0Header.Height;
    Tx0Stride = static_cast<int>(stride);
    Tx0Packed.assign(static_cast<std::size_t>(frameBytes) + kSpareBytes, 0);
    Tx0Pixels.assign(static_cast<std::size_t>(frameBytes) + kSpareBytes, 0);

    tx0LoadFrame(archive, 0);
    Tx0Frame = 1;
    tx0Show();
    tx0LoadFrame(archive, 1);
    archive.Close();
    NotifyRedraw();
    State = psTx0;
    Tx0LastTime = Clock != nullptr ? Clock->nowMs() : 0;
}

void TScnPlay::Tx0Step() {
    if (Tx0Pixels.empty()) {
        Tx0Stop();
        return;
    }
    const std::uint32_t now = Clock != nullptr ? Clock->nowMs() : 0;
    const std::uint32_t delay = Tx0Header.Frames[static_cast<std::size_t>(Tx0Frame)].Duration * 33u;
    if (now < Tx0LastTime + delay) return;
    Tx0LastTime = now;
    // The end test comes before the frame is shown: the table's last frame never is.
    if (Tx0Frame >= static_cast<int>(Tx0Header.FrameCount) - 1) {
        if (!Tx0Loop) {
            Tx0Stop();
            return;
        }
        Tx0Frame = 0;
    }
    tx0Show();
    NotifyRedraw();
    ++Tx0Frame;
    if (DataArchive == nullptr || !DataArchive->OpenFile(Tx0Name)) return;
    tx0LoadFrame(*DataArchive, Tx0Frame);
    DataArchive->Close();
}

void TScnPlay::Tx0Stop() {
    Tx0Packed = {};
    Tx0Pixels = {};
    State = psRun;
}

void TScnPlay::Tx0Blit(TDIBUnit* surface) {
    if (surface == nullptr || surface->Bits == nullptr || surface->BytesPerPixel < 3 || Tx0Pixels.empty()) return;
    const int rows = std::min(Tx0Height, surface->Height);
    const int columns = std::min(Tx0Width, surface->Width);
    const int bpp = surface->BytesPerPixel;
    const std::uint8_t* palette = Tx0Header.Palette.data();
    // Decoded rows are stored bottom row first; the frame sits at the surface's top-left.
    for (int i = Tx0Height - rows; i < Tx0Height; ++i) {
        const std::uint8_t* in = Tx0Pixels.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(Tx0Stride);
        std::uint8_t* out = surface->ScanLine(Tx0Height - 1 - i);
        for (int j = 0; j < columns; ++j, out += bpp) {
            const std::uint8_t v = in[j];
            if (v == kTransparent) continue;
            std::memcpy(out, palette + static_cast<std::size_t>(v) * 4, 3);
        }
    }
}
