// The sound engine: the device, the music, voice, effect, static and
// keep-alive channels, the volumes and switches, and the WSM music.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio.h"
#include "sound/channel.h"
#include "sound/wsm.h"

namespace ondari {

struct SoundOptions {
    int fadeStepMs = 100;       // one fade step
    int trackChangeWaitMs = 110;  // pause between stopping a track and starting the next
};

class TSoundSystem {
public:
    using DeviceFactory = std::function<std::unique_ptr<plat::AudioDevice>()>;
    static constexpr int EffectCount = 8;
    static constexpr int StaticSlots = 16;

    // The device comes from factory (the SDL output when none is given).
    explicit TSoundSystem(DeviceFactory factory = {}, SoundOptions options = {});
    ~TSoundSystem();
    TSoundSystem(const TSoundSystem&) = delete;
    TSoundSystem& operator=(const TSoundSystem&) = delete;

    std::int32_t Init(void* window);
    bool HasDevice() const { return device_ != nullptr; }
    const SoundOptions& Options() const { return options_; }

    std::int32_t LoadWSM(std::string_view path);
    std::int32_t TrackCount() const { return tables_ ? static_cast<std::int32_t>(tables_->Tracks.size()) : 0; }
    const char* GetTrackLabel(int track) const;
    const char* GetTrackName(int track) const;

    std::int32_t PlayWSM(int track);
    std::int32_t FadeInWSM(int track, int step);
    std::int32_t FadeWSM(int from, int to, int step);
    std::int32_t StopWSM();
    std::int32_t PauseWSM();
    std::int32_t CurTrackNo() const { return curTrackNo_; }

    std::int32_t SetWSMVolume(int percent);
    std::int32_t SetVoiceVolume(int percent);
    std::int32_t SetWavVolume(int percent);
    std::int32_t WSMVolume() const { return wsmVolume_; }
    std::int32_t VoiceVolume() const { return voiceVolume_; }
    std::int32_t WavVolume() const { return wavVolume_; }

    std::int32_t SetWSMEnabled(std::uint8_t on);
    std::int32_t SetVoiceEnabled(std::uint8_t on);
    std::int32_t SetWavEnabled(std::uint8_t on);
    std::uint8_t GetWSMEnabled() const { return wsmEnabled_; }
    std::uint8_t GetVoiceEnabled() const { return voiceEnabled_; }
    std::uint8_t GetWavEnabled() const { return wavEnabled_; }

    std::int32_t PlayWav(const char* file, const char* tag, int offset, int size, int volume, int loops);
    std::int32_t FadeOutWav(const char* tag, int from, int to, int step);
    std::int32_t StopWavAll();
    std::int32_t PlayVoice(const char* file, int offset, int size, int volume);
    std::int32_t StopVoice();
    bool IsVoicePlaying() const;

    std::int32_t LoadStaticWav(const char* file, int offset, int size, const char* name);
    std::int32_t PlayStaticWav(const char* name, int volume);
    std::int32_t UnloadStaticWav(const char* name);

    // Entry percent (0..100) of the volume table.
    int LevelToAttenuation(int percent) const { return volumeTable_[static_cast<std::size_t>(percent)]; }

    // For tests: the channels (null without a device).
    TSoundChannel* Music() const { return music_.get(); }
    TSoundChannel* Voice() const { return voice_.get(); }
    TSoundChannel* Effect(int index) const { return effects_[static_cast<std::size_t>(index)].get(); }
    TSoundChannel* Static(int index) const { return statics_[static_cast<std::size_t>(index)].get(); }

private:
    // Starts the current track on the music channel, fading in when fadeStep > 0.
    std::int32_t StartTrack(int fadeStep);
    // Stops the current track and records track as current; true when it is to start.
    bool ReplaceTrack(int track);
    TSoundChannel* FindStatic(const char* name) const;
    std::unique_ptr<TSoundChannel> MakeChannel();

    DeviceFactory factory_;
    const SoundOptions options_;
    void* window_ = nullptr;
    std::unique_ptr<plat::AudioDevice> device_;
    std::unique_ptr<TSoundChannel> music_;
    std::unique_ptr<TSoundChannel> voice_;
    std::unique_ptr<TSoundChannel> keepAlive_;
    std::array<std::unique_ptr<TSoundChannel>, EffectCount> effects_;
    std::array<std::unique_ptr<TSoundChannel>, StaticSlots> statics_;

    std::int32_t wsmVolume_ = 80;
    std::int32_t voiceVolume_ = 100;
    std::int32_t wavVolume_ = 100;
    std::uint8_t wsmEnabled_ = 1;
    std::uint8_t voiceEnabled_ = 1;
    std::uint8_t wavEnabled_ = 1;
    std::array<int, 101> volumeTable_{};

    // The loaded tables; a playing track keeps its own reference, so a new
    // load never frees what the music channel reads.
    std::shared_ptr<const WsmTables> tables_;
    std::shared_ptr<const WsmTables> curTables_;
    std::string curPath_;
    const TWSMTrackRec* curTrack_ = nullptr;
    std::int32_t curTrackNo_ = 0;
    std::string wsmPath_;
};

}  // namespace ondari
