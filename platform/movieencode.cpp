/*
 * Turns BGR pictures and interleaved stereo samples into a movie file through FFmpeg. Setup opens
 * the encoders, creates their streams and allocates the frames before it opens the file and writes
 * the header. Pictures are then scaled to YUV and sound is cut into codec-sized frames, and both
 * go through one helper that moves finished packets into the muxer. Both paths share one packet
 * and one output context, so calls on an encoder must not overlap. Finishing drains the encoders
 * before the trailer and closes the file, after which further input is refused.
 */
#include "platform/movieencode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace plat {
namespace {

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        // The format context does not close its own I/O handle, so that comes first. After a
        // successful finish() pb is already null and is skipped here.
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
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

constexpr int kChannels = 2;

}  // namespace

struct MovieEncoder::Impl {
    MovieEncodeSettings settings;
    std::unique_ptr<AVFormatContext, OutputCloser> output;
    std::unique_ptr<AVCodecContext, CodecCloser> video;
    std::unique_ptr<AVCodecContext, CodecCloser> audio;
    // Both streams belong to output and are released with it.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    std::unique_ptr<AVFrame, FrameFreer> picture {av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> sound {av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFreer> packet {av_packet_alloc()};
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    // Interleaved values still waiting for a full codec frame, so one stereo sample takes two
    // entries.
    std::vector<std::int16_t> pendingSound;
    // The pts the next picture gets unless the caller asks for a later one.
    std::int64_t framesWritten = 0;
    // Counted per channel, silence padding included, which makes it the pts of the next sound
    // frame in units of 1/sampleRate.
    std::int64_t samplesWritten = 0;
    bool headerWritten = false;
    bool finished = false;

    // Sends one frame (null flushes) and writes every packet it gives.
    bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        // A null frame puts the codec into draining, after which it accepts no more input.
        if (avcodec_send_frame(codec, frame) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet.get());
            // EAGAIN means the codec wants more input before it yields a packet; EOF means a flush
            // has delivered everything. Both are normal ends.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // Writing the header may replace the stream's time base, so codec ticks are converted
            // here. With a 1/90000 stream base, frame 3 at 25 fps becomes 10800.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves it blank, so the same packet
            // serves the next round.
            if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return false;
        }
    }

    // Cuts the buffered sound into codec frames. With a frame size of 1152, a frame holds 2304
    // values: 3000 pending values give one frame and leave 696. With flushPartial those 696 go out
    // too, followed by 1608 zeros.
    bool encodeSoundFrames(bool flushPartial) {
        const int size = audio->frame_size;
        while (pendingSound.size() >= static_cast<std::size_t>(size) * kChannels ||
               (flushPartial && !pendingSound.empty())) {
            // The encoder may still hold a reference to the previous contents; this gives the
            // frame a fresh buffer in that case.
            if (av_frame_make_writable(sound.get()) < 0) return false;
            const std::size_t take = std::min(pendingSound.size(), static_cast<std::size_t>(size) * kChannels);
            auto* dst = reinterpret_cast<std::int16_t*>(sound->data[0]);
            std::copy_n(pendingSound.begin(), take, dst);
            std::fill(dst + take, dst + static_cast<std::size_t>(size) * kChannels, 0);
            pendingSound.erase(pendingSound.begin(), pendingSound.begin() + static_cast<std::ptrdiff_t>(take));
            sound->pts = samplesWritten;
            samplesWritten += size;
            if (!encode(audio.get(), audioStream, sound.get())) return false;
        }
        return true;
    }

    bool setUp(const std::string& path) {
        AVFormatContext* raw = nullptr;
        // The container is named outright, so the extension of path does not decide it.
        if (avformat_alloc_output_context2(&raw, nullptr, "mpeg", path.c_str()) < 0 || !raw) return false;
        output.reset(raw);
        if (!picture || !sound || !packet) return false;

        const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!videoCodec) return false;
        video.reset(avcodec_alloc_context3(videoCodec));
        if (!video) return false;
        video->width = settings.width;
        video->height = settings.height;
        video->time_base = AVRational {1, settings.framesPerSecond};
        video->framerate = AVRational {settings.framesPerSecond, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = 12;
        video->max_b_frames = 2;
        video->bit_rate = settings.videoBitRate;
        // Has to be set before the codec is opened, as the encoder reads it then.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video.get(), videoCodec, nullptr) < 0) return false;
        videoStream = avformat_new_stream(output.get(), nullptr);
        if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, video.get()) < 0) return false;
        videoStream->time_base = video->time_base;

        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = settings.width;
        picture->height = settings.height;
        // The buffer is sized from the format and dimensions set just above.
        if (av_frame_get_buffer(picture.get(), 0) < 0) return false;
        scaler.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGR24, settings.width, settings.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler) return false;

        if (settings.sampleRate > 0) {
            const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
            if (!audioCodec) return false;
            audio.reset(avcodec_alloc_context3(audioCodec));
            if (!audio) return false;
            audio->sample_fmt = AV_SAMPLE_FMT_S16;
            audio->sample_rate = settings.sampleRate;
            audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            audio->bit_rate = 192'000;
            audio->time_base = AVRational {1, settings.sampleRate};
            if (avcodec_open2(audio.get(), audioCodec, nullptr) < 0) return false;
            audioStream = avformat_new_stream(output.get(), nullptr);
            if (!audioStream || avcodec_parameters_from_context(audioStream->codecpar, audio.get()) < 0) return false;
            audioStream->time_base = audio->time_base;
            sound->format = AV_SAMPLE_FMT_S16;
            sound->sample_rate = settings.sampleRate;
            // The encoder fills in frame_size when it is opened, so the sound frame can only be
            // sized now.
            sound->nb_samples = audio->frame_size;
            if (av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout) < 0) return false;
            if (av_frame_get_buffer(sound.get(), 0) < 0) return false;
        }

        // Opened last, so settings an encoder refuses do not create or truncate a file.
        if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
        if (avformat_write_header(output.get(), nullptr) < 0) return false;
        headerWritten = true;
        return true;
    }
};

MovieEncoder::MovieEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Releases everything but writes no trailer; only finish() completes the file.
MovieEncoder::~MovieEncoder() = default;

std::unique_ptr<MovieEncoder> MovieEncoder::create(const std::string& path, const MovieEncodeSettings& settings) {
    // A sample rate of 0 is valid and means no sound stream.
    if (settings.width <= 0 || settings.height <= 0 || settings.framesPerSecond <= 0 || settings.sampleRate < 0) return nullptr;
    // Fixtures have hard edges the encoder warns about on every frame.
    av_log_set_level(AV_LOG_ERROR);
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    if (!impl->setUp(path)) return nullptr;
    return std::unique_ptr<MovieEncoder>(new MovieEncoder(std::move(impl)));
}

bool MovieEncoder::addFrame(std::span<const std::uint8_t> bgr, int stride, std::int64_t at) {
    Impl& e = *impl_;
    // The last row needs only its pixels, not a full stride: 320x240 with stride 1024 needs 1024 *
    // 239 + 960 = 245696 bytes.
    if (e.finished || stride < e.settings.width * 3 ||
        bgr.size() < static_cast<std::size_t>(stride) * (e.settings.height - 1) + static_cast<std::size_t>(e.settings.width) * 3)
        return false;
    // Encoders can keep earlier pictures referenced, for B-frames for instance, so their pixels
    // must not be overwritten.
    if (av_frame_make_writable(e.picture.get()) < 0) return false;
    const std::uint8_t* src[4] = {bgr.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {stride, 0, 0, 0};
    sws_scale(e.scaler.get(), src, srcStride, 0, e.settings.height, e.picture->data, e.picture->linesize);
    // After frames 0 and 1, at = 5 gives this picture pts 5 and the next one 6. The default -1, or
    // a time already passed, simply continues the count, so pts always rises.
    if (at >= e.framesWritten) e.framesWritten = at;
    e.picture->pts = e.framesWritten++;
    return e.encode(e.video.get(), e.videoStream, e.picture.get());
}

bool MovieEncoder::addSound(std::span<const std::int16_t> stereo) {
    Impl& e = *impl_;
    if (e.finished || !e.audio) return false;
    e.pendingSound.insert(e.pendingSound.end(), stereo.begin(), stereo.end());
    return e.encodeSoundFrames(false);
}

bool MovieEncoder::finish() {
    Impl& e = *impl_;
    if (e.finished) return false;
    e.finished = true;
    bool ok = e.encode(e.video.get(), e.videoStream, nullptr);
    // ok is tested last so that a video failure does not keep the sound from being flushed.
    if (e.audio) ok = e.encodeSoundFrames(true) && e.encode(e.audio.get(), e.audioStream, nullptr) && ok;
    ok = av_write_trailer(e.output.get()) == 0 && ok;
    // Also nulls pb, which keeps OutputCloser from closing it again.
    ok = avio_closep(&e.output->pb) == 0 && ok;
    return ok;
}

}  // namespace plat
