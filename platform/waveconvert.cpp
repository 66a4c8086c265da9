/*
 * Turns coded WAVE audio into 8 or 16 bit PCM. open reads the format chunk and prepares a
 * libavcodec decoder. convert cuts the data into packets, with the codec's parser where there is
 * one and by block size otherwise; each packet passes through sendPacket, drain and resampleFrame,
 * which appends PCM to the caller's vector. Decoder, parser and resampler keep state between
 * calls, so pieces must come in order, and finish must follow the last one before the data is
 * played from its start again.
 */
#include "platform/waveconvert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

#include "platform/bytes.h"

namespace plat {

namespace {
// The extra bytes of this form are 2 of valid bits, 4 of channel mask and 16 of sub-format, 22 in
// all, with the codec's tag at offset 6.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
}

struct WaveConverter::State {
    AVCodecContext* codec = nullptr;
    AVCodecParserContext* parser = nullptr;
    const AVCodec* decoder = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AudioFormat out;
    int blockAlign = 1;
    // Rate and channels as the format chunk states them, kept for outputBound; the resampler goes
    // by the decoded frames instead.
    int inRate = 0;
    int inChannels = 0;
    std::size_t packetBytes = 4096;

    // Also runs when open gives up halfway, so any of these pointers may still be null.
    ~State() {
        swr_free(&swr);
        if (parser) av_parser_close(parser);
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // A null in asks for the samples the resampler still holds. That is allowed only once swr
    // exists, because the setup reads its settings from the frame.
    bool resampleFrame(const AVFrame* in, std::vector<std::uint8_t>& sink) {
        // The sample format is known only from a decoded frame, so the first one sets up the
        // resampler, which then serves until finish frees it.
        if (!swr) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, out.channels);
            const AVSampleFormat outFormat = out.bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
            AVChannelLayout inLayout = in->ch_layout;
            if (swr_alloc_set_opts2(&swr, &outLayout, outFormat, out.rate, &inLayout,
                                    static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr) < 0)
                return false;
            // Mono sounds at full level in both channels, as the mixer plays it.
            if (in->ch_layout.nb_channels == 1 && out.channels == 2) {
                const double both[2] = {1.0, 1.0};
                // One row for each output and one column for each input, hence the stride of 1.
                // The matrix must be set before swr_init.
                if (swr_set_matrix(swr, both, 1) < 0) return false;
            }
            if (swr_init(swr) < 0) return false;
        }
        // This is an upper estimate: sink grows by it and is then cut to what was written. With
        // room 1200, got 1152 and 4-byte frames it grows by 4800 bytes and keeps 4608.
        const int room = swr_get_out_samples(swr, in ? in->nb_samples : 0);
        if (room < 0) return false;
        if (room == 0) return true;
        const std::size_t frameBytes = static_cast<std::size_t>(out.blockAlign());
        const std::size_t at = sink.size();
        sink.resize(at + static_cast<std::size_t>(room) * frameBytes);
        std::uint8_t* dst = sink.data() + at;
        const int got = swr_convert(swr, &dst, room, in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr,
                                    in ? in->nb_samples : 0);
        if (got < 0) {
            sink.resize(at);
            return false;
        }
        sink.resize(at + static_cast<std::size_t>(got) * frameBytes);
        return true;
    }

    // Takes every frame the decoder has ready.
    bool drain(std::vector<std::uint8_t>& sink) {
        for (;;) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return true;  // a damaged frame yields nothing
            const bool ok = resampleFrame(frame, sink);
            av_frame_unref(frame);
            if (!ok) return false;
        }
    }

    bool sendPacket(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& sink) {
        if (av_new_packet(packet, static_cast<int>(size)) < 0) return false;
        // Decoders may read beyond the end of a packet. av_new_packet allocates padding for that,
        // which the caller's data need not have.
        std::copy_n(data, size, packet->data);
        int r = avcodec_send_packet(codec, packet);
        // The decoder takes no input until its finished frames are fetched, so they are drained
        // and the same packet is sent again.
        if (r == AVERROR(EAGAIN)) {
            if (!drain(sink)) return false;
            r = avcodec_send_packet(codec, packet);
        }
        av_packet_unref(packet);
        return drain(sink);
    }
};

WaveConverter::WaveConverter(std::unique_ptr<State> state) : state_(std::move(state)) {}
WaveConverter::~WaveConverter() = default;

std::unique_ptr<WaveConverter> WaveConverter::open(std::span<const std::uint8_t> formatChunk, AudioFormat out) {
    // The fixed fields read below take 16 bytes.
    if (formatChunk.size() < 16 || !out.playable()) return nullptr;
    ByteReader in(formatChunk);
    std::uint16_t tag = in.u16();
    const int channels = in.u16();
    const int rate = static_cast<int>(in.u32());
    const std::uint32_t bytesPerSecond = in.u32();
    const int blockAlign = in.u16();
    const int bits = in.u16();
    std::span<const std::uint8_t> extra;
    // A plain 16-byte chunk has no size field for extra data; where there is one, its value is cut
    // to the bytes really present.
    if (in.remaining() >= 2) {
        const std::size_t cbSize = in.u16();
        extra = in.bytes().subspan(in.pos(), std::min(cbSize, in.remaining()));
    }
    // The extensible form names its codec in the first two bytes of its sub-format.
    if (tag == kFormatExtensible && extra.size() >= 22) tag = loadU16(extra.data() + 6);
    // Rate, channels and blockAlign are divisors later and must not be 0. A stated rate too large
    // for int turns negative and is refused here too.
    if (channels < 1 || channels > 8 || rate < 1 || rate > 384000 || blockAlign < 1) return nullptr;

    const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
    const AVCodecID id = av_codec_get_id(tags, tag);
    if (id == AV_CODEC_ID_NONE) return nullptr;
    // From here on State owns whatever gets allocated, so each early return frees it.
    auto state = std::make_unique<State>();
    state->decoder = avcodec_find_decoder(id);
    if (!state->decoder) return nullptr;
    state->codec = avcodec_alloc_context3(state->decoder);
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (!state->codec || !state->packet || !state->frame) return nullptr;
    AVCodecContext* c = state->codec;
    // Damaged data is the caller's to report: the decoder logs nothing.
    c->log_level_offset = AV_LOG_TRACE;
    // These values must be in place before avcodec_open2: codecs such as ADPCM carry no header of
    // their own and depend on them.
    c->sample_rate = rate;
    av_channel_layout_default(&c->ch_layout, channels);
    c->block_align = blockAlign;
    c->bit_rate = static_cast<std::int64_t>(bytesPerSecond) * 8;
    c->bits_per_coded_sample = bits;
    c->codec_tag = tag;
    if (!extra.empty()) {
        // The codec context frees extradata itself, so it must come from FFmpeg's allocator, with
        // zeroed padding behind it.
        c->extradata = static_cast<std::uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!c->extradata) return nullptr;
        std::copy(extra.begin(), extra.end(), c->extradata);
        c->extradata_size = static_cast<int>(extra.size());
    }
    if (avcodec_open2(c, state->decoder, nullptr) < 0) return nullptr;
    // Null for codecs without a parser; convert and finish choose their path by it.
    state->parser = av_parser_init(id);
    state->out = out;
    state->blockAlign = blockAlign;
    state->inRate = rate;
    state->inChannels = channels;
    // Block codecs take one block per packet; sample codecs take runs of whole frames.
    state->packetBytes = blockAlign > 4 ? static_cast<std::size_t>(blockAlign)
                                        : static_cast<std::size_t>(blockAlign) * (4096 / blockAlign);
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<WaveConverter>(new WaveConverter(std::move(state)));
}

bool WaveConverter::convert(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    State& s = *state_;
    if (s.parser) {
        // The parser keeps an unfinished packet between calls, so a piece may end anywhere. It
        // sets size only when a packet is complete.
        while (!in.empty()) {
            std::uint8_t* data = nullptr;
            int size = 0;
            const int used = av_parser_parse2(s.parser, s.codec, &data, &size, in.data(), static_cast<int>(in.size()),
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) return true;
            in = in.subspan(static_cast<std::size_t>(used));
            if (size > 0 && !s.sendPacket(data, static_cast<std::size_t>(size), out)) return false;
            // Neither input taken nor a packet made: going on would loop for ever.
            if (used == 0 && size == 0) break;
        }
        return true;
    }
    while (!in.empty()) {
        // A block size of 36 gives packets of 36 bytes, one of 3 gives 1365 x 3 = 4095. Nothing is
        // carried over to the next call, so pieces should end on a block boundary.
        const std::size_t n = std::min(in.size(), s.packetBytes);
        if (!s.sendPacket(in.data(), n, out)) return false;
        in = in.subspan(n);
    }
    return true;
}

bool WaveConverter::finish(std::vector<std::uint8_t>& out) {
    State& s = *state_;
    if (s.parser) {
        std::uint8_t* data = nullptr;
        int size = 0;
        // Empty input tells the parser that the data has ended, and it hands out the packet it was
        // still collecting.
        av_parser_parse2(s.parser, s.codec, &data, &size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (size > 0 && !s.sendPacket(data, static_cast<std::size_t>(size), out)) return false;
    }
    // A null packet starts the decoder's end of stream: drain then gets the delayed frames up to
    // AVERROR_EOF. The resampler is emptied after that, since those frames still pass through it.
    avcodec_send_packet(s.codec, nullptr);
    bool ok = s.drain(out);
    if (ok && s.swr) ok = s.resampleFrame(nullptr, out);
    // Ready for the data's start again.
    avcodec_flush_buffers(s.codec);
    // The next frame after a restart builds a new resampler.
    swr_free(&s.swr);
    if (s.parser) {
        // A parser has no flush call, so a new one takes its place and drops any bytes left over.
        av_parser_close(s.parser);
        s.parser = av_parser_init(s.codec->codec_id);
    }
    return ok;
}

std::size_t WaveConverter::outputBound(std::size_t inBytes) const {
    const State& s = *state_;
    // At most one sample frame per coded byte per channel (A-law, mu-law,
    // ADPCM and compressed codecs all code fewer), times the rate change.
    const double ratio = static_cast<double>(s.out.rate) / s.inRate;
    // For 1000 bytes of stereo, 22050 to 44100 Hz with 4-byte output frames: 2000 + 4096 = 6096
    // frames, doubled and with 64 added 12256, so 49024 bytes.
    const std::size_t frames = inBytes * 4 / static_cast<std::size_t>(s.inChannels) + 4096;
    return static_cast<std::size_t>(static_cast<double>(frames) * ratio + 64) * static_cast<std::size_t>(s.out.blockAlign());
}

}  // namespace plat
