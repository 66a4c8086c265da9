// Fuzzes the image pack loader, whole and lazy, and every lookup of the pack.
#include <cstddef>
#include <cstdint>

#include "graphics/tmbf.h"
#include "platform/files.h"
#include "tools/scratch.h"

namespace {

unsigned touch(const TDIBUnit* unit) {
    if (unit == nullptr) return 0;
    unsigned sum = 0;
    for (auto b : unit->PixelBytes()) sum += b;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tools::ScratchDir scratch;
    const std::string path = scratch.write("input.mbf", std::span<const std::uint8_t>(data, size));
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
    return 0;
}
