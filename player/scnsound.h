// The player's and the shell's way to the sound library. TOndariSound calls
// the OD_ exports of libOndari.so; tests use tools::RecordingSound. Every
// method mirrors one export and returns what it returns.
#pragma once

#include <cstdint>

// Separates the code that wants sound from the library that makes it: callers work through this
// interface, and the object behind it decides where a call lands. It holds no data and all its
// operations are pure virtual, so an implementation must define every one before it can be
// instantiated. WSM playback is started by track number, a wav is faded by its tag and a static
// wav is played by its name, while the voice calls carry no such key.
class TScnSound {
public:
    // Virtual so that deleting an implementation through a TScnSound pointer runs its own
    // destructor. The default body does not call Close, so closing the library stays a separate
    // step for the owner.
    virtual ~TScnSound() = default;

    virtual std::int32_t Init(void* window) = 0;
    virtual std::int32_t Close() = 0;
    virtual std::int32_t LoadWSM(const char* path) = 0;
    virtual std::int32_t GetWSMTrackCount() = 0;
    // The caller owns out and must size it beforehand, as the signature has no way to state its
    // length; GetWSMName works the same way.
    virtual std::int32_t GetWSMLabel(std::int32_t track, char* out) = 0;
    virtual std::int32_t GetWSMName(std::int32_t track, char* out) = 0;
    virtual std::int32_t PlayWSM(std::int32_t track) = 0;
    virtual std::int32_t FadeInWSM(std::int32_t track, std::int32_t step) = 0;
    // Unlike FadeInWSM, this takes no track, only the two end values and the step.
    virtual std::int32_t FadeWSM(std::int32_t from, std::int32_t to, std::int32_t step) = 0;
    virtual std::int32_t StopWSM() = 0;
    virtual std::int32_t PauseWSM() = 0;
    virtual std::int32_t GetWSMPlaying() = 0;
    virtual std::int32_t GetWSMVolume() = 0;
    virtual std::int32_t SetWSMVolume(std::int32_t percent) = 0;
    virtual std::int32_t GetWavVolume() = 0;
    virtual std::int32_t SetWavVolume(std::int32_t percent) = 0;
    virtual std::int32_t GetVoiceVolume() = 0;
    virtual std::int32_t SetVoiceVolume(std::int32_t percent) = 0;
    // The switches are separate calls from the volumes, so an implementation receives both
    // settings independently. The argument is an integer, not a bool, so values other than 0 and 1
    // can reach it too.
    virtual std::int32_t SetWSMEnabled(std::int32_t on) = 0;
    virtual std::int32_t SetVoiceEnabled(std::int32_t on) = 0;
    virtual std::int32_t SetWavEnabled(std::int32_t on) = 0;
    virtual std::int32_t GetWSMEnabled() = 0;
    virtual std::int32_t GetVoiceEnabled() = 0;
    virtual std::int32_t GetWavEnabled() = 0;
    // The caller chooses the tag here and must pass the same one to FadeOutWav, which gets neither
    // file nor offset to find the sound by.
    virtual std::int32_t PlayWav(const char* file, const char* tag, std::int32_t offset, std::int32_t size,
                                 std::int32_t volume, std::int32_t loops) = 0;
    virtual std::int32_t FadeOutWav(const char* tag, std::int32_t from, std::int32_t to, std::int32_t step) = 0;
    virtual std::int32_t StopWavAll() = 0;
    virtual std::int32_t PlayVoice(const char* file, std::int32_t offset, std::int32_t size, std::int32_t volume) = 0;
    virtual std::int32_t StopVoice() = 0;
    virtual std::int32_t IsVoicePlaying() = 0;
    // The file, offset and size are given only here; PlayStaticWav and UnloadStaticWav refer to
    // the sound by name alone, so the caller has to keep that name.
    virtual std::int32_t LoadStaticWav(const char* file, std::int32_t offset, std::int32_t size, const char* name) = 0;
    virtual std::int32_t PlayStaticWav(const char* name, std::int32_t volume) = 0;
    virtual std::int32_t UnloadStaticWav(const char* name) = 0;
};

// The real library, bound at load time.
class TOndariSound final : public TScnSound {
public:
    // With override, a signature changed in the base but not here fails to compile instead of
    // quietly becoming a new method. A new operation needs its pure virtual, its override here and
    // its forwarding body.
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
    // Neither this declaration nor the base has default arguments, so callers spell out volume and
    // loops whichever type they call through.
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
};
