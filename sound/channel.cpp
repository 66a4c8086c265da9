/*
 * Plays one sound at a time: a source is opened, a buffer created, and Play writes the first data,
 * then starts a thread that waits for buffer events. For a streamed sound each position event
 * makes that thread refill one half of the buffer; a short plain sound is written whole and its
 * end event stops the buffer. A second thread steps the level during a fade. A stop cancels the
 * fade first, then wakes and joins the notification thread, and only then closes the source,
 * because that thread reads from it.
 */
#include "sound/channel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "sound/results.h"
#include "sound/soundsystem.h"

namespace ondari {
namespace {

// Event numbers in the group of three that Play creates. Only the stop event is told apart; both
// position events lead to the same refill.
constexpr int kEventStop = 0;
constexpr int kEventFirst = 1;
constexpr int kEventSecond = 2;

}  // namespace

TSoundChannel::TSoundChannel(TSoundSystem* owner, plat::AudioDevice* device) : owner_(owner), device_(device) {}

TSoundChannel::~TSoundChannel() {
    // Joins both threads, so neither can touch a member while the channel is being destroyed.
    Stop();
    buffer_.reset();
}

std::int32_t TSoundChannel::OpenSource(std::string_view path, std::int32_t offset, std::int32_t size) {
    Stop();  // ends what is left of an earlier play: its fade and its thread
    const std::int32_t r = source_.OpenSource(path, offset, size);
    // Taken only on success. A later CreateBuffer without a format of its own uses it.
    if (r == srOk) outFormat_ = source_.OutFormat();
    return r;
}

std::int32_t TSoundChannel::CreateBuffer(const plat::AudioFormat* format, std::int64_t bytes) {
    if (!device_) return srNoDevice;
    Stop();
    if (format) outFormat_ = *format;
    buffer_.reset();
    bufBytes_ = 0;
    // Sizes from 1 byte to 1 GiB pass. The old buffer is already gone here, so after a failure
    // Play returns srNoBuffer.
    if (bytes <= 0 || bytes > (std::int64_t{1} << 30)) return srCreateBufferFailed;
    buffer_ = device_->createBuffer(outFormat_, static_cast<std::size_t>(bytes));
    if (!buffer_) return srCreateBufferFailed;
    bufBytes_ = bytes;
    return ClearBuffer();
}

std::int32_t TSoundChannel::CreateBufferSeconds(const plat::AudioFormat* format, int seconds) {
    if (!device_) return srNoDevice;
    if (format) outFormat_ = *format;
    // Multiplied in 64 bits so that a long time meets the range check instead of overflowing. At
    // 176,400 bytes per second, 2 seconds ask for 352,800 bytes.
    return CreateBuffer(nullptr, std::int64_t{outFormat_.bytesPerSecond()} * seconds);
}

std::int32_t TSoundChannel::ClearBuffer() {
    if (!buffer_) return srLockFailed;
    buffer_->clear();
    return srOk;
}

std::int32_t TSoundChannel::SetVolume(int percent) {
    if (percent < 0 || percent > 100) return srBadVolume;
    volume_ = percent;
    return ApplyLevel(percent);
}

// Leaves volume_ alone, so a fade can change what is heard while its levels still scale from the
// volume that was set.
std::int32_t TSoundChannel::ApplyLevel(int percent) {
    if (percent < 0 || percent > 100) return srBadVolume;
    if (buffer_) buffer_->setVolume(owner_->LevelToAttenuation(percent));
    return srOk;
}

std::int32_t TSoundChannel::FillRegion(std::size_t offset, std::size_t bytes) {
    if (source_.LoopsLeft() < 0) return -1;  // the sound is over
    staging_.resize(bytes);
    std::int32_t r = srOk;
    // With no passes left, one region of silence is written and the count goes to -1. The next
    // call then returns -1, which ends a stream only after the silence has been queued behind the
    // last data.
    if (source_.LoopsLeft() == 0) {
        std::memset(staging_.data(), outFormat_.silenceByte(), bytes);
        source_.SetLoopsLeft(-1);
    } else {
        r = source_.ReadRegion(staging_);
        if (r < 0) return r;
    }
    buffer_->write(offset, staging_);
    return r;
}

std::int32_t TSoundChannel::PrimeBuffer() {
    if (source_.Start(source_.LoopsLeft()) != srOk) return srOggReopenFailed;
    nextHalf_ = 0;
    // With a buffer of 352,800 bytes, a plain sound of 100,000 bytes is written whole and one of
    // 400,000 is streamed. A source with a track is streamed however short it is.
    if (!source_.Track() && source_.Kind() == SourceKind::PlainPcm && source_.DataBytes() <= bufBytes_) {
        // A short sound is written once and plays once.
        streaming_ = false;
        // Silences the part behind the data, which could still hold an earlier sound.
        ClearBuffer();
        const std::int32_t r = FillRegion(0, static_cast<std::size_t>(source_.DataBytes()));
        // All the data is in the buffer now. Play still asks the source for DataBytes after this
        // close.
        source_.Close();
        return r;
    }
    streaming_ = true;
    const std::int32_t r = FillRegion(0, static_cast<std::size_t>(bufBytes_ / 2));
    nextHalf_ = 1;
    return r;
}

// nextHalf_ alone picks the half, not the event that arrived. With 352,800 bytes the offsets run
// 176,400, 0, 176,400 and so on, starting with the second half because PrimeBuffer filled the
// first.
std::int32_t TSoundChannel::RefillNextHalf() {
    const std::size_t half = static_cast<std::size_t>(bufBytes_ / 2);
    const std::int32_t r = FillRegion(nextHalf_ == 1 ? half : 0, half);
    nextHalf_ = 1 - nextHalf_;
    return r;
}

std::int32_t TSoundChannel::Play(int loops) {
    if (!device_) return srNoDevice;
    if (!source_.Ready()) return srNotInitialized;
    if (!buffer_) return srNoBuffer;
    holdOnStop_ = false;
    // Must come before the loop count and the priming: it ends the old thread, which reads the
    // same source, and closes that source.
    Stop();
    source_.SetLoopsLeft(loops);
    const std::int32_t primed = PrimeBuffer();
    if (primed < 0) return primed;

    // A new group for each play, so a signal left over from the last one cannot reach the new
    // thread.
    events_ = std::make_shared<plat::EventGroup>(3);
    const auto half = static_cast<std::uint32_t>(bufBytes_ / 2);
    if (streaming_)
        buffer_->setNotifications(events_, {{0, kEventFirst}, {half, kEventSecond}, {plat::kNotifyStop, kEventStop}});
    else
        buffer_->setNotifications(
            events_, {{static_cast<std::uint32_t>(source_.DataBytes()), kEventFirst}, {plat::kNotifyStop, kEventStop}});
    // The flags are set before the thread starts, since it tests quit_ at once and clears playing_
    // when it ends.
    quit_ = false;
    paused_ = false;
    playing_ = true;
    notifyThread_ = std::thread(&TSoundChannel::StreamThreadProc, this, events_, buffer_);
    // Kept so that a resume restarts the buffer with the same looping.
    playFlags_ = streaming_;
    buffer_->play(playFlags_);
    return srOk;
}

void TSoundChannel::StreamThreadProc(std::shared_ptr<plat::EventGroup> events,
                                     std::shared_ptr<plat::SoundBuffer> buffer) {
    while (!quit_) {
        const int event = events->waitAny();
        // StopPlay sets quit_ before it signals, so a thread woken by it leaves here without
        // another refill.
        if (quit_) break;
        if (event == kEventStop) {
            // Paused, or a stop already undone by a resume: keep waiting.
            std::lock_guard lock(pauseMutex_);
            if (holdOnStop_ || buffer->playing()) continue;
            break;
        }
        if (!streaming_) {
            buffer->stop();  // the data's end was reached
            break;
        }
        if (RefillNextHalf() < 0) {
            buffer->stop();
            break;
        }
    }
    {
        // Free before the waiters are told that this thread waits no more. A
        // resume cannot start the buffer again once no thread serves it.
        std::lock_guard lock(pauseMutex_);
        playing_ = false;
        buffer->stop();
    }
    events->close();
}

void TSoundChannel::Stop() { StopPlay(false); }

void TSoundChannel::StopPlay(bool onFadeThread) {
    // Done before stopMutex_ is taken: a fade that has reached 0 may be waiting for that mutex in
    // its own StopPlay, and joining it with the mutex held would deadlock. The fade thread itself
    // skips this, as it cannot join itself.
    if (!onFadeThread) CancelFade();
    std::lock_guard lock(stopMutex_);
    if (playing_) {
        holdOnStop_ = false;
        if (buffer_) {
            if (paused_) {
                buffer_->play(playFlags_);
                paused_ = false;
            }
            buffer_->stop();
        }
        quit_ = true;
        fadeStep_ = 0;
        if (events_) events_->set(kEventStop);
        if (notifyThread_.joinable()) notifyThread_.join();
        // Only after the join, when no refill can be reading the source.
        source_.Close();
    }
    // A play that ended by itself has cleared playing_ but its thread is still joinable. Assigning
    // a new thread over it in Play would terminate the program.
    if (notifyThread_.joinable()) notifyThread_.join();
    paused_ = false;
}

void TSoundChannel::Pause() {
    std::lock_guard lock(stopMutex_);
    std::lock_guard hold(pauseMutex_);
    if (!playing_ || paused_ || !buffer_) return;
    paused_ = true;
    // Set before the buffer stops, so the notification thread takes the stop event as a pause and
    // keeps waiting.
    holdOnStop_ = true;
    buffer_->stop();
}

void TSoundChannel::Resume() {
    std::lock_guard lock(stopMutex_);
    std::lock_guard hold(pauseMutex_);
    if (!paused_ || !buffer_) return;
    // A play that ended while paused stays ended.
    if (playing_) buffer_->play(playFlags_);
    holdOnStop_ = false;
    paused_ = false;
}

std::int32_t TSoundChannel::LoadStatic() {
    Stop();
    if (!source_.Ready() || source_.Kind() != SourceKind::PlainPcm) return srUnsupportedFormat;
    if (!buffer_) return srNoBuffer;
    streaming_ = false;
    nextHalf_ = 0;
    if (source_.Start(1) != srOk) return srOpenFailed;
    const std::int32_t r = FillRegion(0, static_cast<std::size_t>(source_.DataBytes()));
    source_.Close();
    // Swapped with an empty vector because clear() would keep the memory.
    std::vector<std::uint8_t>().swap(staging_);
    return r < 0 ? r : srOk;
}

// Starts no thread and leaves playing_ false, so IsPlaying does not report a static sound.
std::int32_t TSoundChannel::PlayStatic() {
    if (!device_) return srNoDevice;
    if (!source_.Ready()) return srNotInitialized;
    if (!buffer_) return srNoBuffer;
    playFlags_ = false;
    buffer_->play(false);
    return srOk;
}

void TSoundChannel::PlayLoopingUnattended() {
    if (buffer_) buffer_->play(true);
}

void TSoundChannel::CancelFade() {
    fadeStep_ = 0;
    {
        std::lock_guard lock(fadeMutex_);
        // Changed under the mutex so that the fade thread cannot miss it between testing the flag
        // and going to sleep.
        fadeCancel_ = true;
    }
    fadeWake_.notify_all();
    if (fadeThread_.joinable() && fadeThread_.get_id() != std::this_thread::get_id()) fadeThread_.join();
}

std::int32_t TSoundChannel::StartFade(int from, int to, int step) {
    CancelFade();
    {
        std::lock_guard lock(fadeMutex_);
        fadeCancel_ = false;
    }
    fadeTarget_ = to;
    fadeLevel_ = from;
    fadeStep_ = step;
    // Both percents are combined: a volume of 70 with a level of 50 gives 35.
    ApplyLevel(static_cast<int>(std::int64_t{volume_} * from / 100));
    fadeThread_ = std::thread(&TSoundChannel::FadeThreadProc, this);
    return srOk;
}

void TSoundChannel::FadeThreadProc() {
    const auto period = std::chrono::milliseconds(owner_->Options().fadeStepMs);
    for (;;) {
        {
            std::lock_guard lock(fadeMutex_);
            if (fadeCancel_) return;
        }
        const int step = fadeStep_;
        if (step == 0) {
            fadeLevel_ = 1;  // a cancelled fade never stops the channel
            return;
        }
        const int target = fadeTarget_;
        std::int64_t level = std::int64_t{fadeLevel_} + step;
        bool last = false;
        // Clamps the last step to the target. From 100 to 0 by -30 the levels are 70, 40, 10 and
        // then 0 instead of -20. A step that points away from the target reaches it on the first
        // tick.
        if ((step < 0 && level <= target) || (step > 0 && level >= target)) {
            level = target;
            last = true;
        }
        ApplyLevel(static_cast<int>(std::int64_t{volume_} * level / 100));
        // Published once applied: who sees the level hears it.
        fadeLevel_ = static_cast<int>(level);
        if (last) break;
        std::unique_lock lock(fadeMutex_);
        // True means the fade was cancelled during the wait; a timeout goes on to the next step.
        if (fadeWake_.wait_for(lock, period, [&] { return fadeCancel_; })) return;
    }
    if (fadeLevel_ == 0) StopPlay(true);
}

}  // namespace ondari
