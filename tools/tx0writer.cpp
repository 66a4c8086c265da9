/*
 * Collects a palette and TX04 streams and assembles them into one TX0 file. addSolidFrame goes
 * through addFrame, which encodes the picture and hands the stream to addStream, where ready-made
 * streams also enter. build then writes the header and the frame table, followed by the streams in
 * the order they were added. It changes nothing in the writer, so it can be called again after
 * more frames are added.
 */
#include "tools/tx0writer.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "tools/tx04writer.h"

namespace tools {

Tx0Writer::Tx0Writer(int width, int height) : width_(width), height_(height) {}

void Tx0Writer::setColour(int index, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    // An index outside the palette is ignored. Each entry takes 4 bytes, and the fourth stays
    // zero.
    if (index < 0 || index > 255) return;
    const auto at = static_cast<std::size_t>(index) * 4;
    palette_[at] = blue;
    palette_[at + 1] = green;
    palette_[at + 2] = red;
}

int Tx0Writer::addFrame(std::span<const std::uint8_t> indices, std::uint32_t duration) {
    // Rounds the width up to a multiple of 4, so 5 becomes 8; the padding bytes are zero.
    const int stride = (width_ + 3) & ~3;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_), 0);
    for (int y = 0; y < height_; ++y) {
        const std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        // Stops at the first row that indices cannot fill completely; that row and the ones after
        // it keep index 0.
        if (from + static_cast<std::size_t>(width_) > indices.size()) break;
        std::memcpy(stored.data() + static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(stride),
                    indices.data() + from, static_cast<std::size_t>(width_));
    }
    return addStream(encodeTX04(stored, stride, height_), duration);
}

int Tx0Writer::addSolidFrame(std::uint8_t index, std::uint32_t duration) {
    const std::vector<std::uint8_t> indices(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), index);
    return addFrame(indices, duration);
}

int Tx0Writer::addStream(std::vector<std::uint8_t> stream, std::uint32_t duration) {
    frames_.push_back({std::move(stream), duration});
    return static_cast<int>(frames_.size()) - 1;
}

std::vector<std::uint8_t> Tx0Writer::build() const {
    plat::ByteWriter out;
    out.zeros(8);
    // Any count from 0 up replaces the real one in the header, but the table and the streams still
    // follow the stored frames.
    out.u32(static_cast<std::uint32_t>(frameCount_ >= 0 ? frameCount_ : static_cast<std::int64_t>(frames_.size())));
    out.zeros(56);
    out.i32(width_);
    out.i32(height_);
    out.zeros(32);
    out.bytes(palette_);
    // The frame table: up to 256 entries, the streams following the header in order.
    std::uint32_t offset = static_cast<std::uint32_t>(kHeaderBytes);
    // The table always has 256 entries of 16 bytes. Together with the 108 bytes of fields and the
    // 1024 of the palette that makes 5228, the offset of the first stream. If that stream has 100
    // bytes, the second starts at 5328.
    for (int i = 0; i < kMaxFrames; ++i) {
        if (i < static_cast<int>(frames_.size())) {
            const Frame& frame = frames_[static_cast<std::size_t>(i)];
            out.u32(offset);
            out.u32(static_cast<std::uint32_t>(frame.stream.size()));
            out.u32(frame.duration);
            offset += static_cast<std::uint32_t>(frame.stream.size());
        } else {
            out.zeros(12);
        }
        out.zeros(4);
    }
    // Uses the same limit as the table, so a frame past the 256th gets neither an entry nor its
    // bytes in the file.
    for (int i = 0; i < std::min(kMaxFrames, static_cast<int>(frames_.size())); ++i)
        out.bytes(frames_[static_cast<std::size_t>(i)].stream);
    return out.take();
}

}  // namespace tools
