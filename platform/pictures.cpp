/*
 * Converts between JPEG data and 24-bit BGR pixels in memory with TurboJPEG. Decoding and encoding
 * are independent: each call creates its own handle and releases it on every return path. Failure
 * is reported as an empty optional or an empty vector.
 */
#include "platform/pictures.h"

#include <turbojpeg.h>

#include <memory>

namespace plat {
namespace {

struct TjCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjCloser>;

// The compressor's output buffer comes from TurboJPEG's allocator, so it must go back through
// tjFree.
struct TjFree {
    void operator()(unsigned char* p) const { tjFree(p); }
};

}  // namespace

std::optional<Picture24> decodeJpeg(std::span<const std::uint8_t> data, std::size_t maxPixelBytes) {
    if (data.empty()) return std::nullopt;
    TjHandle tj(tjInitDecompress());
    if (!tj) return std::nullopt;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return std::nullopt;
    // Checked from the header alone, before any pixel memory is allocated. Widening to size_t
    // first keeps the product from overflowing int.
    if (width <= 0 || height <= 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 > maxPixelBytes)
        return std::nullopt;

    Picture24 out;
    out.Width = width;
    out.Height = height;
    // Rows are packed without padding, so a picture 101 pixels wide has 303 bytes per row.
    out.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    // Warnings (such as data that ends early) still leave a picture; only a
    // fatal error discards it.
    if (tjDecompress2(tj.get(), data.data(), static_cast<unsigned long>(data.size()), out.Pixels.data(), width,
                      width * 3, height, TJPF_BGR, 0) != 0 &&
        tjGetErrorCode(tj.get()) != TJERR_WARNING)
        return std::nullopt;
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* bgr, int width, int height, int pitch, int quality) {
    TjHandle tj(tjInitCompress());
    if (!tj || width <= 0 || height <= 0) return {};
    // A null buffer with size 0 tells TurboJPEG to allocate the output itself.
    unsigned char* raw = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj.get(), bgr, width, pitch, height, TJPF_BGR, &raw, &size, TJSAMP_420, quality, 0);
    // Takes ownership before the result is checked, so a buffer left by a failed call is freed
    // too.
    std::unique_ptr<unsigned char, TjFree> owned(raw);
    if (rc != 0 || raw == nullptr) return {};
    return std::vector<std::uint8_t>(raw, raw + size);
}

}  // namespace plat
