// Interpreter.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

bool TScnPlay::RunCommands() { return false; }
void TScnPlay::LoadScenario(const char* /*entry*/) {}
void TScnPlay::StartScenario(const char* /*entry*/) {}
void TScnPlay::JumpTo(const char* /*target*/) {}
void TScnPlay::CmdJump(const std::uint8_t* /*rec*/) {}
void TScnPlay::ReturnFromCall() {}
void TScnPlay::SkipToElseOrEndif() {}
void TScnPlay::SkipToEndif() {}
char TScnPlay::PeekNextKind() const { return 0; }
int TScnPlay::FindNextWindowId() const { return 0; }
void TScnPlay::CmdFlag(const std::uint8_t* /*rec*/) {}
void TScnPlay::CmdRegister(const std::uint8_t* /*rec*/) {}
void TScnPlay::CmdWaitFrames(const std::uint8_t* /*rec*/) {}
int TScnPlay::CmdHost(const std::uint8_t* /*rec*/) { return 0; }
void TScnPlay::ResetVariables() {}
void TScnPlay::ClearCallStack() {}
void TScnPlay::EndScenario() {}
void TScnPlay::LoadFlagTables() {}
void TScnPlay::ResetTransient() {}
std::uint8_t TScnPlay::FlagAt(int /*index*/) const { return 0; }
std::int16_t TScnPlay::RegisterAt(int /*index*/) const { return 0; }
void TScnPlay::SetFlag(int /*index*/, std::uint8_t /*value*/) {}
void TScnPlay::SetRegister(int /*index*/, std::int16_t /*value*/) {}
