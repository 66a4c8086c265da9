// Random compiled scripts run by the player for a bounded number of steps.
// The input holds up to three scripts, entries "A", "B" and "C" of the
// scenario archive, separated by "#--#"; the player starts at "A", so jumps
// and calls between them are reachable. Waits are ended by resuming the
// record loop, so one input runs many records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_file.h"
#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tools/arcwriter.h"
#include "tools/soundrecorder.h"

namespace {

constexpr int kSteps = 64;
constexpr int kRecordBudget = 20000;

std::unique_ptr<TArcLoad> openArchive(const std::string& path) {
    auto arc = std::make_unique<TArcLoad>();
    arc->Open(path);
    return arc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile archiveFile;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    tools::ArcWriter arc;
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        const std::size_t cut = i < 2 ? input.find("#--#") : std::string_view::npos;
        arc.add(names[i], input.substr(0, cut));
        if (cut == std::string_view::npos) break;
        input.remove_prefix(cut + 4);
    }
    const std::vector<std::uint8_t> bytes = arc.build();
    archiveFile.write(bytes.data(), bytes.size());

    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scoped(dialogs);
    TDIBBox box;
    box.CreateScreen(160, 120);
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random(1);
    TScnPlay player;
    player.SetServices(&sound, &clock, &random);
    player.AttachScreen(&box);
    player.ScnArchive = openArchive(archiveFile.path());
    player.DataArchive = openArchive(archiveFile.path());
    player.ImageArchive = openArchive(archiveFile.path());
    player.RecordBudget = kRecordBudget;
    player.OnCommand = [](const char*) { return 0; };
    player.LoadFlagTables();
    player.StartScenario("A");
    for (int step = 0; step < kSteps && player.Running; ++step) {
        if (player.State == psRun) {
            player.RunCommands();
        } else {
            player.Tick(true);
            clock.advance(33);
            if (player.State != psRun && player.State != psEnded) player.State = psRun;
        }
        if (player.State == psEnded) break;
    }
    player.EndScenario();
    return 0;
}
