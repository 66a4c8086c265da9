// Fuzzes the TX0 frame animation: the header and frame table, each frame's
// stream, and the player's steps over them (a bounded number, with the clock
// moved on so every delay passes). The input is the animation itself, or the
// recipe for a well-formed one with some of its bytes then overwritten.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_file.h"
#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tools/arcwriter.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"
#include "tools/tx0writer.h"

namespace {

std::vector<std::uint8_t> animation(FuzzedDataProvider& in) {
    const int width = in.ConsumeIntegralInRange(1, 40);
    const int height = in.ConsumeIntegralInRange(1, 30);
    tools::Tx0Writer w(width, height);
    for (int i = 0; i < 256; ++i) w.setColour(i, static_cast<std::uint8_t>(i), 1, 2);
    const int frames = in.ConsumeIntegralInRange(1, 6);
    for (int k = 0; k < frames; ++k) {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * (k + 1));
        w.addFrame(indices, in.ConsumeIntegralInRange(0, 3));
    }
    return w.build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const char mode = in.ConsumeBool() ? 'L' : 'N';
    const std::vector<std::uint8_t> bytes = fuzz::rawOrDamaged(in, animation);

    static const tools::ScratchDir scratch;
    tools::ArcWriter archive;
    archive.add("ANIM", bytes);
    const std::string path = scratch.file("data.arc");
    archive.save(path);

    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scoped(dialogs);
    TDIBBox box;
    box.CreateScreen(48, 32);
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random;
    TScnPlay player;
    player.SetServices(&sound, &clock, &random);
    player.AttachScreen(&box);
    player.DataArchive = std::make_unique<TArcLoad>();
    player.DataArchive->Open(path);

    player.Tx0Play("ANIM", mode);
    for (int step = 0; step < 24 && player.State == psTx0; ++step) {
        clock.advance(200);
        player.Tx0Step();
    }
    player.Tx0Stop();
    return 0;
}
