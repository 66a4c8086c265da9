// Frame tick, input, skip, auto.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

bool TScnPlay::Tick(bool /*stepFrame*/) { return false; }
void TScnPlay::ProcessClick() {}
void TScnPlay::ProcessMouseMove() {}
void TScnPlay::MouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/, int /*y*/) {}
void TScnPlay::MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/, int /*y*/) {}
void TScnPlay::MouseMove(TShiftState /*shift*/, int /*x*/, int /*y*/) {}
void TScnPlay::KeyDown(int /*key*/, TShiftState /*shift*/) {}
void TScnPlay::KeyUp(int /*key*/, TShiftState /*shift*/) {}
void TScnPlay::SetSkip(bool /*on*/) {}
void TScnPlay::CtrlSkipOn() {}
void TScnPlay::CtrlSkipOff() {}
void TScnPlay::SetSkipRead(bool /*on*/) {}
void TScnPlay::SetAutoMode(bool /*on*/) {}
void TScnPlay::Advance() {}
