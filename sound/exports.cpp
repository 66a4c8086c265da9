// The exported functions: each forwards to the one engine, which exists from
// OD_Init to OD_Close. Exceptions stop here.
#include <cstring>
#include <memory>

#include "sound/ondari.h"
#include "sound/results.h"
#include "sound/soundsystem.h"

namespace {

using ondari::TSoundSystem;

// The engine; the exports are called from one thread.
std::unique_ptr<TSoundSystem> engine;

// Runs a call on the engine and turns both ways of failing into result codes, so that no export
// has to test the pointer or catch anything itself. Whatever the callable returns passes through
// unchanged, be it a code, a count or a volume.
template <typename F>
std::int32_t withEngine(F&& f) {
    if (!engine) return ondari::srNotInitialized;
    try {
        return f(*engine);
    } catch (...) {
        // Every exception gives this one code, whatever its cause, so running out of memory also
        // reads as a failed read.
        return ondari::srReadFailed;
    }
}

// Null text is how a bad track number shows itself here. With a null out nothing is copied, and
// the result still tells whether the track has a text. The copy includes the NUL: a text of 10
// bytes writes 11.
std::int32_t copyText(const char* text, char* out) {
    if (!text) return ondari::srBadTrack;
    if (out) std::memcpy(out, text, std::strlen(text) + 1);
    return ondari::srOk;
}

// Keeps only the low 8 bits of a switch value: 1 stays 1, -1 becomes 255, and 256 becomes 0.
std::uint8_t lowByte(std::int32_t on) { return static_cast<std::uint8_t>(on & 0xFF); }

}  // namespace

OD_EXPORT std::int32_t OD_Init(void* window) {
    if (engine) return ondari::srAlreadyInitialized;
    try {
        // The engine is stored before Init runs and stays there when Init fails. OD_Close has to
        // come before another try, or the next call returns srAlreadyInitialized.
        engine = std::make_unique<TSoundSystem>();
        return engine->Init(window);
    } catch (...) {
        return ondari::srDeviceFailed;
    }
}

OD_EXPORT std::int32_t OD_Close() {
    try {
        // Resetting an empty pointer does nothing, so closing twice, or without a start, still
        // returns srOk. Afterwards OD_Init can build a new engine.
        engine.reset();
    } catch (...) {
    }
    return ondari::srOk;
}

OD_EXPORT std::int32_t OD_LoadWSM(const char* path) {
    // A null path goes on as an empty string, so the engine gets a readable pointer in either
    // case.
    return withEngine([&](TSoundSystem& e) { return e.LoadWSM(path ? path : ""); });
}
OD_EXPORT std::int32_t OD_GetWSMTrackCount() {
    // The count shares its return value with the error codes, so a caller has to rule out negative
    // values before using it as a loop limit.
    return withEngine([](TSoundSystem& e) { return e.TrackCount(); });
}
OD_EXPORT std::int32_t OD_GetWSMLabel(std::int32_t track, char* out) {
    // The text is copied out while the engine is known to exist, so the caller keeps no pointer
    // into it that OD_Close could invalidate.
    return withEngine([&](TSoundSystem& e) { return copyText(e.GetTrackLabel(track), out); });
}
OD_EXPORT std::int32_t OD_GetWSMName(std::int32_t track, char* out) {
    return withEngine([&](TSoundSystem& e) { return copyText(e.GetTrackName(track), out); });
}
OD_EXPORT std::int32_t OD_PlayWSM(std::int32_t track) {
    return withEngine([&](TSoundSystem& e) { return e.PlayWSM(track); });
}
OD_EXPORT std::int32_t OD_FadeInWSM(std::int32_t track, std::int32_t step) {
    return withEngine([&](TSoundSystem& e) { return e.FadeInWSM(track, step); });
}
OD_EXPORT std::int32_t OD_FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step) {
    return withEngine([&](TSoundSystem& e) { return e.FadeWSM(from, to, step); });
}
OD_EXPORT std::int32_t OD_StopWSM() {
    return withEngine([](TSoundSystem& e) { return e.StopWSM(); });
}
OD_EXPORT std::int32_t OD_PauseWSM() {
    return withEngine([](TSoundSystem& e) { return e.PauseWSM(); });
}
OD_EXPORT std::int32_t OD_GetWSMPlaying() {
    // Passes on the engine's current track number as it is, with no conversion to a yes or no.
    return withEngine([](TSoundSystem& e) { return e.CurTrackNo(); });
}
OD_EXPORT std::int32_t OD_GetWSMVolume() {
    // Without an engine this is a negative code and not a volume, so it should not be saved as a
    // setting unchecked.
    return withEngine([](TSoundSystem& e) { return e.WSMVolume(); });
}
OD_EXPORT std::int32_t OD_SetWSMVolume(std::int32_t percent) {
    return withEngine([&](TSoundSystem& e) { return e.SetWSMVolume(percent); });
}
OD_EXPORT std::int32_t OD_GetWavVolume() {
    return withEngine([](TSoundSystem& e) { return e.WavVolume(); });
}
OD_EXPORT std::int32_t OD_SetWavVolume(std::int32_t percent) {
    return withEngine([&](TSoundSystem& e) { return e.SetWavVolume(percent); });
}
OD_EXPORT std::int32_t OD_GetVoiceVolume() {
    return withEngine([](TSoundSystem& e) { return e.VoiceVolume(); });
}
OD_EXPORT std::int32_t OD_SetVoiceVolume(std::int32_t percent) {
    return withEngine([&](TSoundSystem& e) { return e.SetVoiceVolume(percent); });
}
OD_EXPORT std::int32_t OD_SetWSMEnabled(std::int32_t on) {
    // The switch is cut to a byte before the engine sees it, and the two setters below do the
    // same.
    return withEngine([&](TSoundSystem& e) { return e.SetWSMEnabled(lowByte(on)); });
}
OD_EXPORT std::int32_t OD_SetVoiceEnabled(std::int32_t on) {
    return withEngine([&](TSoundSystem& e) { return e.SetVoiceEnabled(lowByte(on)); });
}
OD_EXPORT std::int32_t OD_SetWavEnabled(std::int32_t on) {
    return withEngine([&](TSoundSystem& e) { return e.SetWavEnabled(lowByte(on)); });
}
OD_EXPORT std::int32_t OD_GetWSMEnabled() {
    // Widens the engine's value to the 32-bit return type; the braces make the compiler reject a
    // type that would not fit.
    return withEngine([](TSoundSystem& e) { return std::int32_t{e.GetWSMEnabled()}; });
}
OD_EXPORT std::int32_t OD_GetVoiceEnabled() {
    return withEngine([](TSoundSystem& e) { return std::int32_t{e.GetVoiceEnabled()}; });
}
OD_EXPORT std::int32_t OD_GetWavEnabled() {
    return withEngine([](TSoundSystem& e) { return std::int32_t{e.GetWavEnabled()}; });
}
OD_EXPORT std::int32_t OD_PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size,
                                  std::int32_t volume, std::int32_t loops) {
    // File and tag go on as given; no null is replaced here as it is in OD_LoadWSM.
    return withEngine([&](TSoundSystem& e) { return e.PlayWav(file, tag, offset, size, volume, loops); });
}
OD_EXPORT std::int32_t OD_FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step) {
    return withEngine([&](TSoundSystem& e) { return e.FadeOutWav(tag, from, to, step); });
}
OD_EXPORT std::int32_t OD_StopWavAll() {
    return withEngine([](TSoundSystem& e) { return e.StopWavAll(); });
}
OD_EXPORT std::int32_t OD_PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume) {
    return withEngine([&](TSoundSystem& e) { return e.PlayVoice(file, offset, size, volume); });
}
OD_EXPORT std::int32_t OD_StopVoice() {
    return withEngine([](TSoundSystem& e) { return e.StopVoice(); });
}
OD_EXPORT std::int32_t OD_IsVoicePlaying() {
    // Gives exactly 1 or 0, while a missing engine gives a negative code. Compare with 1, since a
    // plain non-zero test would take the failure for a playing voice.
    return withEngine([](TSoundSystem& e) { return std::int32_t{e.IsVoicePlaying() ? 1 : 0}; });
}
OD_EXPORT std::int32_t OD_LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name) {
    return withEngine([&](TSoundSystem& e) { return e.LoadStaticWav(file, offset, size, name); });
}
OD_EXPORT std::int32_t OD_PlayStaticWav(const char* name, std::int32_t volume) {
    // The name is the only link to the loaded sound: no handle is returned to the caller by any of
    // the three static sound calls.
    return withEngine([&](TSoundSystem& e) { return e.PlayStaticWav(name, volume); });
}
OD_EXPORT std::int32_t OD_UnloadStaticWav(const char* name) {
    return withEngine([&](TSoundSystem& e) { return e.UnloadStaticWav(name); });
}
