// A player on a screen of its own with the test doubles of its services:
// what every player benchmark starts from.
#pragma once

#include <memory>

#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random.h"
#include "player/scnplay.h"
#include "tools/scratch.h"
#include "tools/soundrecorder.h"

namespace benchstage {

struct PlayerStage {
    explicit PlayerStage(int width = 800, int height = 600) {
        box.CreateScreen(width, height);
        player.SetServices(&sound, &clock, &random);
        player.AttachScreen(&box);
    }
    PlayerStage(const PlayerStage&) = delete;
    PlayerStage& operator=(const PlayerStage&) = delete;

    // Messages are recorded, never shown.
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scoped {dialogs};
    tools::ScratchDir scratch;
    TDIBBox box;
    tools::RecordingSound sound;
    plat::ManualClock clock;
    plat::Random random {1};
    // The player is large: it lives on the heap.
    std::unique_ptr<TScnPlay> owned = std::make_unique<TScnPlay>();
    TScnPlay& player = *owned;
};

}  // namespace benchstage
