// Typed text, markup, waits.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::TypeText() {}
void TScnPlay::FinishTextLine() {}
void TScnPlay::ResumeAfterWait() {}
void TScnPlay::LineWaitStep() {}
void TScnPlay::PageWaitStep() {}
void TScnPlay::CornerWaitStep() {}
void TScnPlay::GetTextCursorPos(tagTXTLAYOUT* /*layout*/, int& /*x*/, int& /*y*/) {}
void TScnPlay::DrawTextNow(tagTXTLAYOUT* /*layout*/, const char* /*text*/) {}
void TScnPlay::DrawStoredLine(tagTXTLAYOUT* /*layout*/) {}
void TScnPlay::RestoreTextLine(TScnWindowRec* /*window*/, const std::uint8_t* /*rec*/) {}
void TScnPlay::RedrawWindows() {}
void TScnPlay::ClearLinkWords() {}
