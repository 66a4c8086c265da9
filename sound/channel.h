// A playback channel: one sound at a time from its source, written into a
// sound buffer once (whole-sound mode) or streamed through a 2-second buffer
// refilled by halves from a notification thread; volume, fades and pausing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "sound/source.h"

namespace ondari {

class TSoundSystem;

class TSoundChannel {
public:
    TSoundChannel(TSoundSystem* owner, plat::AudioDevice* device);
    ~TSoundChannel();
    TSoundChannel(const TSoundChannel&) = delete;
    TSoundChannel& operator=(const TSoundChannel&) = delete;

    std::int32_t OpenSource(std::string_view path, std::int32_t offset, std::int32_t size);
    // A given format replaces the output format. The buffer starts silent.
    std::int32_t CreateBuffer(const plat::AudioFormat* format, std::int64_t bytes);
    std::int32_t CreateBufferSeconds(const plat::AudioFormat* format, int seconds);
    std::int32_t ClearBuffer();

    // Stores the volume percent and applies it; ApplyLevel only applies it.
    std::int32_t SetVolume(int percent);
    std::int32_t ApplyLevel(int percent);
    int GetVolume() const { return volume_; }
    bool IsPlaying() const { return playing_; }

    // Plays loops passes (99 or more forever, 0 silence, negative once).
    std::int32_t Play(int loops);
    // Stops the play, ends its fade and its notification thread, closes the source.
    void Stop();

    std::int32_t LoadStatic();
    std::int32_t PlayStatic();
    // Starts the buffer looping with no thread (the keep-alive buffer).
    void PlayLoopingUnattended();

    // Fades from one level to another by step percent of the volume per
    // fade tick; a fade that ends at 0 stops the channel. Replaces a running fade.
    std::int32_t StartFade(int from, int to, int step);
    // The fade's level, from when the channel's volume has taken it.
    int FadeLevel() const { return fadeLevel_; }

    // Pauses a playing channel (buffer stopped, thread kept), or resumes it.
    void Pause();
    void Resume();
    bool IsPaused() const { return paused_; }

    ChannelSource& Source() { return source_; }
    const std::shared_ptr<plat::SoundBuffer>& Buffer() const { return buffer_; }
    bool Streaming() const { return streaming_; }

    std::string Tag;         // effect tag, 63 characters at most
    std::string StaticName;  // static sound name, 16 characters at most

private:
    void StopPlay(bool onFadeThread);
    void CancelFade();
    std::int32_t PrimeBuffer();
    std::int32_t RefillNextHalf();
    std::int32_t FillRegion(std::size_t offset, std::size_t bytes);
    void StreamThreadProc(std::shared_ptr<plat::EventGroup> events, std::shared_ptr<plat::SoundBuffer> buffer);
    void FadeThreadProc();

    TSoundSystem* const owner_;
    plat::AudioDevice* const device_;
    ChannelSource source_;
    plat::AudioFormat outFormat_;
    std::shared_ptr<plat::SoundBuffer> buffer_;
    std::int64_t bufBytes_ = 0;
    std::vector<std::uint8_t> staging_;
    bool streaming_ = false;
    int nextHalf_ = 0;
    bool playFlags_ = false;  // looping
    std::atomic<int> volume_{100};

    // Shared with the notification and fade threads.
    std::atomic<bool> playing_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> holdOnStop_{false};
    std::shared_ptr<plat::EventGroup> events_;
    std::thread notifyThread_;
    std::mutex stopMutex_;  // one stop sequence at a time
    // Pausing and resuming against the notification thread's reading of the
    // stop and its end: the thread sees a pause or a resume whole.
    std::mutex pauseMutex_;

    std::atomic<int> fadeLevel_{0};
    std::atomic<int> fadeTarget_{0};
    std::atomic<int> fadeStep_{0};
    std::thread fadeThread_;
    std::mutex fadeMutex_;
    std::condition_variable fadeWake_;
    bool fadeCancel_ = false;  // under fadeMutex_
};

}  // namespace ondari
