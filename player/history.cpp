// History.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::AddHistoryLine(const char* /*text*/) {}
void TScnPlay::AddHistoryName(const char* /*name*/) {}
void TScnPlay::ClearHistory() {}
const char* TScnPlay::GetHistoryLine(int /*i*/) const { return nullptr; }
void TScnPlay::LoadHistoryScrollBar(const char* /*name*/) {}
void TScnPlay::ToggleHistory() {}
void TScnPlay::OpenHistory() {}
void TScnPlay::CloseHistory() {}
void TScnPlay::DrawHistoryPage() {}
bool TScnPlay::HistoryHover(int /*x*/, int /*y*/) { return false; }
void TScnPlay::ScrollBarClick(int /*index*/) {}
void TScnPlay::MouseWheelDown() {}
void TScnPlay::MouseWheelUp() {}
