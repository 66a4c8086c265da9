// Seen records.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::MarkCgSeen(const char* /*name*/, int /*index*/) {}
void TScnPlay::MarkSceneSeen(const char* /*name*/, int /*index*/) {}
bool TScnPlay::IsCgSeen(const char* /*name*/) { return false; }
int TScnPlay::FindSceneIndex(const char* /*name*/) { return 0; }
bool TScnPlay::IsSceneSeen(const char* /*name*/) { return false; }
void TScnPlay::FilterGalleryMenu() {}
void TScnPlay::FilterReplayMenu() {}
