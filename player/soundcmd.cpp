// Sound and voices.
// TODO: placeholder definitions; replace each with the real one.
#include "player/scnplay.h"

void TScnPlay::CmdMusic(const std::uint8_t* /*rec*/) {}
void TScnPlay::CmdSound(const std::uint8_t* /*rec*/) {}
void TScnPlay::CmdVoice(const std::uint8_t* /*rec*/) {}
void TScnPlay::MusicStop() {}
void TScnPlay::MusicFadeOut() {}
void TScnPlay::MusicFadeIn(int /*track*/, int /*step*/) {}
void TScnPlay::MusicPlay(int /*track*/) {}
void TScnPlay::SoundStopAll() {}
void TScnPlay::SoundPlay(const char* /*name*/, int /*volume*/, int /*loops*/) {}
void TScnPlay::SetVoiceArchive(const char* /*path*/) {}
void TScnPlay::VoiceStop() {}
bool TScnPlay::IsVoicePlaying() { return false; }
bool TScnPlay::IsVoiceMuted(int /*id*/) const { return false; }
void TScnPlay::ReplayVoice() {}
void TScnPlay::PlayInterfaceSound(const char* /*name*/) {}
