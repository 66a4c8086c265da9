// Pictures and planes.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::CmdPicture(const std::uint8_t* /*rec*/) {}
TDIBUnit* TScnPlay::LoadPicture(const char* /*name*/, int /*x*/, int /*y*/, int /*plane*/) { return nullptr; }
void TScnPlay::RemovePlane(int /*plane*/) {}
void TScnPlay::ClearPlanes() {}
void TScnPlay::ShowPicture(const char* /*name*/) {}
void TScnPlay::ScrollPictureStep() {}
void TScnPlay::WipeInTick() {}
void TScnPlay::WipeInStep() {}
void TScnPlay::RestoreSavedState() {}
void TScnPlay::UnloadImageSets() {}
