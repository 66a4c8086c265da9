#include "graphics/rowgather.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixelrows_simd.h"

namespace {

// Pixels are shuffled four at a time out of one 16-byte window of the source.
constexpr int kUnitPixels = 4;
constexpr int kWindow = 16;
// Runs of neighbouring source pixels at least this long are copied whole.
constexpr int kLongRun = 4;

}  // namespace

void RowGather::plan(std::span<const int> offsets, int bytes, int readable) {
    bytes_ = bytes;
    readable_ = readable;
    offsets_.assign(offsets.begin(), offsets.end());
    const int count = pixelCount();
    runs_.resize(offsets_.size());
    for (int k = count - 1; k >= 0; --k) {
        const auto at = static_cast<std::size_t>(k);
        runs_[at] = k + 1 < count && offsets_[at + 1] == offsets_[at] + bytes ? runs_[at + 1] + 1 : 1;
    }
    bases_.clear();
    masks_.clear();
    segments_.clear();

    // A unit is shuffled when its pixels lie within one readable window, as
    // they do for upscales, copies and mild reductions. A unit of 3-byte
    // pixels stores 16 bytes: the 4 past it must belong to pixels after it.
    const int unitBytes = kUnitPixels * bytes;
    auto addPixels = [&](int first, int n, bool shuffled) {
        if (!segments_.empty() && segments_.back().shuffled == shuffled) {
            segments_.back().count += n;
            return;
        }
        segments_.push_back({first, n, shuffled, static_cast<int>(bases_.size())});
    };
    int k = 0;
    for (; k + kUnitPixels <= count; k += kUnitPixels) {
        const int low = offsets_[static_cast<std::size_t>(k)];
        const int high = offsets_[static_cast<std::size_t>(k + kUnitPixels - 1)] + bytes;
        bool fits = high - low <= kWindow && low + kWindow <= readable && k * bytes + kWindow <= count * bytes;
        for (int j = 1; j < kUnitPixels && fits; ++j)
            fits = offsets_[static_cast<std::size_t>(k + j)] >= low &&
                   offsets_[static_cast<std::size_t>(k + j)] + bytes <= high;
        if (fits) {
            std::uint8_t mask[kWindow];
            std::fill(mask, mask + kWindow, std::uint8_t {0x80});
            for (int b = 0; b < unitBytes; ++b)
                mask[b] =
                    static_cast<std::uint8_t>(offsets_[static_cast<std::size_t>(k + b / bytes)] + b % bytes - low);
            addPixels(k, kUnitPixels, true);
            bases_.push_back(low);
            masks_.insert(masks_.end(), mask, mask + kWindow);
        } else {
            addPixels(k, kUnitPixels, false);
        }
    }
    if (k < count) addPixels(k, count - k, false);
}

void RowGather::copyPixels(std::uint8_t* out, const std::uint8_t* in, int first, int end) const {
    const std::size_t bytes = static_cast<std::size_t>(bytes_);
    const int* offsets = offsets_.data();
    const int* runs = runs_.data();
    // A single 3-byte pixel moves as four bytes when a later pixel (written
    // after it) takes the fourth and the source has that byte.
    const int last = pixelCount() - 1;
    for (int k = first; k < end;) {
        const int run = std::min(runs[k], end - k);
        std::uint8_t* to = out + static_cast<std::size_t>(k) * bytes;
        const std::uint8_t* from = in + offsets[k];
        if (run >= kLongRun) {
            std::memcpy(to, from, static_cast<std::size_t>(run) * bytes);
            k += run;
        } else if (bytes == 4 || (k < last && offsets[k] + 4 <= readable_)) {
            std::memcpy(to, from, 4);
            ++k;
        } else {
            std::memcpy(to, from, 3);
            ++k;
        }
    }
}

void RowGather::run(std::uint8_t* out, const std::uint8_t* in) const {
    const auto& shuffle = simd::kernels().shuffleUnits;
    for (const Segment& s : segments_) {
        if (s.shuffled) {
            const auto at = static_cast<std::size_t>(s.unit);
            shuffle(out + static_cast<std::size_t>(s.first) * static_cast<std::size_t>(bytes_), in, bases_.data() + at,
                    masks_.data() + at * kWindow, s.count / kUnitPixels, kUnitPixels * bytes_);
        } else {
            copyPixels(out, in, s.first, s.first + s.count);
        }
    }
}
