// Fuzzes the animation file loader and every lookup over what it loaded.
#include <cstddef>
#include <cstdint>

#include "graphics/bal.h"
#include "platform/files.h"
#include "tools/scratch.h"

namespace {

unsigned touch(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tools::ScratchDir scratch;
    const std::string path = scratch.write("input.bal", std::span<const std::uint8_t>(data, size));
    plat::File file = plat::File::openReadReal(path);
    TBalRef bal = TBal::Create();
    bal->Load(file);

    volatile unsigned sink = 0;
    bal->IndexOfGroup("Base");
    bal->IndexOfSequence("\x83\x4E\x83\x8A\x83\x62\x83\x4E");
    const TAnm& anm = *bal->Script;
    for (int g = 0; g < anm.GroupCount(); ++g) {
        for (int i = 0; i < anm.PartCount(g); ++i) sink = sink + anm.GetPart(g, i)->Cell;
    }
    for (int s = 0; s < anm.SequenceCount(); ++s) {
        for (int i = 0; i < anm.FrameCount(s); ++i) sink = sink + anm.GetFrame(s, i)->Op;
    }
    const TDBL& cells = *bal->Cells;
    for (int i = -1; i <= cells.Count; ++i) {
        if (const TDblEntryRec* e = cells.GetEntry(i)) sink = sink + e->Flags;
        sink = sink + touch(cells.GetBits(i).Bytes) + touch(cells.GetColorTable(i).Bytes);
    }
    return 0;
}
