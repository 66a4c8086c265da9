// Overlays.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::CmdOverlay(const std::uint8_t* /*rec*/) {}
void TScnPlay::OverlayObject(const std::uint8_t* /*rec*/) {}
void TScnPlay::OverlayAnimation(const std::uint8_t* /*rec*/) {}
void TScnPlay::OverlayPart(const std::uint8_t* /*rec*/) {}
void TScnPlay::StepAnimations() {}
void TScnPlay::WaitAnimation() {}
void TScnPlay::ClearAnimations() {}
void TScnPlay::RedrawWindowBack() {}
