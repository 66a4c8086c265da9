// The sound library's exported interface: plain C functions, every one
// returning 0 (or the value asked for) on success and a negative result code
// on failure. Strings are CP932; paths are Windows-style game paths.
#pragma once

#include <cstdint>

// C linkage keeps the names unmangled, so they can be looked up by their plain text, and it rules
// out overloads. The visibility attribute keeps them exported even when the library is built with
// hidden symbols by default.
#define OD_EXPORT extern "C" __attribute__((visibility("default")))

// Comes first: until it has created the engine, the other calls, apart from OD_Close, return
// srNotInitialized.
OD_EXPORT std::int32_t OD_Init(void* window);
// Destroys the engine and always returns 0.
OD_EXPORT std::int32_t OD_Close();
OD_EXPORT std::int32_t OD_LoadWSM(const char* path);
OD_EXPORT std::int32_t OD_GetWSMTrackCount();
// No size is passed for out, so the caller must provide room for the whole text and its NUL.
OD_EXPORT std::int32_t OD_GetWSMLabel(std::int32_t track, char* out);
OD_EXPORT std::int32_t OD_GetWSMName(std::int32_t track, char* out);
OD_EXPORT std::int32_t OD_PlayWSM(std::int32_t track);
OD_EXPORT std::int32_t OD_FadeInWSM(std::int32_t track, std::int32_t step);
OD_EXPORT std::int32_t OD_FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step);
OD_EXPORT std::int32_t OD_StopWSM();
OD_EXPORT std::int32_t OD_PauseWSM();
OD_EXPORT std::int32_t OD_GetWSMPlaying();
OD_EXPORT std::int32_t OD_GetWSMVolume();
OD_EXPORT std::int32_t OD_SetWSMVolume(std::int32_t percent);
OD_EXPORT std::int32_t OD_GetWavVolume();
OD_EXPORT std::int32_t OD_SetWavVolume(std::int32_t percent);
OD_EXPORT std::int32_t OD_GetVoiceVolume();
OD_EXPORT std::int32_t OD_SetVoiceVolume(std::int32_t percent);
// Only the low byte of on counts, here and in the next two calls.
OD_EXPORT std::int32_t OD_SetWSMEnabled(std::int32_t on);
OD_EXPORT std::int32_t OD_SetVoiceEnabled(std::int32_t on);
OD_EXPORT std::int32_t OD_SetWavEnabled(std::int32_t on);
OD_EXPORT std::int32_t OD_GetWSMEnabled();
OD_EXPORT std::int32_t OD_GetVoiceEnabled();
OD_EXPORT std::int32_t OD_GetWavEnabled();
// The tag given here is what OD_FadeOutWav takes, while OD_StopWavAll needs none.
OD_EXPORT std::int32_t OD_PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size,
                                  std::int32_t volume, std::int32_t loops);
OD_EXPORT std::int32_t OD_FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step);
OD_EXPORT std::int32_t OD_StopWavAll();
OD_EXPORT std::int32_t OD_PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume);
OD_EXPORT std::int32_t OD_StopVoice();
OD_EXPORT std::int32_t OD_IsVoicePlaying();
// The name given here is the one to pass to OD_PlayStaticWav and OD_UnloadStaticWav.
OD_EXPORT std::int32_t OD_LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name);
OD_EXPORT std::int32_t OD_PlayStaticWav(const char* name, std::int32_t volume);
OD_EXPORT std::int32_t OD_UnloadStaticWav(const char* name);
