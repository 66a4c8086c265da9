// A sound library double for tests: every call is recorded as one line
// ("PlayWSM 3", "PlayVoice V.VPK 100 20 100"), and the queries answer what
// the test set (switches on, nothing playing, by default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/scnsound.h"

namespace tools {

// Stands in for TScnSound and keeps its whole state in public members, so a test can set an
// answer, run the code under test and then read Calls. Both text overloads turn arguments into
// strings, and record joins them behind the call's name and appends the line to Calls. Since
// record only ever appends, the order of the lines is the order in which it was called. A test
// interested in one phase can clear Calls before that phase starts.
class RecordingSound final : public TScnSound {
public:
    std::int32_t Init(void* window) override;
    std::int32_t Close() override;
    std::int32_t LoadWSM(const char* path) override;
    std::int32_t GetWSMTrackCount() override;
    std::int32_t GetWSMLabel(std::int32_t track, char* out) override;
    std::int32_t GetWSMName(std::int32_t track, char* out) override;
    std::int32_t PlayWSM(std::int32_t track) override;
    std::int32_t FadeInWSM(std::int32_t track, std::int32_t step) override;
    std::int32_t FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step) override;
    std::int32_t StopWSM() override;
    std::int32_t PauseWSM() override;
    std::int32_t GetWSMPlaying() override;
    std::int32_t GetWSMVolume() override;
    std::int32_t SetWSMVolume(std::int32_t percent) override;
    std::int32_t GetWavVolume() override;
    std::int32_t SetWavVolume(std::int32_t percent) override;
    std::int32_t GetVoiceVolume() override;
    std::int32_t SetVoiceVolume(std::int32_t percent) override;
    std::int32_t SetWSMEnabled(std::int32_t on) override;
    std::int32_t SetVoiceEnabled(std::int32_t on) override;
    std::int32_t SetWavEnabled(std::int32_t on) override;
    std::int32_t GetWSMEnabled() override;
    std::int32_t GetVoiceEnabled() override;
    std::int32_t GetWavEnabled() override;
    std::int32_t PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size,
                         std::int32_t volume, std::int32_t loops) override;
    std::int32_t FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step) override;
    std::int32_t StopWavAll() override;
    std::int32_t PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume) override;
    std::int32_t StopVoice() override;
    std::int32_t IsVoicePlaying() override;
    std::int32_t LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name) override;
    std::int32_t PlayStaticWav(const char* name, std::int32_t volume) override;
    std::int32_t UnloadStaticWav(const char* name) override;

    // Recorded calls, oldest first; the queries (Get*, Is*) are not recorded.
    std::vector<std::string> Calls;
    // Answers of the queries.
    std::int32_t VoiceEnabled = 1;
    // The switches and the playing flags are plain integers, with 0 for off and 1 for on, as in
    // the interface's own signatures.
    std::int32_t WavEnabled = 1;
    std::int32_t WSMEnabled = 1;
    std::int32_t VoicePlaying = 0;
    std::int32_t WSMPlaying = 0;
    std::int32_t WSMVolume = 100;
    std::int32_t WavVolume = 100;
    std::int32_t VoiceVolume = 100;
    std::int32_t TrackCount = 0;
    std::int32_t InitResult = 0;

private:
    // Constructing a std::string from a null pointer is undefined, so a null argument is spelled
    // out as a word and stays visible in the line.
    static std::string text(const char* s) { return s != nullptr ? s : "(null)"; }
    // Decimal without padding, with a leading minus for negative values, so expected lines can be
    // written by hand.
    static std::string text(std::int32_t v) { return std::to_string(v); }
    // One line: the call's name and its arguments, separated by spaces.
    template <class... Args>
    void record(const char* call, const Args&... args) {
        // The fold over the comma operator runs left to right, so arguments land in the order they
        // were passed. A call with three arguments 100, 0 and 5 gives the name followed by " 100 0
        // 5"; a call without arguments gives the bare name with no trailing space. Strings are not
        // quoted, so a space inside one looks like a separator.
        std::string line = call;
        ((line += ' ', line += text(args)), ...);
        Calls.push_back(std::move(line));
    }
};

}  // namespace tools
