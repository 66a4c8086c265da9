/*
 * Mixes sound buffers into one stereo stream and signals events when playback passes chosen
 * offsets. The device calls AudioMixer::mix, which lets each live SoundBuffer add its frames to
 * 32-bit sums and then limits them to 16 bits. The mixer's one mutex guards the state of its
 * buffers; the mix sets events while holding it, so an EventGroup must not call back into the
 * mixer under its own lock. A serving thread loops on waitAny, and ManualAudioDevice uses waitIdle
 * to hold its clock until that thread is done.
 */
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace plat {

bool AudioFormat::playable() const {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 1000 && rate <= 384000;
}

// ---- EventGroup ----

void EventGroup::set(int index) {
    if (index < 0 || index >= count_) return;
    {
        std::lock_guard lock(mutex_);
        // One bit per event, so a group holds at most 32; setting an event that is still pending
        // adds nothing, and the waiter sees it once.
        pending_ |= 1u << index;
    }
    changed_.notify_all();
}

void EventGroup::reset(int index) {
    if (index < 0 || index >= count_) return;
    std::lock_guard lock(mutex_);
    pending_ &= ~(1u << index);
}

int EventGroup::waitAny() {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    // waitIdle sleeps on the same condition variable and must learn that waiting_ has become true.
    changed_.notify_all();
    // close() does not end this wait; the thread has to be woken by an event.
    changed_.wait(lock, [&] { return pending_ != 0; });
    waiting_ = false;
    int index = 0;
    while (!(pending_ & (1u << index))) ++index;
    pending_ &= ~(1u << index);
    return index;
}

void EventGroup::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        waiting_ = false;
    }
    changed_.notify_all();
}

// Both tests are needed: after set() the waiter may still be marked as waiting though it has not
// taken the event, and once it has, pending_ can be 0 while the thread is still at work.
bool EventGroup::waitIdle(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return closed_ || (pending_ == 0 && waiting_); });
}

// ---- SoundBuffer ----

namespace {

float attenuationToGain(int attenuation) {
    if (attenuation <= -10000) return 0.0f;
    if (attenuation >= 0) return 1.0f;
    // Hundredths of a decibel to amplitude: -2000 gives 0.1, -600 about 0.5.
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

}  // namespace

// frames_ rounds down, so the bytes of an incomplete last frame are not played: 10 bytes at 4 per
// frame make 2 frames.
SoundBuffer::SoundBuffer(AudioMixer& mixer, AudioFormat format, std::size_t bytes)
    : mixer_(mixer), format_(format), bytes_(bytes, format.silenceByte()),
      frames_(bytes / static_cast<std::size_t>(format.blockAlign())) {}

// Data past the end is dropped, not wrapped, so a caller that uses the buffer as a ring must split
// its writes. The offset test comes first because the unsigned subtraction would otherwise wrap.
void SoundBuffer::write(std::size_t offset, std::span<const std::uint8_t> data) {
    std::lock_guard lock(mixer_.mutex_);
    if (offset >= bytes_.size()) return;
    const std::size_t n = std::min(data.size(), bytes_.size() - offset);
    std::memcpy(bytes_.data() + offset, data.data(), n);
}

void SoundBuffer::fillSilence(std::size_t offset, std::size_t count) {
    std::lock_guard lock(mixer_.mutex_);
    if (offset >= bytes_.size()) return;
    const std::size_t n = std::min(count, bytes_.size() - offset);
    std::memset(bytes_.data() + offset, format_.silenceByte(), n);
}

void SoundBuffer::play(bool looping) {
    std::shared_ptr<EventGroup> events;
    std::vector<int> toSignal;
    {
        std::lock_guard lock(mixer_.mutex_);
        looping_ = looping;
        if (playing_ || frames_ == 0) return;
        playing_ = true;
        if (cursorSignalled_) return;
        cursorSignalled_ = true;
        // Whole frames only, so a notification offset has to lie on a frame boundary to match
        // here.
        const auto cursor = static_cast<std::uint32_t>(static_cast<std::size_t>(position_) * format_.blockAlign());
        for (const auto& p : positions_)
            if (p.offset == cursor) toSignal.push_back(p.event);
        events = events_;
    }
    // Set after the mixer lock is released, so a woken thread can call write() without waiting for
    // this one; the shared_ptr copy keeps the group alive if setNotifications replaces it
    // meanwhile.
    if (events)
        for (int e : toSignal) events->set(e);
}

// position_ and cursorSignalled_ stay as they are, so a later play() resumes here without
// signalling the same offset twice.
void SoundBuffer::stop() {
    std::shared_ptr<EventGroup> events;
    std::vector<int> toSignal;
    {
        std::lock_guard lock(mixer_.mutex_);
        if (!playing_) return;
        playing_ = false;
        for (const auto& p : positions_)
            if (p.offset == kNotifyStop) toSignal.push_back(p.event);
        events = events_;
    }
    if (events)
        for (int e : toSignal) events->set(e);
}

bool SoundBuffer::playing() const {
    std::lock_guard lock(mixer_.mutex_);
    return playing_;
}

std::uint32_t SoundBuffer::playCursor() const {
    std::lock_guard lock(mixer_.mutex_);
    return static_cast<std::uint32_t>(static_cast<std::size_t>(position_) * format_.blockAlign());
}

void SoundBuffer::setVolume(int attenuation) {
    attenuation = std::clamp(attenuation, -10000, 0);
    std::lock_guard lock(mixer_.mutex_);
    attenuation_ = attenuation;
    gain_ = attenuationToGain(attenuation);
    if (volumeHistory_.size() < 4096) volumeHistory_.push_back(attenuation);
}

int SoundBuffer::volume() const {
    std::lock_guard lock(mixer_.mutex_);
    return attenuation_;
}

std::vector<int> SoundBuffer::volumeHistory() const {
    std::lock_guard lock(mixer_.mutex_);
    return volumeHistory_;
}

void SoundBuffer::setNotifications(std::shared_ptr<EventGroup> events, std::vector<NotifyPosition> positions) {
    std::lock_guard lock(mixer_.mutex_);
    events_ = std::move(events);
    positions_ = std::move(positions);
    cursorSignalled_ = false;
}

void SoundBuffer::signalAt(std::uint32_t from, std::uint32_t to) {
    // Positions passed in (from, to]; a segment that starts at 0 after a wrap
    // also passes offset 0.
    if (!events_) return;
    // The open lower end keeps a shared border from counting twice: runs 0 to 4096 and 4096 to
    // 8192 signal offset 4096 only in the first.
    for (const auto& p : positions_) {
        if (p.offset == kNotifyStop) continue;
        if (p.offset > from && p.offset <= to) {
            events_->set(p.event);
        }
    }
}

void SoundBuffer::signalStop() {
    if (!events_) return;
    for (const auto& p : positions_)
        if (p.offset == kNotifyStop) events_->set(p.event);
}

namespace {

// Brings both sizes to the 16-bit range: 8-bit samples are unsigned around 128, so 0 becomes
// -32768 and 255 becomes 32512; 16-bit ones are read low byte first.
template <int Bits>
inline float sampleOf(const std::uint8_t* p) {
    if constexpr (Bits == 8)
        return static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
    else
        return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8)));
}

// Mixes count output frames from a buffer's frames, from position by step
// source frames per output frame, interpolating linearly between frames.
template <int Bits, int Channels>
void mixFrames(const std::uint8_t* data, std::size_t frames, bool looping, double& position, double step, float gain,
               std::int32_t* out, int count) {
    constexpr std::size_t align = Bits / 8 * Channels;
    // 0 for mono, so left and right read the same sample.
    constexpr std::size_t second = Channels == 2 ? Bits / 8 : 0;
    // At equal rates on a whole frame nothing needs interpolating. There is no end check here;
    // mixInto limits count to the frames left.
    if (step == 1.0 && position == std::floor(position)) {
        const std::uint8_t* p = data + static_cast<std::size_t>(position) * align;
        for (int i = 0; i < count; ++i, p += align) {
            out[2 * i] += static_cast<std::int32_t>(sampleOf<Bits>(p) * gain);
            out[2 * i + 1] += static_cast<std::int32_t>(sampleOf<Bits>(p + second) * gain);
        }
        position += count;
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The summed steps can land on the end itself: read the last frame then.
        const std::size_t f = std::min(static_cast<std::size_t>(position), frames - 1);
        const float frac = std::clamp(static_cast<float>(position - static_cast<double>(f)), 0.0f, 1.0f);
        std::size_t next = f + 1;
        // The last frame of a loop blends into the first, so the seam is interpolated like any
        // other place; a single play holds the last frame.
        if (next >= frames) next = looping ? 0 : f;
        const std::uint8_t* a = data + f * align;
        const std::uint8_t* b = data + next * align;
        const float l = sampleOf<Bits>(a), r = sampleOf<Bits>(a + second);
        out[2 * i] += static_cast<std::int32_t>((l + (sampleOf<Bits>(b) - l) * frac) * gain);
        out[2 * i + 1] += static_cast<std::int32_t>((r + (sampleOf<Bits>(b + second) - r) * frac) * gain);
        position += step;
    }
}

}  // namespace

void SoundBuffer::mixRun(std::int32_t* out, int count, double step) {
    // A muted buffer still has to keep time, or its cursor and notifications would stall.
    if (gain_ == 0.0f) {
        position_ += step * count;  // silent: only the position moves
        return;
    }
    const std::uint8_t* data = bytes_.data();
    if (format_.bits == 8) {
        if (format_.channels == 1)
            mixFrames<8, 1>(data, frames_, looping_, position_, step, gain_, out, count);
        else
            mixFrames<8, 2>(data, frames_, looping_, position_, step, gain_, out, count);
    } else {
        if (format_.channels == 1)
            mixFrames<16, 1>(data, frames_, looping_, position_, step, gain_, out, count);
        else
            mixFrames<16, 2>(data, frames_, looping_, position_, step, gain_, out, count);
    }
}

// Splits the output wherever the source reaches its end. position_ is below frames_ at the start
// of every pass, so count is at least 1 and the loop moves on.
void SoundBuffer::mixInto(std::int32_t* out, int frames) {
    if (!playing_ || frames_ == 0) return;
    const double step = static_cast<double>(format_.rate) / AudioMixer::kRate;
    const std::uint32_t align = static_cast<std::uint32_t>(format_.blockAlign());
    int done = 0;
    while (done < frames) {
        const auto segStart = static_cast<std::uint32_t>(static_cast<std::size_t>(position_) * align);
        // Frames of output until the source position reaches the end.
        const double left = static_cast<double>(frames_) - position_;
        // Rounded up so the run reaches the end: 5 source frames left at step 2 make 3 output
        // frames and overshoot by 1, which a loop carries into its next round.
        int count = static_cast<int>(std::ceil(left / step));
        count = std::clamp(count, 0, frames - done);
        mixRun(out + 2 * done, count, step);
        done += count;
        if (position_ >= static_cast<double>(frames_)) {
            signalAt(segStart, static_cast<std::uint32_t>(frames_ * align));
            position_ -= static_cast<double>(frames_);
            // A buffer shorter than one step can still be past its end after the subtraction.
            if (position_ >= static_cast<double>(frames_)) position_ = 0.0;
            if (!looping_) {
                position_ = 0.0;
                playing_ = false;
                cursorSignalled_ = false;  // a new play starts afresh
                signalStop();
                return;
            }
            // signalAt leaves out its lower bound, so offset 0 needs its own signal after each
            // wrap.
            for (const auto& p : positions_)
                if (p.offset == 0 && events_) events_->set(p.event);
        } else {
            signalAt(segStart, static_cast<std::uint32_t>(static_cast<std::size_t>(position_) * align));
        }
        cursorSignalled_ = true;
    }
}

// ---- AudioMixer ----

std::shared_ptr<SoundBuffer> AudioMixer::createBuffer(AudioFormat format, std::size_t bytes) {
    if (!format.playable() || bytes < static_cast<std::size_t>(format.blockAlign())) return nullptr;
    // The buffer keeps a reference to this mixer, which therefore has to outlive it.
    auto buffer = std::make_shared<SoundBuffer>(*this, format, bytes);
    std::lock_guard lock(mutex_);
    std::erase_if(buffers_, [](const auto& w) { return w.expired(); });
    buffers_.push_back(buffer);
    return buffer;
}

void AudioMixer::mix(std::int16_t* out, int frames) {
    // Declared outside the locked block, so a buffer whose last user lets go during the mix is
    // destroyed after the lock is released.
    std::vector<std::shared_ptr<SoundBuffer>> live;
    {
        std::lock_guard lock(mutex_);
        scratch_.assign(static_cast<std::size_t>(frames) * 2, 0);
        live.reserve(buffers_.size());
        for (const auto& w : buffers_)
            if (auto b = w.lock()) live.push_back(std::move(b));
        for (const auto& b : live) b->mixInto(scratch_.data(), frames);
        // Limited once, after all buffers are added: 30000 + 30000 - 40000 comes out as 20000,
        // while 60000 becomes 32767.
        for (std::size_t i = 0; i < scratch_.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(scratch_[i], -32768, 32767));
    }
}

// Hands out shared_ptrs so the caller can wait with the mixer lock free, which a serving thread
// needs for write(). A group used by two buffers is listed twice.
std::vector<std::shared_ptr<EventGroup>> AudioMixer::eventGroups() {
    std::vector<std::shared_ptr<EventGroup>> groups;
    std::lock_guard lock(mutex_);
    for (const auto& w : buffers_)
        if (auto b = w.lock())
            if (b->events_) groups.push_back(b->events_);
    return groups;
}

// ---- devices ----

std::shared_ptr<SoundBuffer> AudioDevice::createBuffer(AudioFormat format, std::size_t bytes) {
    return mixer_.createBuffer(format, bytes);
}

namespace {

class SdlAudioDevice : public AudioDevice {
public:
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        // Set before the device is opened, so the destructor balances the init even if opening
        // fails.
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = AudioMixer::kRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioDevice::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The final 0 allows no format changes, so SDL converts as needed and the callback gets
        // what want asks for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return false;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    ~SdlAudioDevice() override {
        // Closing first ends the callback, which uses the base class's mixer_; that is destroyed
        // after this body.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void callback(void* self, Uint8* stream, int len) {
        auto* device = static_cast<SdlAudioDevice*>(self);
        device->mixer_.mix(reinterpret_cast<std::int16_t*>(stream), len / 4);
    }

    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> openSdlAudioDevice() {
    auto device = std::make_unique<SdlAudioDevice>();
    if (!device->open()) return nullptr;
    return device;
}

std::vector<std::int16_t> ManualAudioDevice::render(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(frames, 0)) * 2);
    int done = 0;
    const auto waitForServed = [&] {
        for (const auto& group : mixer_.eventGroups()) group->waitIdle(2000);
    };
    while (done < frames) {
        waitForServed();
        // slice_ must be above 0, or done would not advance.
        const int n = std::min(slice_, frames - done);
        mixer_.mix(out.data() + 2 * done, n);
        done += n;
    }
    // Lets the events of the last slice be served before the caller looks at the result.
    waitForServed();
    return out;
}

}  // namespace plat
