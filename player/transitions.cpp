// Transitions and screen effects.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::CmdTransition(const std::uint8_t* /*rec*/) {}
void TScnPlay::StartTransition() {}
void TScnPlay::TransitionStep() {}
void TScnPlay::FinishTransition() {}
void TScnPlay::CmdScreenEffect(const std::uint8_t* /*rec*/) {}
void TScnPlay::ScreenEffectStep() {}
void TScnPlay::FadeRedraw() {}
void TScnPlay::SetEffectLevel(int /*level*/) {}
void TScnPlay::BuildWaveTable() {}
void TScnPlay::BuildNoiseTable() {}
void TScnPlay::ClearWindowDirty() {}
