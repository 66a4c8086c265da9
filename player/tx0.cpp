// TX0 frame animations.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::Tx0Play(const char* /*name*/, char /*mode*/) {}
void TScnPlay::Tx0Step() {}
void TScnPlay::Tx0Stop() {}
void TScnPlay::Tx0Blit(TDIBUnit* /*surface*/) {}
