#include "tools/soundrecorder.h"

namespace tools {

namespace {
std::string arg(const char* s) { return s != nullptr ? std::string(s) : std::string("(null)"); }
std::string arg(std::int32_t v) { return std::to_string(v); }
}  // namespace

std::int32_t RecordingSound::Init(void* window) {
    (void)window;
    record("Init");
    return InitResult;
}
std::int32_t RecordingSound::Close() {
    record("Close");
    return 0;
}
std::int32_t RecordingSound::LoadWSM(const char* path) {
    record(std::string("LoadWSM") + " " + arg(path));
    return 0;
}
std::int32_t RecordingSound::GetWSMTrackCount() {
    return TrackCount;
}
std::int32_t RecordingSound::GetWSMLabel(std::int32_t track, char* out) {
    if (out != nullptr) out[0] = 0;
    record(std::string("GetWSMLabel") + " " + arg(track) + " " + "out");
    return 0;
}
std::int32_t RecordingSound::GetWSMName(std::int32_t track, char* out) {
    if (out != nullptr) out[0] = 0;
    record(std::string("GetWSMName") + " " + arg(track) + " " + "out");
    return 0;
}
std::int32_t RecordingSound::PlayWSM(std::int32_t track) {
    record(std::string("PlayWSM") + " " + arg(track));
    return 0;
}
std::int32_t RecordingSound::FadeInWSM(std::int32_t track, std::int32_t step) {
    record(std::string("FadeInWSM") + " " + arg(track) + " " + arg(step));
    return 0;
}
std::int32_t RecordingSound::FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step) {
    record(std::string("FadeWSM") + " " + arg(from) + " " + arg(to) + " " + arg(step));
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
    return WSMPlaying;
}
std::int32_t RecordingSound::GetWSMVolume() {
    return WSMVolume;
}
std::int32_t RecordingSound::SetWSMVolume(std::int32_t percent) {
    record(std::string("SetWSMVolume") + " " + arg(percent));
    return 0;
}
std::int32_t RecordingSound::GetWavVolume() {
    return WavVolume;
}
std::int32_t RecordingSound::SetWavVolume(std::int32_t percent) {
    record(std::string("SetWavVolume") + " " + arg(percent));
    return 0;
}
std::int32_t RecordingSound::GetVoiceVolume() {
    return VoiceVolume;
}
std::int32_t RecordingSound::SetVoiceVolume(std::int32_t percent) {
    record(std::string("SetVoiceVolume") + " " + arg(percent));
    return 0;
}
std::int32_t RecordingSound::SetWSMEnabled(std::int32_t on) {
    record(std::string("SetWSMEnabled") + " " + arg(on));
    return 0;
}
std::int32_t RecordingSound::SetVoiceEnabled(std::int32_t on) {
    record(std::string("SetVoiceEnabled") + " " + arg(on));
    return 0;
}
std::int32_t RecordingSound::SetWavEnabled(std::int32_t on) {
    record(std::string("SetWavEnabled") + " " + arg(on));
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
std::int32_t RecordingSound::PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size, std::int32_t volume, std::int32_t loops) {
    record(std::string("PlayWav") + " " + arg(file) + " " + arg(tag) + " " + arg(offset) + " " + arg(size) + " " + arg(volume) + " " + arg(loops));
    return 0;
}
std::int32_t RecordingSound::FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step) {
    record(std::string("FadeOutWav") + " " + arg(tag) + " " + arg(from) + " " + arg(to) + " " + arg(step));
    return 0;
}
std::int32_t RecordingSound::StopWavAll() {
    record("StopWavAll");
    return 0;
}
std::int32_t RecordingSound::PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume) {
    record(std::string("PlayVoice") + " " + arg(file) + " " + arg(offset) + " " + arg(size) + " " + arg(volume));
    return 0;
}
std::int32_t RecordingSound::StopVoice() {
    record("StopVoice");
    return 0;
}
std::int32_t RecordingSound::IsVoicePlaying() {
    return VoicePlaying;
}
std::int32_t RecordingSound::LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name) {
    record(std::string("LoadStaticWav") + " " + arg(file) + " " + arg(offset) + " " + arg(size) + " " + arg(name));
    return 0;
}
std::int32_t RecordingSound::PlayStaticWav(const char* name, std::int32_t volume) {
    record(std::string("PlayStaticWav") + " " + arg(name) + " " + arg(volume));
    return 0;
}
std::int32_t RecordingSound::UnloadStaticWav(const char* name) {
    record(std::string("UnloadStaticWav") + " " + arg(name));
    return 0;
}

}  // namespace tools
