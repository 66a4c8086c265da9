// Save image.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::SaveToFile(const char* /*path*/, const char* /*preview*/) {}
void TScnPlay::BuildSaveImage(const char* /*preview*/) {}
void TScnPlay::LoadFromFile(const char* /*path*/) {}
