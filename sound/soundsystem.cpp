/*
 * Drives sound playback by handing file ranges to channels that share one output device. Init must
 * succeed first: it creates the device and then the music, voice, keep-alive and effect channels,
 * so a non-null device means these exist, while static channels are made on loading. Playing a
 * sound opens the source, creates the buffer, sets the volume and starts the channel, in that
 * order. Music adds a track table: the current track holds its own reference to the tables and its
 * own path, and its number can be zero while it still sounds.
 */
#include "sound/soundsystem.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/text.h"
#include "sound/results.h"

namespace ondari {
namespace {

constexpr std::size_t kMaxTag = 63;
constexpr std::size_t kMaxStaticName = 16;
constexpr std::int64_t kKeepAliveBytes = 128;

std::string_view textOf(const char* s) { return s ? std::string_view(s) : std::string_view(); }

bool validPercent(int p) { return p >= 0 && p <= 100; }

// The product is taken in 64 bits so that a large volume cannot overflow. Volume 50 at 80 percent
// gives 40; 150 at 80 percent gives 120, which is capped to 101 and so stays outside the percent
// range.
int scaledVolume(int volume, int percent) {
    const std::int64_t v = std::int64_t{volume} * percent / 100;
    return v < -1 ? -1 : (v > 101 ? 101 : static_cast<int>(v));
}

}  // namespace

TSoundSystem::TSoundSystem(DeviceFactory factory, SoundOptions options)
    : factory_(std::move(factory)), options_(options) {
    // Entry 0 is set by hand because the logarithm of zero is not finite. The others fall from 0
    // at 100 percent through -1386 at 50 to -9210 at 1.
    volumeTable_[0] = -10000;
    for (int p = 1; p <= 100; ++p)
        volumeTable_[static_cast<std::size_t>(p)] = static_cast<int>(std::trunc(2000.0 * std::log(p / 100.0)));
}

TSoundSystem::~TSoundSystem() {
    // Music stops while its channel still exists. The channels were given a raw device pointer, so
    // they go before the device.
    StopWSM();
    music_.reset();
    voice_.reset();
    keepAlive_.reset();
    for (auto& e : effects_) e.reset();
    for (auto& s : statics_) s.reset();
    device_.reset();
}

std::unique_ptr<TSoundChannel> TSoundSystem::MakeChannel() {
    return std::make_unique<TSoundChannel>(this, device_.get());
}

std::int32_t TSoundSystem::Init(void* window) {
    // A second call keeps the existing device and channels, and does not take the new window.
    if (device_) return srOk;
    device_ = factory_ ? factory_() : plat::openSdlAudioDevice();
    if (!device_) return srDeviceFailed;
    window_ = window;
    music_ = MakeChannel();
    voice_ = MakeChannel();
    keepAlive_ = MakeChannel();
    const plat::AudioFormat output{2, plat::AudioMixer::kRate, 16};
    // At 16-bit stereo a frame is 4 bytes, so this buffer holds 32 frames.
    keepAlive_->CreateBuffer(&output, kKeepAliveBytes);
    keepAlive_->PlayLoopingUnattended();
    for (auto& e : effects_) e = MakeChannel();
    return srOk;
}

std::int32_t TSoundSystem::LoadWSM(std::string_view path) {
    std::shared_ptr<const WsmTables> tables;
    // Loading into a local pointer leaves the old tables and path in place when it fails.
    const std::int32_t r = loadWsm(path, tables);
    if (r != srOk) return r;
    tables_ = std::move(tables);
    wsmPath_ = std::string(path);  // kept whole: a cut path would name another file
    return srOk;
}

const char* TSoundSystem::GetTrackLabel(int track) const {
    // Track numbers start at 1. Without tables the count is 0, so this test also guards the
    // dereference below.
    if (track < 1 || track > TrackCount()) return nullptr;
    return tables_->Tracks[static_cast<std::size_t>(track - 1)].Label;
}

const char* TSoundSystem::GetTrackName(int track) const {
    if (track < 1 || track > TrackCount()) return nullptr;
    return tables_->Tracks[static_cast<std::size_t>(track - 1)].Name;
}

// Needs curTrack_, curTables_ and curPath_ set, as ReplaceTrack leaves them.
std::int32_t TSoundSystem::StartTrack(int fadeStep) {
    if (!music_) return srNoDevice;
    const TWSMPartRec& first = curTrack_->Parts[0];
    const TWSMWaveRec& wave = curTables_->Waves[static_cast<std::size_t>(first.WaveIndex)];
    const std::int32_t r = music_->OpenSource(curPath_, wave.Offset, wave.Size);
    if (r != srOk) return r;
    // The source needs the track to go on to its later parts once the first has used up its
    // passes.
    music_->Source().SetTrack(curTables_, curTrack_);
    music_->CreateBufferSeconds(nullptr, 2);
    if (fadeStep > 0)
        music_->ApplyLevel(0);  // from silence; the stored volume stays
    else
        music_->SetVolume(wsmVolume_);
    // This loop count covers the first part only; each later part brings its own when the source
    // opens it.
    music_->Play(first.Loops);
    if (fadeStep > 0) music_->StartFade(0, 100, fadeStep);
    return srOk;
}

bool TSoundSystem::ReplaceTrack(int track) {
    // The test is on the record, not the number, because FadeWSM zeroes the number while the track
    // still plays.
    if (curTrack_) {
        StopWSM();
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.trackChangeWaitMs));
    }
    // This must follow StopWSM, which resets the number to 0.
    curTrackNo_ = track;
    if (track == 0) return false;
    // Sharing the tables keeps the record pointer below valid if LoadWSM replaces them during
    // play.
    curTables_ = tables_;
    curPath_ = wsmPath_;
    curTrack_ = &tables_->Tracks[static_cast<std::size_t>(track - 1)];
    // With music switched off the track is still recorded, so SetWSMEnabled can start it later.
    return wsmEnabled_ != 0;
}

std::int32_t TSoundSystem::PlayWSM(int track) {
    if (track < 0 || track > TrackCount()) return srBadTrack;
    // Asking for the running track does not restart it. Track 0 gets past this test while a
    // numbered track plays, and then just stops it.
    if (track == curTrackNo_) return srOk;
    if (!ReplaceTrack(track)) return srOk;
    return StartTrack(0);
}

std::int32_t TSoundSystem::FadeInWSM(int track, int step) {
    if (track < 0 || track > TrackCount()) return srBadTrack;
    if (track == curTrackNo_ || step <= 0) return srOk;
    if (!ReplaceTrack(track)) return srOk;
    return StartTrack(step);
}

std::int32_t TSoundSystem::FadeWSM(int from, int to, int step) {
    if (!wsmEnabled_ || !curTrack_) return srNoMusic;
    // The step must carry the sign of the change: a fade from 100 to 0 needs a negative step.
    if (from == to || (from < to && step <= 0) || (from > to && step >= 0) || from < 0 || to > 100)
        return srBadFadeRange;
    if (!music_) return srNoDevice;
    music_->StartFade(from, to, step);
    // Clearing the number lets the same track be requested again during or after the fade instead
    // of counting as already playing.
    curTrackNo_ = 0;
    return srOk;
}

std::int32_t TSoundSystem::StopWSM() {
    if (curTrack_) {
        if (music_) music_->Stop();
        // The record lies inside the tables, so the pointer is cleared before the reference is
        // dropped.
        curTrack_ = nullptr;
        curTables_.reset();
    }
    curTrackNo_ = 0;
    return srOk;
}

std::int32_t TSoundSystem::PauseWSM() {
    if (!curTrack_ || !music_) return srOk;
    if (music_->IsPaused())
        music_->Resume();
    else if (music_->IsPlaying())
        music_->Pause();
    return srOk;
}

std::int32_t TSoundSystem::SetWSMVolume(int percent) {
    if (!validPercent(percent)) return srBadVolume;
    wsmVolume_ = percent;
    // Music changes at once. The voice and effect percentages are only stored, and scale the
    // volume of the next sound started.
    if (music_) music_->SetVolume(percent);
    return percent;
}

std::int32_t TSoundSystem::SetVoiceVolume(int percent) {
    if (!validPercent(percent)) return srBadVolume;
    voiceVolume_ = percent;
    return percent;
}

std::int32_t TSoundSystem::SetWavVolume(int percent) {
    if (!validPercent(percent)) return srBadVolume;
    wavVolume_ = percent;
    return percent;
}

// The switches store the byte as given and act only when it turns on or off.
std::int32_t TSoundSystem::SetWSMEnabled(std::uint8_t on) {
    // The old state is read before the byte is overwritten; going from 1 to 2 counts as no change.
    const bool was = wsmEnabled_ != 0;
    wsmEnabled_ = on;
    if ((on != 0) == was) return srOk;
    if (!on)
        StopWSM();
    else if (curTrackNo_ > 0 && curTrack_)
        StartTrack(0);
    return srOk;
}

std::int32_t TSoundSystem::SetVoiceEnabled(std::uint8_t on) {
    const bool was = voiceEnabled_ != 0;
    voiceEnabled_ = on;
    if ((on != 0) != was && !on) StopVoice();
    return srOk;
}

std::int32_t TSoundSystem::SetWavEnabled(std::uint8_t on) {
    const bool was = wavEnabled_ != 0;
    wavEnabled_ = on;
    if ((on != 0) != was && !on) StopWavAll();
    return srOk;
}

std::int32_t TSoundSystem::PlayWav(const char* file, const char* tag, int offset, int size, int volume, int loops) {
    const int v = scaledVolume(volume, wavVolume_);
    if (!device_) return srNoDevice;
    TSoundChannel* channel = nullptr;
    // The first idle channel is reused; with all 8 busy the new sound is refused rather than
    // cutting off another.
    for (auto& e : effects_)
        if (!e->IsPlaying()) {
            channel = e.get();
            break;
        }
    if (!channel) return srNoFreeChannel;
    const std::int32_t r = channel->OpenSource(textOf(file), offset, size);
    if (r != srOk) return r;
    channel->CreateBufferSeconds(nullptr, 2);
    channel->SetVolume(v);
    channel->Play(loops);
    // Without a tag the file name serves as one, so FadeOutWav can still find the sound.
    channel->Tag = std::string(textOf(tag ? tag : file).substr(0, kMaxTag));
    return srOk;
}

std::int32_t TSoundSystem::FadeOutWav(const char* tag, int from, int to, int step) {
    if (!device_) return srTagNotFound;
    for (auto& e : effects_) {
        // Matching ignores case and skips idle channels, whose tags are left over from finished
        // sounds. The first match alone is acted on.
        if (!e->IsPlaying() || !plat::equalBytesNoCase(e->Tag, textOf(tag))) continue;
        if (step == 0)
            e->Stop();
        else
            e->StartFade(from, to, step);
        return srOk;
    }
    return srTagNotFound;
}

std::int32_t TSoundSystem::StopWavAll() {
    if (!device_) return srOk;
    for (auto& e : effects_)
        if (e->IsPlaying()) e->Stop();
    return srOk;
}

std::int32_t TSoundSystem::PlayVoice(const char* file, int offset, int size, int volume) {
    // Zero means no voice here, whereas OpenSource would take it as the rest of the file.
    if (size == 0) return srOk;
    const int v = scaledVolume(volume, voiceVolume_);
    if (!voice_) return srNoDevice;
    // There is one voice channel, so a new line cuts off the one still playing.
    if (voice_->IsPlaying()) voice_->Stop();
    const std::int32_t r = voice_->OpenSource(textOf(file), offset, size);
    if (r != srOk) return r;
    voice_->CreateBufferSeconds(nullptr, 2);
    voice_->SetVolume(v);
    voice_->Play(1);
    return srOk;
}

std::int32_t TSoundSystem::StopVoice() {
    if (voice_) voice_->Stop();
    return srOk;
}

bool TSoundSystem::IsVoicePlaying() const { return voice_ && voice_->IsPlaying(); }

// Names match exactly, case included. Nothing refuses a duplicate on loading, so lookup and
// unloading both take the lowest slot holding the name.
TSoundChannel* TSoundSystem::FindStatic(const char* name) const {
    if (!name) return nullptr;
    for (const auto& s : statics_)
        if (s && s->StaticName == name) return s.get();
    return nullptr;
}

std::int32_t TSoundSystem::LoadStaticWav(const char* file, int offset, int size, const char* name) {
    auto slot = std::find_if(statics_.begin(), statics_.end(), [](const auto& s) { return !s; });
    if (slot == statics_.end()) return srNoFreeSlot;
    if (!device_) return srNoDevice;
    auto channel = MakeChannel();
    const std::int32_t r = channel->OpenSource(textOf(file), offset, size);
    if (r != srOk) return r;
    // The whole sound is loaded into one buffer sized from PlainBytes, which is nonzero only for
    // plain PCM. On an early return the new channel is destroyed and the slot stays empty.
    if (channel->Source().Kind() != SourceKind::PlainPcm) return srUnsupportedFormat;
    channel->StaticName = std::string(textOf(name).substr(0, kMaxStaticName));
    channel->CreateBuffer(nullptr, channel->Source().PlainBytes());
    channel->LoadStatic();
    *slot = std::move(channel);
    return srOk;
}

std::int32_t TSoundSystem::PlayStaticWav(const char* name, int volume) {
    TSoundChannel* channel = FindStatic(name);
    if (!channel) return srNameNotFound;
    channel->SetVolume(volume);
    return channel->PlayStatic();
}

std::int32_t TSoundSystem::UnloadStaticWav(const char* name) {
    for (auto& s : statics_)
        if (s && name && s->StaticName == name) {
            s.reset();
            return srOk;
        }
    return srNameNotFound;
}

}  // namespace ondari
