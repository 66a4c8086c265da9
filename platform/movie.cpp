#include "platform/movie.h"

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"

namespace plat {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResamplerFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;

FramePtr newFrame() { return FramePtr(av_frame_alloc()); }
PacketPtr newPacket() { return PacketPtr(av_packet_alloc()); }

constexpr int kChannels = 2;
// Sound decoded ahead of the clock, so the device never waits on a frame.
constexpr int kSoundAheadMs = 500;
// Ceiling on video packets read ahead while looking for sound in a badly
// interleaved file.
constexpr std::size_t kMaxQueuedVideoPackets = 512;
// Longest picture size accepted from a caller.
constexpr int kMaxPictureSide = 8192;
// A frame time further ahead than this is damage, not a pause: the frame
// follows its predecessor instead of stalling the movie.
constexpr std::int64_t kMaxFrameGapMs = 2000;

std::int64_t toMs(std::int64_t ts, AVRational base) { return av_rescale_q(ts, base, AVRational{1, 1000}); }

// Opens a decoder for one stream; null when there is none or it fails.
CodecPtr openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return nullptr;
    ctx->pkt_timebase = stream->time_base;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

// Interleaved 16-bit stereo between the decoder and the sound's consumer
// (the device's callback thread, or the caller through pullSound).
class SoundRing {
public:
    explicit SoundRing(int rate) : rate_(rate), samples_(static_cast<std::size_t>(rate) * 4 * kChannels) {}

    int rate() const { return rate_; }
    std::size_t capacityFrames() const { return samples_.size() / kChannels; }

    // Appends what fits; returns the frames taken.
    std::size_t write(const std::int16_t* src, std::size_t frames) {
        std::lock_guard lock(mutex_);
        frames = std::min(frames, capacityFrames() - buffered_);
        for (std::size_t i = 0; i < frames * kChannels; ++i) samples_[(head_ * kChannels + i) % samples_.size()] = src[i];
        head_ = (head_ + frames) % capacityFrames();
        buffered_ += frames;
        return frames;
    }
    std::size_t writeSilence(std::size_t frames) {
        const std::vector<std::int16_t> zeros(frames * kChannels, 0);
        return write(zeros.data(), frames);
    }

    // Moves up to frames into dst; notes where this chunk starts in the sound
    // and when it was taken, for the device clock.
    std::size_t read(std::int16_t* dst, std::size_t frames) {
        std::lock_guard lock(mutex_);
        chunkStart_ = consumed_;
        chunkTaken_ = std::chrono::steady_clock::now();
        frames = std::min(frames, buffered_);
        const std::size_t tail = (head_ + capacityFrames() - buffered_) % capacityFrames();
        for (std::size_t i = 0; i < frames * kChannels; ++i) dst[i] = samples_[(tail * kChannels + i) % samples_.size()];
        buffered_ -= frames;
        consumed_ += frames;
        chunkFrames_ = frames;
        return frames;
    }

    std::size_t buffered() const {
        std::lock_guard lock(mutex_);
        return buffered_;
    }

    // Milliseconds of sound consumed. With interpolate, the time since the
    // device took its last chunk counts as played, up to the chunk's length.
    std::int64_t playedMs(bool interpolate) const {
        std::lock_guard lock(mutex_);
        if (!interpolate) return static_cast<std::int64_t>(consumed_) * 1000 / rate_;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - chunkTaken_);
        const std::int64_t chunkMs = static_cast<std::int64_t>(chunkFrames_) * 1000 / rate_;
        return static_cast<std::int64_t>(chunkStart_) * 1000 / rate_ + std::clamp<std::int64_t>(since.count(), 0, chunkMs);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        head_ = buffered_ = consumed_ = chunkStart_ = chunkFrames_ = 0;
    }

private:
    const int rate_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> samples_;
    std::size_t head_ = 0;      // frame index of the next write
    std::size_t buffered_ = 0;  // frames written and not yet read
    std::size_t consumed_ = 0;  // frames read since the start
    std::size_t chunkStart_ = 0;
    std::size_t chunkFrames_ = 0;
    std::chrono::steady_clock::time_point chunkTaken_ {};
};

// The movie's own SDL audio device, fed from a ring; paused until resumed.
class SoundDevice {
public:
    static std::unique_ptr<SoundDevice> open(SoundRing& ring) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
        SDL_AudioSpec want {};
        want.freq = ring.rate();
        want.format = AUDIO_S16SYS;
        want.channels = kChannels;
        want.samples = 1024;
        want.callback = &SoundDevice::callback;
        want.userdata = &ring;
        SDL_AudioSpec have {};
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        return std::unique_ptr<SoundDevice>(new SoundDevice(id));
    }
    ~SoundDevice() {
        SDL_CloseAudioDevice(id_);  // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    void pause(bool paused) { SDL_PauseAudioDevice(id_, paused ? 1 : 0); }
    // False once the device stopped taking sound (it was lost).
    bool running() const { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_PLAYING; }

private:
    explicit SoundDevice(SDL_AudioDeviceID id) : id_(id) {}

    static void callback(void* userdata, Uint8* stream, int len) {
        auto* ring = static_cast<SoundRing*>(userdata);
        const std::size_t frames = static_cast<std::size_t>(len) / (kChannels * sizeof(std::int16_t));
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        const std::size_t got = ring->read(out, frames);
        std::memset(out + got * kChannels, 0, (frames - got) * kChannels * sizeof(std::int16_t));
    }

    SDL_AudioDeviceID id_;
};

enum class PacketWait { Got, Later, End };

}  // namespace

struct Movie::Impl {
    MovieOptions options;
    SystemClock systemClock;
    Clock* wall = nullptr;

    FormatPtr format;
    int videoIndex = -1;
    int audioIndex = -1;
    CodecPtr video;
    CodecPtr audio;
    std::int64_t startMs = 0;
    std::int64_t frameDurationMs = 40;

    PacketPtr packet = newPacket();
    std::deque<PacketPtr> videoPackets;
    std::deque<PacketPtr> audioPackets;
    bool demuxEnded = false;

    // Video: the next decoded frame waits in pending until the clock reaches it.
    FramePtr pending = newFrame();
    FramePtr shown = newFrame();
    bool havePending = false;
    bool anyDecoded = false;
    std::int64_t pendingMs = 0;
    std::int64_t nextGuessMs = 0;
    bool videoFlushed = false;
    bool videoEnded = false;
    int frameNumber = -1;
    std::int64_t lastFrameEndMs = 0;

    ScalerPtr scaler;
    int stride = 0;
    std::vector<std::uint8_t> pixels;

    // Sound.
    ResamplerPtr resampler;
    AVChannelLayout inLayout {};
    int inFormat = -1;
    int inRate = 0;
    FramePtr audioFrame = newFrame();
    std::vector<std::int16_t> converted;
    bool audioFlushed = false;
    bool audioEnded = false;
    bool audioStarted = false;
    std::int64_t soundBaseMs = 0;
    std::unique_ptr<SoundRing> ring;
    std::unique_ptr<SoundDevice> device;  // after ring: closed first

    // Clock.
    bool running = false;
    bool started = false;
    std::uint32_t anchorWall = 0;
    std::int64_t anchorMovie = 0;
    std::int64_t lastClock = 0;

    ~Impl() {
        device.reset();
        av_channel_layout_uninit(&inLayout);
    }

    bool hasSound() const { return ring != nullptr; }
    bool soundDone() const { return !hasSound() || (audioEnded && ring->buffered() == 0); }

    std::int64_t frameMs(const AVFrame* f) {
        const std::int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) return nextGuessMs;
        return toMs(ts, format->streams[videoIndex]->time_base) - startMs;
    }

    // Reads one packet and files it under its stream.
    void readPacket() {
        if (av_read_frame(format.get(), packet.get()) < 0) {
            demuxEnded = true;
            return;
        }
        std::deque<PacketPtr>* queue = nullptr;
        if (packet->stream_index == videoIndex) queue = &videoPackets;
        if (packet->stream_index == audioIndex && hasSound()) queue = &audioPackets;
        if (!queue) {
            av_packet_unref(packet.get());
            return;
        }
        PacketPtr kept = newPacket();
        av_packet_move_ref(kept.get(), packet.get());
        queue->push_back(std::move(kept));
    }

    PacketWait nextPacket(std::deque<PacketPtr>& queue, PacketPtr& out) {
        while (queue.empty()) {
            if (demuxEnded) return PacketWait::End;
            if (&queue == &audioPackets && videoPackets.size() >= kMaxQueuedVideoPackets) return PacketWait::Later;
            readPacket();
        }
        out = std::move(queue.front());
        queue.pop_front();
        return PacketWait::Got;
    }

    // Receives the next frame from a decoder, feeding it packets as it asks.
    // False at the end of its stream, or for now (Later).
    bool decode(AVCodecContext* codec, std::deque<PacketPtr>& queue, AVFrame* frame, bool& flushed, bool& ended) {
        while (!ended) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == 0) return true;
            if (r != AVERROR(EAGAIN)) {
                ended = true;
                break;
            }
            if (flushed) {  // cannot happen after a flush; never loop on it
                ended = true;
                break;
            }
            PacketPtr pkt;
            const PacketWait got = nextPacket(queue, pkt);
            if (got == PacketWait::Later) return false;
            if (got == PacketWait::End) {
                avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            avcodec_send_packet(codec, pkt.get());  // a damaged packet is skipped
        }
        return false;
    }

    bool decodeVideoFrame() {
        if (!decode(video.get(), videoPackets, pending.get(), videoFlushed, videoEnded)) return false;
        pendingMs = frameMs(pending.get());
        const std::int64_t expected = anyDecoded ? nextGuessMs : 0;
        if (pendingMs > expected + kMaxFrameGapMs) pendingMs = expected;
        anyDecoded = true;
        nextGuessMs = pendingMs + frameDurationMs;
        havePending = true;
        return true;
    }

    // Decodes sound until enough is buffered ahead or it ends.
    void fillSound() {
        if (!hasSound()) return;
        const std::size_t target = static_cast<std::size_t>(ring->rate()) * kSoundAheadMs / 1000;
        while (!audioEnded && ring->buffered() < target) {
            if (!decode(audio.get(), audioPackets, audioFrame.get(), audioFlushed, audioEnded)) {
                // Sound that could only be reached by reading far ahead (a
                // damaged or badly interleaved file) is given up once it has
                // run dry, rather than holding the picture on its clock.
                if (ring->buffered() == 0) audioEnded = true;
                return;
            }
            queueSound(audioFrame.get());
        }
    }

    // Converts from the given input to 16-bit stereo at outRate.
    bool configureResampler(const AVChannelLayout& layout, int format, int rate, int outRate) {
        resampler.reset();
        if (rate <= 0 || layout.nb_channels <= 0) return false;
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The layouts are only read (the prototype lacks const).
        if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, outRate, const_cast<AVChannelLayout*>(&layout),
                                static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0)
            return false;
        resampler.reset(swr);
        if (swr_init(resampler.get()) < 0) {
            resampler.reset();
            return false;
        }
        av_channel_layout_uninit(&inLayout);
        if (av_channel_layout_copy(&inLayout, &layout) < 0) {
            resampler.reset();
            return false;
        }
        inFormat = format;
        inRate = rate;
        return true;
    }

    void queueSound(const AVFrame* f) {
        // A damaged stream may change its layout, format or rate midway.
        if (f->sample_rate != inRate || f->format != inFormat || av_channel_layout_compare(&f->ch_layout, &inLayout) != 0) {
            if (!configureResampler(f->ch_layout, f->format, f->sample_rate, ring->rate())) return;
        }
        if (!resampler) return;
        if (!audioStarted) {
            audioStarted = true;
            // A sound that starts after the picture starts with silence.
            if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
                const std::int64_t firstMs = toMs(f->best_effort_timestamp, format->streams[audioIndex]->time_base) - startMs;
                if (firstMs > 0) ring->writeSilence(static_cast<std::size_t>(std::min<std::int64_t>(firstMs, 1000)) * ring->rate() / 1000);
                // A sound that starts well before the picture is damage.
                soundBaseMs = firstMs < 0 && firstMs >= -kMaxFrameGapMs ? firstMs : 0;
            }
        }
        const int room = swr_get_out_samples(resampler.get(), f->nb_samples);
        if (room <= 0) return;
        converted.resize(static_cast<std::size_t>(room) * kChannels);
        auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
        const int got = swr_convert(resampler.get(), &out, room, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
        if (got > 0) ring->write(converted.data(), static_cast<std::size_t>(got));
    }

    void convertShown() {
        const AVFrame* f = shown.get();
        scaler.reset(sws_getCachedContext(scaler.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                          options.width, options.height, AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR, nullptr, nullptr,
                                          nullptr));
        if (!scaler) return;  // keeps the previous picture
        // Rows bottom-up: start at the last stored row and step backwards.
        std::uint8_t* dst[4] = {pixels.data() + static_cast<std::size_t>(options.height - 1) * stride, nullptr, nullptr, nullptr};
        int dstStride[4] = {-stride, 0, 0, 0};
        sws_scale(scaler.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
    }

    std::uint32_t clock() {
        if (!running) return static_cast<std::uint32_t>(lastClock);
        const std::uint32_t now = wall->nowMs();
        std::int64_t t;
        if (device && !device->running() && !audioEnded) {
            // The device went away: the rest plays silently on the wall clock.
            audioEnded = true;
            ring->clear();
        }
        const bool soundLeads = hasSound() && !soundDone();
        if (soundLeads)
            t = soundBaseMs + ring->playedMs(device != nullptr);
        else
            t = anchorMovie + static_cast<std::uint32_t>(now - anchorWall);
        lastClock = std::max(lastClock, t);
        if (soundLeads) {
            // Where the wall clock takes over should the sound end first.
            anchorMovie = lastClock;
            anchorWall = now;
        }
        return static_cast<std::uint32_t>(lastClock);
    }

    std::int64_t streamStartMs(int index) const {
        const AVStream* stream = format->streams[index];
        if (stream->start_time != AV_NOPTS_VALUE) return toMs(stream->start_time, stream->time_base);
        return format->start_time != AV_NOPTS_VALUE ? toMs(format->start_time, AV_TIME_BASE_Q) : 0;
    }

    bool rewind() {
        const std::int64_t target = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
        if (avformat_seek_file(format.get(), -1, INT64_MIN, target, target, 0) < 0) return false;
        videoPackets.clear();
        audioPackets.clear();
        demuxEnded = false;
        avcodec_flush_buffers(video.get());
        havePending = anyDecoded = videoFlushed = videoEnded = false;
        nextGuessMs = 0;
        frameNumber = -1;
        lastFrameEndMs = 0;
        std::fill(pixels.begin(), pixels.end(), 0);
        if (hasSound()) {
            avcodec_flush_buffers(audio.get());
            audioFlushed = audioEnded = audioStarted = false;
            soundBaseMs = 0;
            configureResampler(audio->ch_layout, audio->sample_fmt, audio->sample_rate, ring->rate());
            ring->clear();
        }
        return true;
    }

    bool openSound(MovieSound sound) {
        if (sound == MovieSound::Off) return false;
        const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
        if (index < 0) return false;
        audio = openDecoder(format->streams[index]);
        if (!audio || audio->sample_rate <= 0) return false;
        if (!configureResampler(audio->ch_layout, audio->sample_fmt, audio->sample_rate, audio->sample_rate)) return false;
        auto newRing = std::make_unique<SoundRing>(audio->sample_rate);
        if (sound == MovieSound::Device) {
            device = SoundDevice::open(*newRing);
            if (!device) return false;
        }
        ring = std::move(newRing);
        audioIndex = index;
        return true;
    }

    MovieFailure openFile(const std::string& path) {
        AVDictionary* dict = nullptr;
        av_dict_set(&dict, "protocol_whitelist", "file", 0);  // never a network or pipe source
        AVFormatContext* raw = nullptr;
        const int r = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &dict);
        av_dict_free(&dict);
        if (r < 0) return MovieFailure::OpenFile;
        format.reset(raw);
        if (avformat_find_stream_info(format.get(), nullptr) < 0) return MovieFailure::OpenFile;

        videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex < 0) return MovieFailure::NoVideo;
        AVStream* stream = format->streams[videoIndex];
        video = openDecoder(stream);
        if (!video) return MovieFailure::VideoDecoder;
        const AVRational rate = av_guess_frame_rate(format.get(), stream, nullptr);
        if (rate.num > 0 && rate.den > 0) frameDurationMs = std::max<std::int64_t>(1, std::int64_t {1000} * rate.den / rate.num);

        if (options.width <= 0 || options.height <= 0 || options.width > kMaxPictureSide || options.height > kMaxPictureSide)
            return MovieFailure::Picture;
        stride = (options.width * 3 + 3) & ~3;
        // One spare row: the scaler may write a few bytes past a row's end.
        pixels.assign(static_cast<std::size_t>(stride) * (options.height + 1), 0);
        if (!packet || !pending || !shown || !audioFrame) return MovieFailure::Picture;

        if (!openSound(options.sound)) {
            audioIndex = -1;
            audio.reset();
            resampler.reset();
        }
        // Time 0 is the start of the earliest stream that plays.
        startMs = streamStartMs(videoIndex);
        if (hasSound()) startMs = std::min(startMs, streamStartMs(audioIndex));
        return MovieFailure::None;
    }
};

Movie::Movie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Movie::~Movie() = default;

std::unique_ptr<Movie> Movie::open(std::string_view gamePath, const MovieOptions& options, MovieFailure* failure) {
    auto fail = [&](MovieFailure why) -> std::unique_ptr<Movie> {
        if (failure) *failure = why;
        return nullptr;
    };
    const auto path = resolvePath(gamePath);
    if (!path) return fail(MovieFailure::Path);
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->wall = options.clock ? options.clock : &impl->systemClock;
    const MovieFailure why = impl->openFile(*path);
    if (why != MovieFailure::None) return fail(why);
    if (failure) *failure = MovieFailure::None;
    return std::unique_ptr<Movie>(new Movie(std::move(impl)));
}

bool Movie::play() {
    Impl& m = *impl_;
    if (m.started && !m.rewind()) return false;
    m.started = true;
    m.running = true;
    m.anchorWall = m.wall->nowMs();
    m.anchorMovie = 0;
    m.lastClock = 0;
    m.fillSound();
    if (m.device) m.device->pause(false);
    return true;
}

void Movie::stop() {
    Impl& m = *impl_;
    if (m.device) m.device->pause(true);
    m.running = false;
}

bool Movie::playing() const { return impl_->running; }

MovieUpdate Movie::update() {
    Impl& m = *impl_;
    if (!m.running) return m.started ? MovieUpdate::Ended : MovieUpdate::Unchanged;
    m.fillSound();
    const std::int64_t now = m.clock();
    bool fresh = false;
    for (;;) {
        if (!m.havePending && !m.decodeVideoFrame()) break;
        if (m.pendingMs > now) break;
        // Due: it becomes the shown frame; only the last due one is converted.
        std::swap(m.shown, m.pending);
        m.havePending = false;
        ++m.frameNumber;
        m.lastFrameEndMs = m.pendingMs + m.frameDurationMs;
        fresh = true;
    }
    if (fresh) {
        // A frame that came due is always shown; the end is reported after it.
        m.convertShown();
        return MovieUpdate::NewFrame;
    }
    if (m.videoEnded && !m.havePending && now >= m.lastFrameEndMs && m.soundDone()) {
        stop();
        return MovieUpdate::Ended;
    }
    return MovieUpdate::Unchanged;
}

MoviePicture Movie::picture() const {
    const Impl& m = *impl_;
    MoviePicture p;
    p.width = m.options.width;
    p.height = m.options.height;
    p.stride = m.stride;
    p.pixels = std::span<const std::uint8_t>(m.pixels.data(), static_cast<std::size_t>(m.stride) * m.options.height);
    return p;
}

int Movie::frameNumber() const { return impl_->frameNumber; }
std::uint32_t Movie::clockMs() { return impl_->clock(); }
bool Movie::hasSound() const { return impl_->hasSound(); }
int Movie::soundRate() const { return impl_->ring ? impl_->ring->rate() : 0; }

std::size_t Movie::pullSound(std::span<std::int16_t> out) {
    Impl& m = *impl_;
    if (!m.ring || m.device) return 0;
    return m.ring->read(out.data(), out.size() / kChannels);
}

}  // namespace plat
