/*
 * Builds sound files in memory from float samples or ready-made bytes. The WAVE writers first turn
 * samples into PCM, mu-law or IMA ADPCM bytes, then pass a format payload and those bytes to
 * writeWaveRaw, which lays out the RIFF chunks. The Vorbis writer drives libvorbisenc and libogg
 * and collects the finished pages, while writeWsm computes stream offsets first and then writes
 * its tables and streams in that same order. The functions share no mutable state, so each result
 * depends on the arguments alone.
 */
#include "tools/soundwriters.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>

#include "platform/bytes.h"

namespace tools {
namespace {

// Makes the payload of a "fmt " chunk without its chunk header. blockAlign is the size in bytes of
// one frame across all channels, so rate * blockAlign is the byte rate: 22050 Hz in 16-bit stereo
// gives 88200.
std::vector<std::uint8_t> formatChunk(std::uint16_t tag, int channels, int rate, int bits, int blockAlign) {
    plat::ByteWriter w;
    w.u16(tag);
    w.u16(static_cast<std::uint16_t>(channels));
    w.u32(static_cast<std::uint32_t>(rate));
    w.u32(static_cast<std::uint32_t>(rate * blockAlign));
    w.u16(static_cast<std::uint16_t>(blockAlign));
    w.u16(static_cast<std::uint16_t>(bits));
    // Formats other than PCM carry a count of extra format bytes, zero here, so the payload is 18
    // bytes where PCM has 16.
    if (tag != 1) w.u16(0);
    return w.take();
}

// Codes one sample as sign, 3-bit exponent and 4-bit mantissa, with all bits inverted at the end.
// Silence becomes 132 after the bias, which gives exponent 0 and mantissa 0 and so the byte 0xFF;
// full positive scale gives 0x80 and full negative scale 0x00.
std::uint8_t muLaw(float sample) {
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int s = static_cast<int>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    const int sign = s < 0 ? 0x80 : 0;
    // The clip leaves room for the bias: 32635 + 132 is 32767, which still fits in 15 bits. The
    // bias also guarantees that bit 7 or a higher one is set, so the search below finds a leading
    // bit at exponent 0 at the latest.
    s = std::min(std::abs(s), kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    // Takes the four bits right below the leading one, which is implied by the exponent and not
    // stored.
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

constexpr int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Change of the step index for each nibble. The second half repeats the first because bit 3 is
// only the sign; small codes shrink the step, large ones widen it.
constexpr int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Codes one sample against the decoder's prediction, updating it as the decoder will.
int imaNibble(int sample, int& predictor, int& index) {
    // For sample 10 with predictor 0 and index 0 the step is 7: 10 >= 7 sets bit 2 and leaves 3, 3
    // >= 3 sets bit 1 and leaves 0, so the nibble is 6. The delta is 0 + 7 + 3 = 10, the predictor
    // becomes 10 and the index 6.
    const int step = kImaSteps[index];
    int diff = sample - predictor;
    int nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    if (diff >= step) nibble |= 4, diff -= step;
    if (diff >= step / 2) nibble |= 2, diff -= step / 2;
    if (diff >= step / 4) nibble |= 1;
    // Rebuilds the difference from the nibble alone, with the same truncating shifts a decoder
    // uses. Taking the exact difference instead would let the encoder's predictor drift away from
    // the decoded signal.
    int delta = step >> 3;
    if (nibble & 4) delta += step;
    if (nibble & 2) delta += step >> 1;
    if (nibble & 1) delta += step >> 2;
    predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
    // Keeps the index within the 89 entries of kImaSteps.
    index = std::clamp(index + kImaIndex[nibble], 0, 88);
    return nibble;
}

}  // namespace

std::vector<std::uint8_t> writeWaveImaAdpcm(int rate, int blockAlign, const std::vector<float>& samples) {
    // Each block opens with 4 bytes that hold its first sample in full; the remaining bytes hold
    // two samples each. A blockAlign of 256 gives 505 samples. blockAlign must be at least 4, or
    // the count is not positive.
    const int perBlock = (blockAlign - 4) * 2 + 1;
    std::vector<int> pcm;
    for (float f : samples) pcm.push_back(static_cast<int>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f)));
    // Rounds up to whole blocks, with zeros as filler: 600 samples at 505 per block become 1010.
    // Empty input stays empty and yields no blocks.
    pcm.resize((pcm.size() + static_cast<std::size_t>(perBlock) - 1) / static_cast<std::size_t>(perBlock) *
               static_cast<std::size_t>(perBlock));
    plat::ByteWriter data;
    int index = 0;
    for (std::size_t at = 0; at < pcm.size(); at += static_cast<std::size_t>(perBlock)) {
        // The predictor restarts from the exact sample in each block, while the step index carries
        // over from the block before and is stored in the block header.
        int predictor = pcm[at];
        data.i16(static_cast<std::int16_t>(predictor));
        data.u8(static_cast<std::uint8_t>(index));
        data.u8(0);
        // perBlock is odd, so the samples after the first split into complete pairs and i + 1
        // stays inside the block. The earlier sample goes into the low nibble and must be coded
        // first, because each call moves the predictor and index for the next.
        for (int i = 1; i < perBlock; i += 2) {
            const int low = imaNibble(pcm[at + static_cast<std::size_t>(i)], predictor, index);
            const int high = imaNibble(pcm[at + static_cast<std::size_t>(i) + 1], predictor, index);
            data.u8(static_cast<std::uint8_t>(low | (high << 4)));
        }
    }
    plat::ByteWriter format;
    format.u16(0x11);
    format.u16(1);
    format.u32(static_cast<std::uint32_t>(rate));
    // The average byte rate, rounded down: 22050 Hz with 256-byte blocks of 505 samples gives
    // 11177.
    format.u32(static_cast<std::uint32_t>(rate * blockAlign / perBlock));
    format.u16(static_cast<std::uint16_t>(blockAlign));
    format.u16(4);
    // Two extra format bytes follow, holding the number of samples per block.
    format.u16(2);
    format.u16(static_cast<std::uint16_t>(perBlock));
    const auto bytes = data.take();
    return writeWaveRaw(format.take(), bytes, static_cast<std::uint32_t>(bytes.size()));
}

std::vector<float> sineTone(int channels, int rate, double seconds, double freqLeft, double freqRight,
                            double amplitude) {
    // Rounds to the nearest whole frame, so 0.5 seconds at 22050 Hz gives 11025 frames.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // Channel 0 takes freqLeft and every further channel takes freqRight; in mono
            // freqRight has no effect.
            const double freq = c == 0 ? freqLeft : freqRight;
            const double v = freq > 0 ? amplitude * std::sin(2 * std::numbers::pi * freq * static_cast<double>(f) / rate)
                                      : 0.0;
            out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = static_cast<float>(v);
        }
    return out;
}

std::vector<std::uint8_t> encodePcm(int bits, const std::vector<float>& samples) {
    plat::ByteWriter w;
    for (float s : samples) {
        // Clamping first keeps out-of-range samples from wrapping around in the narrowing casts
        // below.
        const float c = std::clamp(s, -1.0f, 1.0f);
        // 8-bit samples are centred on 128, so -1, 0 and 1 become 1, 128 and 255. Any other value
        // of bits selects the 16-bit form, where the range is -32767 to 32767.
        if (bits == 8)
            w.u8(static_cast<std::uint8_t>(std::lround(c * 127.0f) + 128));
        else
            w.i16(static_cast<std::int16_t>(std::lround(c * 32767.0f)));
    }
    return w.take();
}

std::vector<std::uint8_t> writeWaveRaw(const std::vector<std::uint8_t>& format, const std::vector<std::uint8_t>& data,
                                       std::uint32_t dataSizeField) {
    plat::ByteWriter w;
    w.text("RIFF");
    // Placeholder for the RIFF size, patched at offset 4 once the whole length is known.
    w.u32(0);
    w.text("WAVE");
    w.text("fmt ");
    w.u32(static_cast<std::uint32_t>(format.size()));
    w.bytes(format);
    // RIFF chunks start on even offsets, so an odd payload gets a pad byte that its own size field
    // does not count.
    if (format.size() & 1) w.u8(0);
    w.text("data");
    // Written as given and not checked against data, so a caller can declare a size that differs
    // from the bytes that follow.
    w.u32(dataSizeField);
    w.bytes(data);
    if (data.size() & 1) w.u8(0);
    // The RIFF size leaves out the first 8 bytes but includes pad bytes: a 16-byte format with 3
    // data bytes makes a 48-byte file and a size of 40.
    w.patchU32(4, static_cast<std::uint32_t>(w.size() - 8));
    return w.take();
}

std::vector<std::uint8_t> writeWavePcm(int channels, int rate, int bits, const std::vector<std::uint8_t>& data) {
    return writeWaveRaw(formatChunk(1, channels, rate, bits, channels * bits / 8), data,
                        static_cast<std::uint32_t>(data.size()));
}

std::vector<std::uint8_t> writeWaveMuLaw(int channels, int rate, const std::vector<float>& samples) {
    std::vector<std::uint8_t> data(samples.size());
    std::transform(samples.begin(), samples.end(), data.begin(), muLaw);
    // Mu-law takes one byte per sample, so a frame has as many bytes as there are channels.
    return writeWaveRaw(formatChunk(7, channels, rate, 8, channels), data, static_cast<std::uint32_t>(data.size()));
}

std::vector<std::uint8_t> writeOggVorbis(int channels, int rate, const std::vector<float>& samples, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    std::vector<std::uint8_t> out;
    // Settings the encoder rejects yield an empty vector. At this point only info has been set up,
    // so it alone needs clearing.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number is a constant, so it does not vary between calls.
    ogg_stream_init(&stream, 0x0DA12345);

    // Copies the page at once, since its pointers refer to memory of the stream that later libogg
    // calls may reuse.
    const auto appendPage = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    // The three Vorbis headers must enter the stream in this order. They are then flushed, not
    // just paged out, so that audio data begins on a fresh page.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

    // Counts whole frames; samples left over from an incomplete last frame are dropped.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    constexpr std::size_t kChunk = 1024;
    bool eos = false;
    for (std::size_t at = 0; !eos;) {
        const std::size_t n = std::min(kChunk, frames - at);
        if (n == 0) {
            // Writing zero frames tells the encoder that the input has ended, so it releases what
            // it still holds and marks the last packet. Empty input gets here on the first pass.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // The encoder wants one array per channel, so the interleaved samples are split up
            // here.
            for (std::size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[(at + f) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        // One chunk may yield no block or several, so each stage is drained before more input goes
        // in: blocks, then packets, then pages.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // If the end of input produced no page with the end mark, the remaining packets are
        // flushed and the loop is ended here, so it cannot repeat forever.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);
            eos = true;
        }
    }
    // Torn down in reverse order of dependence: the block belongs to the dsp state, which in turn
    // refers to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<std::uint8_t> writeWsm(const std::vector<WsmTrackDef>& tracks,
                                   const std::vector<std::vector<std::uint8_t>>& streams) {
    // A track record is 200 bytes of fields plus 8 parts of 28 bytes, which makes 424. These sizes
    // must match what the code below writes, or the offsets stop pointing at the streams.
    constexpr std::size_t kHeader = 64, kTrack = 424, kWave = 36;
    std::vector<std::uint32_t> offsets;
    // Offsets count from the start of the file. With one track and two streams of 100 and 50
    // bytes, the streams start at 64 + 424 + 72 = 560 and at 660.
    std::size_t at = kHeader + tracks.size() * kTrack + streams.size() * kWave;
    for (const auto& s : streams) {
        offsets.push_back(static_cast<std::uint32_t>(at));
        at += s.size();
    }
    // An index outside the streams, such as the -1 of an unused part, gives offset 0 and size 0.
    const auto streamOffset = [&](int i) { return i >= 0 && i < static_cast<int>(offsets.size()) ? offsets[static_cast<std::size_t>(i)] : 0u; };
    const auto streamSize = [&](int i) {
        return i >= 0 && i < static_cast<int>(streams.size()) ? static_cast<std::uint32_t>(streams[static_cast<std::size_t>(i)].size()) : 0u;
    };

    plat::ByteWriter w;
    w.text("WSM music   ");
    w.u32(static_cast<std::uint32_t>(tracks.size()));
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(streams.size()));
    w.zeros(kHeader - 24);
    for (const auto& t : tracks) {
        w.u32(0);
        const auto text = [&](const std::string& s, std::size_t field) {
            // Text longer than the field is cut, and text that fills it exactly has no terminating
            // zero.
            const std::size_t n = std::min(s.size(), field);
            w.text(std::string_view(s).substr(0, n));
            w.zeros(field - n);
        };
        text(t.label, 64);
        text(t.name, 128);
        // A count of zero or more is written as it is, even if it disagrees with the parts given.
        w.i32(t.partCount >= 0 ? t.partCount : static_cast<std::int32_t>(t.parts.size()));
        for (std::size_t p = 0; p < 8; ++p) {
            // Every track has 8 part records whatever its number of parts; the unused ones get 0
            // loops.
            const WsmPartDef part = p < t.parts.size() ? t.parts[p] : WsmPartDef{0, -1};
            w.u32(0);
            w.i32(part.loops);
            // For part 0 the stream index is written unchecked and offset and size stay 0; later
            // parts have it the other way round.
            w.i32(p == 0 ? part.stream : 0);
            w.u32(p == 0 ? 0 : streamOffset(part.stream));
            w.u32(p == 0 ? 0 : streamSize(part.stream));
            w.zeros(8);
        }
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
        w.u32(offsets[i]);
        w.u32(static_cast<std::uint32_t>(streams[i].size()));
        w.zeros(28);
    }
    for (const auto& s : streams) w.bytes(s);
    return w.take();
}

}  // namespace tools
