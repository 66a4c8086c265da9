/*
 * Takes sound calls, logs them and plays nothing. Commands pass their name and arguments, in
 * parameter order, to record and return 0, apart from Init. Queries for counts, volumes, switches
 * and playing state return a field and leave no log entry, so code that polls them does not fill
 * the log. The commands assign none of those fields: SetWSMVolume(50) logs the 50 but does not
 * store it in WSMVolume, which GetWSMVolume returns.
 */
#include "tools/soundrecorder.h"

namespace tools {

std::int32_t RecordingSound::Init(void* window) {
    (void)window;
    record("Init");
    // The result comes from a field, so a caller can be given different outcomes of the start; the
    // window handle is not logged.
    return InitResult;
}
std::int32_t RecordingSound::Close() {
    record("Close");
    return 0;
}
std::int32_t RecordingSound::LoadWSM(const char* path) {
    record("LoadWSM", path);
    return 0;
}
std::int32_t RecordingSound::GetWSMTrackCount() {
    return TrackCount;
}
std::int32_t RecordingSound::GetWSMLabel(std::int32_t track, char* out) {
    // Hands back an empty string, so the caller reads a terminated buffer; a non-null out needs
    // room for one char. The log gets the word "out" instead of the address, which could differ
    // from run to run.
    if (out != nullptr) out[0] = 0;
    record("GetWSMLabel", track, "out");
    return 0;
}
std::int32_t RecordingSound::GetWSMName(std::int32_t track, char* out) {
    if (out != nullptr) out[0] = 0;
    record("GetWSMName", track, "out");
    return 0;
}
std::int32_t RecordingSound::PlayWSM(std::int32_t track) {
    record("PlayWSM", track);
    return 0;
}
std::int32_t RecordingSound::FadeInWSM(std::int32_t track, std::int32_t step) {
    record("FadeInWSM", track, step);
    return 0;
}
std::int32_t RecordingSound::FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step) {
    record("FadeWSM", from, to, step);
    return 0;
}
std::int32_t RecordingSound::StopWSM() {
    record("StopWSM");
    return 0;
}
std::int32_t RecordingSound::PauseWSM() {
    record("PauseWSM");
    return 0;
}
std::int32_t RecordingSound::GetWSMPlaying() {
    // PlayWSM, StopWSM and PauseWSM do not assign this field; it has to be set from outside them.
    return WSMPlaying;
}
std::int32_t RecordingSound::GetWSMVolume() {
    return WSMVolume;
}
std::int32_t RecordingSound::SetWSMVolume(std::int32_t percent) {
    record("SetWSMVolume", percent);
    return 0;
}
std::int32_t RecordingSound::GetWavVolume() {
    return WavVolume;
}
std::int32_t RecordingSound::SetWavVolume(std::int32_t percent) {
    record("SetWavVolume", percent);
    return 0;
}
std::int32_t RecordingSound::GetVoiceVolume() {
    return VoiceVolume;
}
std::int32_t RecordingSound::SetVoiceVolume(std::int32_t percent) {
    record("SetVoiceVolume", percent);
    return 0;
}
std::int32_t RecordingSound::SetWSMEnabled(std::int32_t on) {
    record("SetWSMEnabled", on);
    return 0;
}
std::int32_t RecordingSound::SetVoiceEnabled(std::int32_t on) {
    record("SetVoiceEnabled", on);
    return 0;
}
std::int32_t RecordingSound::SetWavEnabled(std::int32_t on) {
    record("SetWavEnabled", on);
    return 0;
}
std::int32_t RecordingSound::GetWSMEnabled() {
    return WSMEnabled;
}
std::int32_t RecordingSound::GetVoiceEnabled() {
    return VoiceEnabled;
}
std::int32_t RecordingSound::GetWavEnabled() {
    return WavEnabled;
}
std::int32_t RecordingSound::PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size,
                                     std::int32_t volume, std::int32_t loops) {
    // The sound is logged as a place in a file, by offset and size, with nothing opened or read
    // here.
    record("PlayWav", file, tag, offset, size, volume, loops);
    return 0;
}
std::int32_t RecordingSound::FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step) {
    record("FadeOutWav", tag, from, to, step);
    return 0;
}
std::int32_t RecordingSound::StopWavAll() {
    record("StopWavAll");
    return 0;
}
std::int32_t RecordingSound::PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume) {
    record("PlayVoice", file, offset, size, volume);
    return 0;
}
std::int32_t RecordingSound::StopVoice() {
    record("StopVoice");
    return 0;
}
std::int32_t RecordingSound::IsVoicePlaying() {
    // Neither PlayVoice nor StopVoice assigns this field, so a loop that waits for it to change
    // goes on until something else sets it.
    return VoicePlaying;
}
std::int32_t RecordingSound::LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name) {
    record("LoadStaticWav", file, offset, size, name);
    return 0;
}
std::int32_t RecordingSound::PlayStaticWav(const char* name, std::int32_t volume) {
    record("PlayStaticWav", name, volume);
    return 0;
}
std::int32_t RecordingSound::UnloadStaticWav(const char* name) {
    record("UnloadStaticWav", name);
    return 0;
}

}  // namespace tools
