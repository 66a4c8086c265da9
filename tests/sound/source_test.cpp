// Channel sources: identifying streams, RIFF WAVE parsing, conversion of
// compressed data, Ogg Vorbis windows, passes and loops.
#include <cstring>

#include "soundfixtures.h"
#include "sound/results.h"
#include "sound/source.h"
#include "tools/soundwriters.h"

namespace {

using namespace soundtest;
using namespace ondari;

// Builds small sound files in memory, writes them to scratch files and checks what ChannelSource
// makes of them. Each test follows the same order: OpenSource takes a path with an offset and a
// length, Start sets the number of passes, and ReadRegion then fills a caller's buffer. Offset and
// length are both 0 where the sound is a file of its own, and name a window where it lies inside
// an archive. The checks compare sizes, returned byte counts and the samples themselves, because
// the count alone does not show where a converted sound ends.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Cuts the 16-byte format body out of an empty wave file. It starts at 20, after the 12-byte RIFF
// header and the chunk's 8-byte name and size, and ends at 36, where the data chunk begins.
std::vector<std::uint8_t> pcmFormat(int channels, int rate, int bits) {
    const auto wav = tools::writeWavePcm(channels, rate, bits, std::vector<std::uint8_t>{});
    return {wav.begin() + 20, wav.begin() + 36};
}

TEST(ChannelSource, RefusesWhatIsNotASound) {
    ScratchFiles files;
    const auto fmt = pcmFormat(1, 44100, 16);
    auto noData = tools::writeWavePcm(1, 44100, 16, std::vector<std::uint8_t>{});
    // Offset 36 holds the data chunk's name, so renaming it leaves a valid format chunk with no
    // data chunk behind it.
    std::memcpy(noData.data() + 36, "junk", 4);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // The exact code matters: a format chunk cut to 12 bytes is srBadWave, while a complete
        // one with the codec tag 0x1234 (stored low byte first) is srUnsupportedFormat.
        std::int32_t result;
    } cases[] = {
        {"two bytes", bytesOf("RI"), srBadWave},
        {"not a wave form", bytesOf("RIFF\x04\x00\x00\x00" "AVI "), srBadWave},
        {"unknown magic", bytesOf("MThd\x00\x00\x00\x06"), srUnsupportedFormat},
        {"short format chunk", tools::writeWaveRaw(std::vector<std::uint8_t>(fmt.begin(), fmt.begin() + 12), {1, 2}, 2),
         srBadWave},
        {"no data chunk", noData, srBadWave},
        {"format chunk past the end", bytesOf("RIFF\x40\x00\x00\x00WAVEfmt \x30\x00\x00\x00\x01\x00"), srBadWave},
        {"unknown codec", tools::writeWaveRaw({0x34, 0x12, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 0, 0},
                                              {1, 2, 3, 4}, 4),
         srUnsupportedFormat},
    };
    for (const auto& c : cases) {
        ChannelSource source;
        EXPECT_EQ(source.OpenSource(files.write("x.bin", c.bytes), 0, 0), c.result) << c.name;
        EXPECT_FALSE(source.Ready()) << c.name;
    }
    ChannelSource source;
    EXPECT_EQ(source.OpenSource(files.path() + "/missing.wav", 0, 0), srOpenFailed);
    // The Ogg magic alone must not be enough. The test asks only for a negative result, not for a
    // particular code.
    EXPECT_LT(source.OpenSource(files.write("o.ogg", bytesOf("OggS and nothing of a vorbis stream")), 0, 0), 0);
}

TEST(ChannelSource, PlainPcmPassesRepeatThenFallSilent) {
    ScratchFiles files;
    std::vector<std::uint8_t> data(100);
    // The bytes run from 1 to 100, so a pass that starts at the wrong place shows up, and no
    // sample equals the silence value 0x80.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    ChannelSource source;
    ASSERT_EQ(source.OpenSource(files.write("p.wav", tools::writeWavePcm(1, 8000, 8, data)), 0, 0), srOk);
    EXPECT_EQ(source.Kind(), SourceKind::PlainPcm);
    EXPECT_EQ(source.PlainBytes(), 100);
    ASSERT_EQ(source.Start(3), srOk);
    std::vector<std::uint8_t> out(350);
    // The return value counts sound only: 3 passes of 100 bytes give 300, and the other 50 bytes
    // of the buffer are filled with silence.
    EXPECT_EQ(source.ReadRegion(out), 300);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + pass * 100)) << pass;
    EXPECT_TRUE(std::all_of(out.begin() + 300, out.end(), [](std::uint8_t b) { return b == 0x80; }))
        << "8-bit silence is 0x80";
    EXPECT_EQ(source.LoopsLeft(), 0);
}

TEST(ChannelSource, DataChunkLongerThanTheFileEndsWhereTheFileEnds) {
    ScratchFiles files;
    const std::vector<std::uint8_t> data(64, 0x11);
    ChannelSource source;
    // The header claims 0x7FFFFF00 bytes but only 64 follow, so two passes must yield 128 bytes.
    ASSERT_EQ(source.OpenSource(files.write("l.wav", tools::writeWaveRaw(pcmFormat(1, 8000, 16), data, 0x7FFFFF00)), 0, 0),
              srOk);
    EXPECT_EQ(source.DataBytes(), 64) << "no size from the file goes unchecked";
    ASSERT_EQ(source.Start(2), srOk);
    std::vector<std::uint8_t> out(200);
    EXPECT_EQ(source.ReadRegion(out), 128);
}

TEST(ChannelSource, StreamsAtAnOffsetOfAnArchive) {
    ScratchFiles files;
    const auto tone = tools::sineTone(1, 44100, 0.5, 440, 0, 0.5);
    const auto wav = tools::writeWavePcm(1, 44100, 16, tone);
    const auto ogg = tools::writeOggVorbis(1, 44100, tone);
    std::vector<std::uint8_t> archive(1000, 0xEE);
    archive.insert(archive.end(), wav.begin(), wav.end());
    // Taken before the Ogg bytes are appended, while the archive's size is still the offset at
    // which they will start.
    const auto oggAt = static_cast<std::int32_t>(archive.size());
    archive.insert(archive.end(), ogg.begin(), ogg.end());
    // Another stream right behind the window, which the decoder must not see.
    const auto other = tools::writeOggVorbis(1, 44100, tools::sineTone(1, 44100, 2.0, 880, 0, 0.5));
    archive.insert(archive.end(), other.begin(), other.end());
    const auto path = files.write("archive.dat", archive);

    ChannelSource source;
    ASSERT_EQ(source.OpenSource(path, 1000, static_cast<std::int32_t>(wav.size())), srOk);
    EXPECT_EQ(source.DataBytes(), static_cast<std::int64_t>(tone.size() * 2));
    // The same source is opened again without a close between, so the second OpenSource must
    // replace all that the first one set.
    ASSERT_EQ(source.OpenSource(path, oggAt, static_cast<std::int32_t>(ogg.size())), srOk);
    EXPECT_EQ(source.Kind(), SourceKind::Vorbis);
    EXPECT_EQ(source.DataBytes(), static_cast<std::int64_t>(tone.size() * 2)) << "the window's own samples only";
    ASSERT_EQ(source.Start(1), srOk);
    // The 1000 spare bytes give a decoder that runs on into the next stream room to do so, which
    // would raise the returned count above DataBytes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(source.DataBytes()) + 1000);
    EXPECT_EQ(source.ReadRegion(out), source.DataBytes());
    EXPECT_EQ(source.LoopsLeft(), 0);
}

TEST(ChannelSource, CompressedWaveIsConvertedToItsLastSample) {
    ScratchFiles files;
    // mu-law at 22050 Hz becomes 44100 Hz 16-bit stereo: twice the frames.
    const auto tone = tools::sineTone(1, 22050, 0.5, 441, 0, 0.5);
    ChannelSource source;
    ASSERT_EQ(source.OpenSource(files.write("m.wav", tools::writeWaveMuLaw(1, 22050, tone)), 0, 0), srOk);
    EXPECT_EQ(source.Kind(), SourceKind::Converted);
    EXPECT_EQ(source.PlainBytes(), 0);
    ASSERT_EQ(source.Start(1), srOk);
    // Filled with 0xAA so that any part ReadRegion leaves unwritten counts as sound in the scan
    // below and moves the last frame far past the expected end.
    std::vector<std::uint8_t> out(200000, 0xAA);
    // Converted data reports the whole region, trailing silence included, so the end of the sound
    // has to be searched for.
    ASSERT_EQ(source.ReadRegion(out), static_cast<std::int32_t>(out.size()));
    // The last frame that is not silence lies at the data's end.
    std::size_t last = 0;
    for (std::size_t f = 0; f < out.size() / 4; ++f)
        if (out[4 * f] | out[4 * f + 1]) last = f;
    EXPECT_NEAR(static_cast<double>(last), 2.0 * static_cast<double>(tone.size()), 40.0);
    std::vector<std::int16_t> mix(out.size() / 2);
    std::memcpy(mix.data(), out.data(), out.size());
    EXPECT_NEAR(toneLevel(mix, 0, 441, 1000, 20000), 0.5, 0.03);
    EXPECT_NEAR(toneLevel(mix, 1, 441, 1000, 20000), 0.5, 0.03);
}

TEST(ChannelSource, ImaAdpcmBlocksDecodeWhole) {
    ScratchFiles files;
    // Blocks of 36 bytes hold 65 samples each; the data is read in whole blocks.
    const auto tone = tools::sineTone(1, 22050, 0.5, 441, 0, 0.5);
    // Rounds up to whole blocks: 130 samples need 2 blocks, 131 need 3. A block is a 4-byte header
    // carrying one sample plus 32 bytes of two samples each.
    const std::size_t blocks = (tone.size() + 64) / 65;
    ChannelSource source;
    ASSERT_EQ(source.OpenSource(files.write("ima.wav", tools::writeWaveImaAdpcm(22050, 36, tone)), 0, 0), srOk);
    EXPECT_EQ(source.Kind(), SourceKind::Converted);
    EXPECT_EQ(source.DataBytes(), static_cast<std::int64_t>(blocks * 36));
    ASSERT_EQ(source.Start(1), srOk);
    std::vector<std::uint8_t> out(200000);
    ASSERT_EQ(source.ReadRegion(out), static_cast<std::int32_t>(out.size()));
    std::vector<std::int16_t> mix(out.size() / 2);
    std::memcpy(mix.data(), out.data(), out.size());
    EXPECT_NEAR(toneLevel(mix, 0, 441, 1000, 20000), 0.5, 0.03);
    std::size_t last = 0;
    for (std::size_t f = 0; f < mix.size() / 2; ++f)
        if (mix[2 * f]) last = f;
    // Wider than in the mu-law test, since the last block may hold up to 64 samples beyond the
    // tone, which become 128 frames at the doubled rate.
    EXPECT_NEAR(static_cast<double>(last), 2.0 * static_cast<double>(tone.size()), 200.0);
}

}  // namespace
