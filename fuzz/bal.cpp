// Fuzzes the animation file loader and every lookup over what it loaded: the
// input once as a file of its own, and once as the recipe for a well-formed
// file of any table and bank version with some of its bytes then overwritten,
// so that damage deep inside the sections is reached too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "graphics/bal.h"
#include "fuzz/fuzz_file.h"
#include "platform/files.h"
#include "tools/balwriter.h"
#include "tools/scratch.h"

namespace {

// Reads each byte, so under a sanitizer a span that reaches past its buffer is caught here. An
// empty span gives 0.
unsigned touch(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    return sum;
}

void loadAndWalk(const tools::ScratchDir& scratch, std::span<const std::uint8_t> bytes) {
    const std::string path = scratch.write("input.bal", bytes);
    plat::File file = plat::File::openReadReal(path);
    TBalRef bal = TBal::Create();
    // The result is not looked at, so the walk below also runs over whatever a failed load leaves
    // behind. Script and Cells must point at objects even then, as both are dereferenced.
    bal->Load(file);

    // Writes to a volatile must be kept, so the compiler cannot drop the lookups whose results are
    // summed into it.
    volatile unsigned sink = 0;
    sink = sink + bal->IndexOfGroup("Base") + bal->IndexOfSequence("\x83\x4E\x83\x8A\x83\x62\x83\x4E");
    const TAnm& anm = *bal->Script;
    for (int g = 0; g < anm.GroupCount(); ++g) {
        for (int i = 0; i < anm.PartCount(g); ++i) sink = sink + anm.GetPart(g, i)->Cell;
    }
    for (int s = 0; s < anm.SequenceCount(); ++s) {
        for (int i = 0; i < anm.FrameCount(s); ++i) sink = sink + anm.GetFrame(s, i)->Op;
    }
    const TDBL& cells = *bal->Cells;
    // Starts one below the first index and ends one past the last: with Count 3 it asks for -1 to
    // 3. GetEntry may return null there, but GetBits and GetColorTable must still return spans
    // that can be read.
    for (int i = -1; i <= cells.Count; ++i) {
        if (const TDblEntryRec* e = cells.GetEntry(i)) sink = sink + e->Flags;
        sink = sink + touch(cells.GetBits(i).Bytes) + touch(cells.GetColorTable(i).Bytes);
    }
}

// Once the input runs out, the provider returns the lowest value of a range and empty strings, so
// a short input still builds a complete file.
std::vector<std::uint8_t> recipe(FuzzedDataProvider& in) {
    const int anmVersion = in.ConsumeIntegralInRange(0, 9);
    const int dbVersion = in.ConsumeIntegralInRange(0, 3);
    std::vector<TAnmGroupRec> groups(in.ConsumeIntegralInRange(0, 3));
    for (auto& g : groups) {
        g.Name = in.ConsumeRandomLengthString(30);
        g.Parts.resize(in.ConsumeIntegralInRange(0, 4));
        for (auto& p : g.Parts) p.Cell = in.ConsumeIntegral<std::uint8_t>();
    }
    std::vector<TAnmSeqRec> sequences(in.ConsumeIntegralInRange(0, 3));
    for (auto& s : sequences) {
        s.Name = in.ConsumeRandomLengthString(30);
        s.Frames.resize(in.ConsumeIntegralInRange(0, 4));
        for (auto& f : s.Frames) f.Op = in.ConsumeIntegralInRange(0, 7);
    }
    std::vector<tools::DbCell> cells(in.ConsumeIntegralInRange(0, 4));
    for (auto& c : cells) {
        const int w = in.ConsumeIntegralInRange(1, 9);
        const int h = in.ConsumeIntegralInRange(1, 9);
        switch (in.ConsumeIntegralInRange(0, 2)) {
        // One byte per pixel here and four in the next case: a 5 by 3 cell takes 15 or 60. The
        // colour table is left empty.
        case 0: c.Image = tools::cellImage8(w, h, {}, std::vector<std::uint8_t>(w * h, 1)); break;
        case 1: c.Image = tools::cellImage32(w, h, std::vector<std::uint8_t>(w * h * 4, 2)); break;
        default: break;  // no image
        }
    }
    auto file = tools::writeBal(tools::writeAnmTable(anmVersion, groups, sequences), tools::writeDbBank(dbVersion, cells));
    // Must come last, as it uses up the remaining input, three bytes for each overwrite.
    fuzz::damage(file, in);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tools::ScratchDir scratch;
    loadAndWalk(scratch, std::span<const std::uint8_t>(data, size));
    FuzzedDataProvider in(data, size);
    loadAndWalk(scratch, recipe(in));
    return 0;
}
