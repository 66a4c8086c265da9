// Fuzzes the image pack loader, whole and lazy, and every lookup of the pack:
// the input once as a pack of its own, and once as the recipe for a
// well-formed pack with some of its bytes then overwritten.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "graphics/tmbf.h"
#include "fuzz/fuzz_file.h"
#include "platform/files.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/scratch.h"

namespace {

unsigned touch(const TDIBUnit* unit) {
    if (unit == nullptr) return 0;
    unsigned sum = 0;
    for (auto b : unit->PixelBytes()) sum += b;
    return sum;
}

void loadAndWalk(const tools::ScratchDir& scratch, std::span<const std::uint8_t> bytes) {
    const std::string path = scratch.write("input.mbf", bytes);
    volatile unsigned sink = 0;
    for (std::uint32_t threshold : {TMBF::kLazyThreshold, 0u}) {
        TMBF pack;
        pack.LazyThreshold = threshold;  // 0 makes every pack lazy
        plat::File file = plat::File::openReadReal(path);
        pack.Load(path, file);
        sink = sink + touch(pack.Base.get());
        // Twice over, so that the lazy cache both fills and evicts.
        for (int round = 0; round < 2; ++round) {
            for (int i = -1; i <= pack.Count(); ++i) sink = sink + touch(pack.Unit(i));
        }
        if (pack.Count() > 0) sink = sink + touch(pack.UnitByName(pack.Units.back().Name));
    }
}

std::vector<std::uint8_t> picture(FuzzedDataProvider& in) {
    static constexpr int kDepths[] = {8, 16, 24, 32};
    tools::RecordPicture p = tools::RecordPicture::blank(in.ConsumeIntegralInRange(1, 9), in.ConsumeIntegralInRange(1, 9),
                                                        in.PickValueInArray(kDepths));
    for (auto& b : p.Pixels) b = static_cast<std::uint8_t>(&b - p.Pixels.data());
    plat::ByteWriter out;
    if (in.ConsumeBool()) {
        tools::writeBC(out, p);
    } else {
        tools::writeBM(out, p);
    }
    return out.take();
}

std::vector<std::uint8_t> recipe(FuzzedDataProvider& in) {
    tools::MbfWriter w;
    if (in.ConsumeBool()) w.setBase(picture(in));
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) w.add(in.ConsumeRandomLengthString(20), picture(in));
    auto pack = w.build();
    fuzz::damage(pack, in);
    return pack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tools::ScratchDir scratch;
    loadAndWalk(scratch, std::span<const std::uint8_t>(data, size));
    FuzzedDataProvider in(data, size);
    loadAndWalk(scratch, recipe(in));
    return 0;
}
