// The image record loader over arbitrary files. The first byte picks how the
// rest becomes the file: as it is, behind a well-formed BM or BC header whose
// sizes come from the input, or as byte flips over a valid JPEG. The file is
// then loaded twice from one handle kept open (the second with the file's
// size, which reaches JPEG decoding), and once more closing the handle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "graphics/dibunit.h"
#include "platform/bytes.h"
#include "platform/pictures.h"
#include "tools/imagerecord.h"
#include "tools/tx04writer.h"

namespace {

std::vector<std::uint8_t> validJpeg() {
    std::vector<std::uint8_t> bgr(24 * 16 * 3);
    for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<std::uint8_t>(i * 5);
    return plat::encodeJpeg(bgr.data(), 24, 16, 24 * 3, 75);
}

std::vector<std::uint8_t> makeFile(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return {data, data + size};
    plat::ByteReader in({data + 1, size - 1});
    switch (data[0] % 4) {
    case 1:
    case 2: {
        // A picture header with sizes from the input, then the rest as the
        // pixels (BM) or the codes of a TX04 stream (BC).
        tools::RecordPicture p;
        p.Width = 1 + in.u8() % 48;
        p.Height = 1 + in.u8() % 48;
        p.BitCount = (int[]) {8, 16, 24, 32}[in.u8() % 4];
        p.ClrUsed = in.u8() % 20;
        p.X = static_cast<std::int16_t>(in.u16());
        const auto rest = in.take(in.remaining());
        plat::ByteWriter out;
        if (data[0] % 4 == 1) {
            p.Pixels.assign(rest.begin(), rest.end());
            tools::writeBM(out, p);
        } else {
            tools::Tx04Writer stream(static_cast<std::int16_t>(p.stride()), static_cast<std::int16_t>(p.Height), 1, 2);
            stream.raw(rest);
            tools::writeBCStream(out, p, stream.bytes());
        }
        return out.take();
    }
    case 3: {
        static const std::vector<std::uint8_t> jpeg = validJpeg();
        std::vector<std::uint8_t> out = jpeg;
        // Pairs of (position, xor) flips, and a cut from the last byte.
        while (in.ok() && in.remaining() >= 3) {
            const std::size_t at = in.u16() % out.size();
            out[at] ^= in.u8();
        }
        if (in.remaining() > 0) out.resize(out.size() - in.u8() % out.size() / 2);
        return out;
    }
    default: return {data + 1, data + size};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = makeFile(data, size);
    fuzz::InputFile& file = fuzz::inputFile();
    file.write(bytes.data(), bytes.size());
    plat::File handle = plat::File::openReadReal(file.path());
    TDIBUnit first;
    first.Load(handle);
    TDIBUnit second;
    second.LoadSized(handle, static_cast<int>(bytes.size()));
    handle.seek(0);
    TDIBUnit third;
    third.LoadSized(handle, static_cast<int>(bytes.size()));
    TDIBUnit fourth;
    fourth.LoadAndClose(handle);
    return 0;
}
