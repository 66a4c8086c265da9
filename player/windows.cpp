// Message windows.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::CmdWindow(const char* /*name*/) {}
void TScnPlay::OpenWindow(tagTXTLAYOUT* /*layout*/) {}
void TScnPlay::CloseWindowLayer(tagTXTLAYOUT* /*layout*/) {}
void TScnPlay::CloseSubWindow() {}
TScnWindowRec* TScnPlay::NewWindowRecord(tagTXTLAYOUT* /*layout*/) { return nullptr; }
void TScnPlay::BeginPage(TScnWindowRec* /*window*/) {}
void TScnPlay::ShowTextWindow() {}
void TScnPlay::ShowTextWindowQuick() {}
void TScnPlay::CmdSpeaker(const std::uint8_t* /*rec*/) {}
void TScnPlay::DrawNamePlate() {}
void TScnPlay::LoadFace(tagTXTLAYOUT* /*layout*/, const char* /*name*/) {}
void TScnPlay::ShowEventName(const char* /*name*/) {}
void TScnPlay::LoadUiResources() {}
void TScnPlay::ToggleWindowHidden() {}
void TScnPlay::CaptureScreen() {}
void TScnPlay::NotifyWindowShown() {}
std::string TScnPlay::GetCurrentWindowName() const { return {}; }
void TScnPlay::SetTextSpeed(int /*speed*/) {}
void TScnPlay::SetAutoTextSpeed(int /*speed*/) {}
void TScnPlay::SetAutoWait(int /*wait*/) {}
void TScnPlay::SetLineWait(int /*wait*/) {}
