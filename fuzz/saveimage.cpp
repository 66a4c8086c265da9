// Save files into a running player: raw inputs, or a well-formed image with
// counts taken from the input and then damaged anywhere in its 115 KB.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "fuzz/fuzz_file.h"
#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "player/saveformat.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "tools/scenariowriter.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace {

std::vector<std::uint8_t> wellFormed(FuzzedDataProvider& in) {
    auto image = std::make_unique<TScnSaveImage>();
    TScnPlayState& s = image->PlayState;
    const int frames = in.ConsumeIntegralInRange(0, 3);
    s.CallDepth = frames + 1;
    s.WindowCount = in.ConsumeIntegralInRange(0, 1);
    s.OverlayCount = in.ConsumeIntegralInRange(0, 2);
    s.ChoiceCount = in.ConsumeIntegralInRange(0, 2);
    s.SavedState = in.ConsumeIntegralInRange(0, 20);
    s.Windows[0].LineCount = 1;
    s.Windows[0].TextStore[0] = 4;
    s.Windows[0].TextStore[1] = 9;
    s.Windows[0].TextStore[2] = 'a';
    SetFieldText(s.PlaneRecs[0].Name, "BG");
    s.PlaneRecs[0].State = 1;
    SetFieldText(s.Overlays[0].SetName, "set");
    s.Overlays[1].OverlayKind = 2;
    SetFieldText(s.ChoiceRecs[0].Caption, "c");
    SetFieldText(image->Position.EntryName, "main");
    image->Position.Position = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < frames; ++i) {
        TScnPosRec f;
        SetFieldText(f.EntryName, "main");
        f.Position = in.ConsumeIntegral<std::int32_t>();
        image->CallStack.push_back(f);
    }
    SetFieldText(image->ScriptMenu.MbfName, in.ConsumeBool() ? "menu" : "");
    image->Registers[registerIndex(TRegister::MusicTrack)] = static_cast<std::int16_t>(in.ConsumeIntegralInRange(0, 3));
    return scnsave::Write(*image);
}

// Overwrites bytes anywhere in the file, then maybe cuts it.
void damageAnywhere(std::vector<std::uint8_t>& file, FuzzedDataProvider& in) {
    // Each overwrite takes five bytes. The position is 32 bits wide because the 16 bits that
    // fuzz::damage uses would end at offset 65535, well short of the end of this file. The empty
    // check keeps the modulo from dividing by zero.
    while (in.remaining_bytes() >= 5 && !file.empty()) {
        file[in.ConsumeIntegral<std::uint32_t>() % file.size()] = in.ConsumeIntegral<std::uint8_t>();
    }
    // Reads false when no input is left. Twelve bytes give two overwrites and leave two, so a cut
    // is possible; ten leave none, so the file keeps its size.
    if (in.ConsumeBool()) file.resize(file.size() / 2);
}

// Built once and shared by all runs. Members are set up in order of declaration, so dialogs must
// stay above scoped, which refers to it.
struct World {
    World() {
        box.CreateScreen(800, 600);
        tools::ScenarioWriter scenario;
        // The entry has the name that wellFormed stores in its positions, and it jumps back to
        // itself, so the script does not run off its end.
        scenario.addSource("main", "msg 1\ntext \"\\x82\\xA0\"\npage\nwait 2\njump main\n");
        path = scratch.file("s.scb");
        scenario.save(path);
    }
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scoped {dialogs};
    tools::ScratchDir scratch;
    std::string path;
    TDIBBox box;
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random {1};
    fuzz::InputFile file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    FuzzedDataProvider in(data, size);
    std::vector<std::uint8_t> bytes;
    if (in.ConsumeBool()) {
        bytes = in.ConsumeRemainingBytes<std::uint8_t>();
    } else {
        bytes = wellFormed(in);
        damageAnywhere(bytes, in);
    }
    // Parses the bytes directly first, apart from the player's own load below. The preview is made
    // only from a header that was accepted.
    auto image = std::make_unique<TScnSaveImage>();
    scnsave::Read(bytes, *image);
    TScnSaveHeader header;
    if (scnsave::ReadHeader(bytes, header, nullptr)) scnsave::PreviewLines(header);

    world.file.write(bytes.data(), bytes.size());
    TScnPlay player;
    player.SetServices(&world.sound, &world.clock, &world.random);
    player.AttachScreen(&world.box);
    player.ScnArchive = std::make_unique<TArcLoad>();
    player.ScnArchive->Open(world.path);
    player.LoadFromFile(world.file.path().c_str());
    for (int i = 0; i < 8; ++i) {
        world.clock.advance(33);
        player.Tick(true);
    }
    // The world outlives this run, so without clearing, both recordings would grow with every
    // input.
    world.sound.Calls.clear();
    world.dialogs.messages.clear();
    return 0;
}
