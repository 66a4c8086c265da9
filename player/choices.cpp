// Choices, link words, script menus.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::CmdButton(const std::uint8_t* /*rec*/) {}
void TScnPlay::CmdSelect(const std::uint8_t* /*rec*/) {}
void TScnPlay::CmdRegisterButton(const std::uint8_t* /*rec*/) {}
void TScnPlay::HoverTest(int /*x*/, int /*y*/) {}
void TScnPlay::FocusNextChoice() {}
void TScnPlay::FocusPrevChoice() {}
void TScnPlay::SelectFocusedChoice() {}
void TScnPlay::FocusChoice(tagSBUTTON* /*button*/) {}
void TScnPlay::UnfocusChoice() {}
void TScnPlay::DrawChoiceNormal(tagSBUTTON* /*button*/) {}
void TScnPlay::ClearChoices() {}
void TScnPlay::DeleteChoices() {}
void TScnPlay::RemoveChoice(const char* /*caption*/) {}
void TScnPlay::HighlightLink() {}
void TScnPlay::UnhighlightLink() {}
void TScnPlay::ClickArea() {}
TMenuMan* TScnPlay::LoadMenu(const char* /*name*/) { return nullptr; }
void TScnPlay::MenuAClick(int /*index*/) {}
void TScnPlay::MenuBClick(int /*index*/) {}
void TScnPlay::MenuFocus(int /*index*/) {}
void TScnPlay::MenuUnFocus(int /*index*/) {}
void TScnPlay::MenuClose(TMenuMan& /*menu*/) {}
void TScnPlay::MenuSound(int /*kind*/) {}
