// The audio device: a software mixer of sound buffers, each holding PCM in its
// own format (8 or 16 bits, mono or stereo, any rate), mixed to 44100 Hz 16-bit
// stereo. Buffers play once or in a loop, report their play cursor, carry an
// attenuation in hundredths of a decibel and signal position notifications.
//
// Two back-ends: the SDL audio callback, and a manual device whose clock moves
// only when a test renders frames.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace plat {

struct AudioFormat {
    int channels = 2;
    int rate = 44100;
    int bits = 16;

    int blockAlign() const { return channels * bits / 8; }
    int bytesPerSecond() const { return rate * blockAlign(); }
    // What the mixer can play: 8 or 16 bits, one or two channels, a sane rate.
    bool playable() const;
    std::uint8_t silenceByte() const { return bits == 8 ? 0x80 : 0x00; }
    bool operator==(const AudioFormat&) const = default;
};

// A small set of auto-reset events that one thread waits on. Setting an
// event wakes the waiter; waitAny returns the lowest signalled index and
// resets that event.
class EventGroup {
public:
    explicit EventGroup(int count) : count_(count) {}
    void set(int index);
    void reset(int index);
    // Blocks until an event is signalled; returns its index.
    int waitAny();
    // Marks that the waiting thread has ended and waits no more.
    void close();
    // Blocks until every signalled event has been taken and the waiter is
    // waiting again (or has closed); false on timeout. Lets a manual clock
    // step in lockstep with the thread that serves the notifications.
    bool waitIdle(int timeoutMs);

private:
    const int count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t pending_ = 0;
    bool waiting_ = false;
    bool closed_ = false;
};

// The offset of a notification signalled when the buffer stops.
inline constexpr std::uint32_t kNotifyStop = 0xFFFFFFFFu;

struct NotifyPosition {
    std::uint32_t offset;  // byte offset in the buffer, or kNotifyStop
    int event;             // index in the group
};

class AudioMixer;

// One sound buffer. All operations are safe from any thread.
class SoundBuffer {
public:
    SoundBuffer(AudioMixer& mixer, AudioFormat format, std::size_t bytes);

    const AudioFormat& format() const { return format_; }
    std::size_t size() const { return bytes_.size(); }

    // Copies data to offset (clipped to the buffer); fills a region with silence.
    void write(std::size_t offset, std::span<const std::uint8_t> data);
    void fillSilence(std::size_t offset, std::size_t count);
    void clear() { fillSilence(0, size()); }

    // Starts from the current position; a playing buffer only takes the new
    // looping mode. A notification at the start position is signalled at
    // once, unless this play already signalled it there (a resume where the
    // buffer was stopped).
    void play(bool looping);
    // Stops where it is and signals the stop notifications.
    void stop();
    bool playing() const;
    std::uint32_t playCursor() const;

    // Attenuation in hundredths of a decibel, -10000 (silent) to 0.
    void setVolume(int attenuation);
    int volume() const;
    // Every attenuation set since the buffer was made, oldest first.
    std::vector<int> volumeHistory() const;

    void setNotifications(std::shared_ptr<EventGroup> events, std::vector<NotifyPosition> positions);

private:
    friend class AudioMixer;
    // Mixes frames into out (interleaved stereo accumulators); called with the mixer lock held.
    void mixInto(std::int32_t* out, int frames);
    void signalAt(std::uint32_t from, std::uint32_t to);
    void signalStop();
    void mixRun(std::int32_t* out, int count, double step);

    AudioMixer& mixer_;
    const AudioFormat format_;
    std::vector<std::uint8_t> bytes_;
    std::size_t frames_;
    double position_ = 0.0;  // in source frames
    bool playing_ = false;
    bool looping_ = false;
    // The notifications at the current position have been signalled: the
    // mix passed them, or a start there did.
    bool cursorSignalled_ = false;
    float gain_ = 1.0f;
    int attenuation_ = 0;
    std::vector<int> volumeHistory_;
    std::shared_ptr<EventGroup> events_;
    std::vector<NotifyPosition> positions_;
};

// Owns the buffers and mixes them. Buffers are shared with the channels that
// made them; the mixer drops a buffer when its last user lets it go.
class AudioMixer {
public:
    static constexpr int kRate = 44100;

    std::shared_ptr<SoundBuffer> createBuffer(AudioFormat format, std::size_t bytes);
    // Mixes frames of interleaved 16-bit stereo into out (2 * frames samples).
    void mix(std::int16_t* out, int frames);
    // The notification groups of every live buffer.
    std::vector<std::shared_ptr<EventGroup>> eventGroups();

private:
    friend class SoundBuffer;
    std::mutex mutex_;
    std::vector<std::weak_ptr<SoundBuffer>> buffers_;
    std::vector<std::int32_t> scratch_;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Null when the format is not playable or the size is 0.
    std::shared_ptr<SoundBuffer> createBuffer(AudioFormat format, std::size_t bytes);

protected:
    AudioMixer mixer_;
};

// The SDL audio output (44100 Hz, 16-bit stereo); null when it cannot be opened.
std::unique_ptr<AudioDevice> openSdlAudioDevice();

// A device whose clock moves only in render(). After each slice of frames it
// waits until the threads woken by notifications have served them, so tests
// see the same mix on every run.
class ManualAudioDevice : public AudioDevice {
public:
    // Renders frames and returns them as interleaved 16-bit stereo.
    std::vector<std::int16_t> render(int frames);
    // Frames per slice between two waits for the notification threads.
    void setSliceFrames(int frames) { slice_ = frames; }

private:
    int slice_ = 1024;
};

}  // namespace plat
