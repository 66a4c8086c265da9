// Each method forwards to the export of the same name.
#include "player/scnsound.h"

#include "sound/ondari.h"

// Turns each call on the sound interface into a single library call. Arguments go through
// unchanged and in the same order, and the library's std::int32_t result comes back untranslated,
// so callers deal with its own codes. Nothing here checks a pointer, clamps a number, remembers a
// call or calls another method, so valid arguments and the order of calls are the caller's
// concern.
std::int32_t TOndariSound::Init(void* window) { return OD_Init(window); }
std::int32_t TOndariSound::Close() { return OD_Close(); }
std::int32_t TOndariSound::LoadWSM(const char* path) { return OD_LoadWSM(path); }
std::int32_t TOndariSound::GetWSMTrackCount() { return OD_GetWSMTrackCount(); }
// No length goes along with out, so the caller's buffer must already have room for whatever the
// export writes.
std::int32_t TOndariSound::GetWSMLabel(std::int32_t track, char* out) { return OD_GetWSMLabel(track, out); }
std::int32_t TOndariSound::GetWSMName(std::int32_t track, char* out) { return OD_GetWSMName(track, out); }
std::int32_t TOndariSound::PlayWSM(std::int32_t track) { return OD_PlayWSM(track); }
std::int32_t TOndariSound::FadeInWSM(std::int32_t track, std::int32_t step) { return OD_FadeInWSM(track, step); }
// The three numbers share one type, so a swapped pair would still compile. FadeWSM(100, 0, 5) must
// arrive as from 100, to 0, step 5.
std::int32_t TOndariSound::FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step) { return OD_FadeWSM(from, to, step); }
std::int32_t TOndariSound::StopWSM() { return OD_StopWSM(); }
std::int32_t TOndariSound::PauseWSM() { return OD_PauseWSM(); }
std::int32_t TOndariSound::GetWSMPlaying() { return OD_GetWSMPlaying(); }
std::int32_t TOndariSound::GetWSMVolume() { return OD_GetWSMVolume(); }
// The value is not clamped on the way: 150 arrives as 150 and -1 as -1.
std::int32_t TOndariSound::SetWSMVolume(std::int32_t percent) { return OD_SetWSMVolume(percent); }
std::int32_t TOndariSound::GetWavVolume() { return OD_GetWavVolume(); }
std::int32_t TOndariSound::SetWavVolume(std::int32_t percent) { return OD_SetWavVolume(percent); }
std::int32_t TOndariSound::GetVoiceVolume() { return OD_GetVoiceVolume(); }
std::int32_t TOndariSound::SetVoiceVolume(std::int32_t percent) { return OD_SetVoiceVolume(percent); }
std::int32_t TOndariSound::SetWSMEnabled(std::int32_t on) { return OD_SetWSMEnabled(on); }
std::int32_t TOndariSound::SetVoiceEnabled(std::int32_t on) { return OD_SetVoiceEnabled(on); }
std::int32_t TOndariSound::SetWavEnabled(std::int32_t on) { return OD_SetWavEnabled(on); }
std::int32_t TOndariSound::GetWSMEnabled() { return OD_GetWSMEnabled(); }
std::int32_t TOndariSound::GetVoiceEnabled() { return OD_GetVoiceEnabled(); }
std::int32_t TOndariSound::GetWavEnabled() { return OD_GetWavEnabled(); }
// Two strings and four integers stand side by side, so the compiler can't catch a swap within
// either group; keep the order equal to the export's.
std::int32_t TOndariSound::PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size, std::int32_t volume, std::int32_t loops) { return OD_PlayWav(file, tag, offset, size, volume, loops); }
std::int32_t TOndariSound::FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step) { return OD_FadeOutWav(tag, from, to, step); }
std::int32_t TOndariSound::StopWavAll() { return OD_StopWavAll(); }
std::int32_t TOndariSound::PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume) { return OD_PlayVoice(file, offset, size, volume); }
std::int32_t TOndariSound::StopVoice() { return OD_StopVoice(); }
std::int32_t TOndariSound::IsVoicePlaying() { return OD_IsVoicePlaying(); }
// The name comes last here but first in PlayStaticWav.
std::int32_t TOndariSound::LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name) { return OD_LoadStaticWav(file, offset, size, name); }
std::int32_t TOndariSound::PlayStaticWav(const char* name, std::int32_t volume) { return OD_PlayStaticWav(name, volume); }
std::int32_t TOndariSound::UnloadStaticWav(const char* name) { return OD_UnloadStaticWav(name); }
