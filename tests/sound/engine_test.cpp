// The engine over the manual device: what the mix holds for each operation.
#include <chrono>
#include <filesystem>
#include <thread>

#include "soundfixtures.h"
#include "sound/results.h"
#include "tools/soundwriters.h"

namespace {

using namespace soundtest;
using namespace ondari;

// Plays generated tones of known pitch and level through the sound engine and measures the mix
// that comes out. The fixture writes the sound files, a test starts them on its own ManualEngine,
// and render() moves the device on by a given time and returns the mix for toneLevel() and peak()
// to examine. Playback therefore advances only with render(), while fades run on real time and
// have to be waited for. Results of starting a sound are asserted, since the measurements after it
// make no sense if it failed.
constexpr double kTone = 0.5;  // amplitude of every fixture tone

// Polls until the condition holds, up to two seconds.
template <typename F>
bool eventually(F&& condition) {
    // 400 rounds of 5 ms make the two seconds.
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look after the last sleep, for a condition that came true during it.
    return condition();
}

// Turns an attenuation back into its percentage by trying all 101 levels, so that a volume history
// can be read as levels: -1386 gives 50. A value that is not in the table gives -1.
int levelOf(int attenuation, const TSoundSystem& engine) {
    for (int p = 0; p <= 100; ++p)
        if (engine.LevelToAttenuation(p) == attenuation) return p;
    return -1;
}

class EngineTest : public ::testing::Test {
protected:
    // Writes a PCM wave file and returns its path. The two tones are given in Hz; 0 leaves that
    // channel silent, and a mono file uses the left one.
    std::string wav(const std::string& name, int channels, int rate, int bits, double seconds, double left,
                    double right = 0.0) {
        return files.write(name, tools::writeWavePcm(channels, rate, bits,
                                                     tools::sineTone(channels, rate, seconds, left, right, kTone)));
    }
    // Writes an Ogg Vorbis file at 44100 Hz with the same tone in all its channels. Vorbis is
    // lossy, so tests on these files allow a wider tolerance.
    std::string ogg(const std::string& name, int channels, double seconds, double freq) {
        return files.write(name,
                           tools::writeOggVorbis(channels, 44100, tools::sineTone(channels, 44100, seconds, freq, freq, kTone)));
    }
    // Belongs to the fixture, so the files outlast the engines, which are local to the test bodies
    // and may still be streaming from them.
    ScratchFiles files;
};

// The values are 2000 times the natural logarithm of the level, cut towards zero: for 25 %, 2000 *
// ln 0.25 is -2772.6 and gives -2772. Level 0 has no logarithm and is fixed at -10000.
TEST_F(EngineTest, VolumeTableFollowsTheNaturalLogarithm) {
    ManualEngine e;
    const std::pair<int, int> table[] = {{0, -10000}, {1, -9210}, {10, -4605}, {25, -2772}, {50, -1386},
                                         {70, -713},  {80, -446}, {99, -20},   {100, 0}};
    for (auto [percent, attenuation] : table) EXPECT_EQ(e->LevelToAttenuation(percent), attenuation) << percent;
}

struct FormatCase {
    int channels, rate, bits;
    double left, right;  // tone per channel; a mono sound sounds in both
};

// Covers 8 and 16 bits, mono and stereo, and rates other than the mixer's own. The stereo cases
// sound in one channel only, which would show swapped or mixed channels.
TEST_F(EngineTest, EachPcmFormatSoundsItsToneInItsChannel) {
    const FormatCase cases[] = {
        {1, 22050, 8, 440, 0}, {1, 11025, 16, 500, 0}, {2, 44100, 8, 0, 1000}, {2, 22050, 16, 700, 0},
        {2, 48000, 16, 0, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.rate << "Hz " << c.bits << "bit");
        ManualEngine e;
        const auto path = wav("t.wav", c.channels, c.rate, c.bits, 0.5, c.left, c.right);
        // With offset and size both 0 the whole file is played, here once and at full volume.
        ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 100, 1), srOk);
        const auto mix = e.render(0.7);
        // A silent channel is measured at the other channel's pitch, so that sound leaking across
        // is noticed. For the case 0 / 1000 Hz the left side is measured at 1000 Hz and must give
        // 0.
        const double leftFreq = c.left ? c.left : c.right;
        const double rightFreq = c.channels == 1 ? c.left : c.right;
        // Mono is expected at full level on both sides, stereo only where the case names a tone.
        const double expectLeft = c.channels == 1 || c.left ? kTone : 0.0;
        const double expectRight = c.channels == 1 || c.right ? kTone : 0.0;
        EXPECT_NEAR(toneLevel(mix, 0, leftFreq, frames(0.05), frames(0.4)), expectLeft, 0.03);
        EXPECT_NEAR(toneLevel(mix, 1, rightFreq ? rightFreq : leftFreq, frames(0.05), frames(0.4)), expectRight, 0.03);
        // The sound lasts 0.5 s; the window runs from 0.52 s to 0.67 s, inside the 0.7 s rendered.
        EXPECT_EQ(peak(mix, frames(0.52), frames(0.15)), 0) << "silence after the end";
        EXPECT_FALSE(e->Effect(0)->IsPlaying());
    }
}

TEST_F(EngineTest, EffectVolumeIsScaledAndAppliedThroughTheTable) {
    ManualEngine e;
    const auto path = wav("t.wav", 2, 44100, 16, 0.5, 440, 440);
    e->SetWavVolume(100);
    ASSERT_EQ(e->PlayWav(path.c_str(), "half", 0, 0, 50, 1), srOk);
    const auto mix = e.render(0.3);
    // Attenuation counts hundredths of a decibel, so the factor is 10 to the power of -1386 /
    // 2000, about 0.203. Level 50 thus sounds at a fifth of the amplitude, not at half: 0.5
    // becomes about 0.101.
    const double gain = std::pow(10.0, -1386 / 2000.0);
    EXPECT_NEAR(toneLevel(mix, 0, 440, 0, frames(0.25)), kTone * gain, 0.01);

    // 70 at an effect volume of 99 plays at level 69; 1 at 50 at level 0.
    e->SetWavVolume(99);
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 70, 1), srOk);
    // The product is cut to a whole level: 70 * 99 / 100 = 69.3 gives 69. This is channel 1
    // because the first sound has played only 0.3 s of its 0.5 s and still holds channel 0.
    EXPECT_EQ(e->Effect(1)->Buffer()->volume(), e->LevelToAttenuation(69));
    e->SetWavVolume(50);
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 1, 1), srOk);
    // 1 * 50 / 100 is cut to 0, which is the silent end of the table and not merely a very low
    // volume.
    EXPECT_EQ(e->Effect(2)->Buffer()->volume(), -10000);
}

// A short PCM effect is held in one buffer and not streamed, and there the loop count of 5 has no
// effect: 0.3 s of tone, then silence up to the end of the window at 1.41 s.
TEST_F(EngineTest, ShortPcmEffectPlaysOnceWhateverItsLoops) {
    ManualEngine e;
    const auto path = wav("t.wav", 1, 44100, 16, 0.3, 440);
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 100, 5), srOk);
    EXPECT_FALSE(e->Effect(0)->Streaming());
    const auto mix = e.render(1.5);
    EXPECT_NEAR(toneLevel(mix, 0, 440, 0, frames(0.28)), kTone, 0.02);
    EXPECT_EQ(peak(mix, frames(0.31), frames(1.1)), 0);
    EXPECT_FALSE(e->Effect(0)->IsPlaying());
}

// Unsigned 8-bit samples are silent at 128, not at 0. A buffer filled with zero bytes would give a
// strong constant level, which the peak would reveal. The two lengths cover the whole buffer and
// the stream.
TEST_F(EngineTest, LoopsZeroPlaysSilenceAlsoForEightBitSounds) {
    ManualEngine e;
    const auto shortOne = wav("s.wav", 1, 22050, 8, 0.3, 440);
    const auto longOne = wav("l.wav", 1, 22050, 8, 3.0, 440);
    ASSERT_EQ(e->PlayWav(shortOne.c_str(), nullptr, 0, 0, 100, 0), srOk);
    ASSERT_EQ(e->PlayWav(longOne.c_str(), nullptr, 0, 0, 100, 0), srOk);
    EXPECT_TRUE(e->Effect(1)->Streaming());
    const auto mix = e.render(1.0);
    EXPECT_EQ(peak(mix, 0, frames(1.0)), 0);
    EXPECT_FALSE(e->Effect(0)->IsPlaying());
    // The stream needs more time than the short sound, because it ends at a position event and not
    // at once; 3.5 s have been rendered after this.
    e.render(2.5);
    EXPECT_FALSE(e->Effect(1)->IsPlaying()) << "a silent stream ends at its first position event";
}

// The data stops at 2.5 s, inside a part of the stream buffer. What fills up the rest must be the
// 8-bit silent value, or the window from 2.51 s would not be zero.
TEST_F(EngineTest, EightBitStreamEndsInTrueSilence) {
    ManualEngine e;
    const auto path = wav("l.wav", 1, 22050, 8, 2.5, 440);
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 100, 1), srOk);
    const auto mix = e.render(5.0);
    EXPECT_NEAR(toneLevel(mix, 0, 440, frames(2.0), frames(0.45)), kTone, 0.03);
    EXPECT_EQ(peak(mix, frames(2.51), frames(2.4)), 0);
    EXPECT_FALSE(e->Effect(0)->IsPlaying());
}

TEST_F(EngineTest, OggEffectStreamsItsLoopsThenStops) {
    ManualEngine e;
    const auto path = ogg("t.ogg", 2, 1.0, 660);
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 100, 2), srOk);
    EXPECT_TRUE(e->Effect(0)->Streaming());
    const auto mix = e.render(5.0);
    // Eight windows of 0.2 s spread over both passes of the 1 s file. They step around the seam:
    // one ends at 1.00 s and the next starts at 1.05 s.
    for (double t = 0.05; t < 1.9; t += 0.25)
        EXPECT_NEAR(toneLevel(mix, 1, 660, frames(t), frames(0.2)), kTone, 0.05) << t;
    EXPECT_LT(peak(mix, frames(2.05), frames(2.9)), 40);
    EXPECT_FALSE(e->Effect(0)->IsPlaying());
}

TEST_F(EngineTest, StopLeavesSilence) {
    ManualEngine e;
    const auto path = wav("t.wav", 2, 44100, 16, 3.0, 440, 440);
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 100, 99), srOk);
    const auto before = e.render(0.5);
    // Makes sure that the sound was really heard, so that the silence after the stop means
    // something.
    EXPECT_GT(peak(before, 0, frames(0.5)), 10000);
    e->StopWavAll();
    EXPECT_FALSE(e->Effect(0)->IsPlaying());
    const auto after = e.render(0.5);
    EXPECT_EQ(peak(after, 0, frames(0.5)), 0);
}

TEST_F(EngineTest, EffectChannelsFillAndFreeByTagWithoutRegardToCase) {
    // Fills all eight channels, with one tag in the middle. The 99 loops keep them busy until they
    // are stopped, so the ninth sound must be refused.
    ManualEngine e;
    const auto path = wav("t.wav", 1, 44100, 16, 3.0, 440);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(e->PlayWav(path.c_str(), i == 3 ? "Rain" : nullptr, 0, 0, 10, 99), srOk);
    EXPECT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 10, 99), srNoFreeChannel);
    EXPECT_EQ(e->Effect(0)->Tag, path) << "a null tag names the effect by its file";
    EXPECT_EQ(e->FadeOutWav("nothing", 100, 0, 0), srTagNotFound);
    // A step of 0 goes straight to the final level, and reaching 0 stops the effect before the
    // call returns. That is why channel 3 can be checked without waiting.
    EXPECT_EQ(e->FadeOutWav("RAIN", 100, 0, 0), srOk);
    EXPECT_FALSE(e->Effect(3)->IsPlaying());
    // The new sound takes the one free channel, number 3, and replaces its tag.
    EXPECT_EQ(e->PlayWav(path.c_str(), "next", 0, 0, 10, 99), srOk);
    EXPECT_TRUE(e->Effect(3)->IsPlaying());
    EXPECT_EQ(e->Effect(3)->Tag, "next");
}

TEST_F(EngineTest, FadeFallsStepByStepAndStopsAtZero) {
    SoundOptions quick = fastOptions();
    // A step every 5 ms: the 20 steps of -5 from 100 to 0 then take about a tenth of a second.
    quick.fadeStepMs = 5;
    ManualEngine e(quick);
    const auto path = wav("t.wav", 1, 44100, 16, 3.0, 440);
    ASSERT_EQ(e->PlayWav(path.c_str(), "fx", 0, 0, 70, 99), srOk);
    ASSERT_EQ(e->FadeOutWav("fx", 100, 0, -5), srOk);
    // The fade runs on real time, so the test has to wait for it; rendering would not move it on.
    ASSERT_TRUE(eventually([&] { return !e->Effect(0)->IsPlaying(); }));
    std::vector<int> levels;
    for (int a : e->Effect(0)->Buffer()->volumeHistory()) levels.push_back(levelOf(a, *e.engine));
    // The volume, then the fade's start at 100 %, then 95 % at once, ... 0 %.
    std::vector<int> expected = {70, 70};
    // A fade level is a percentage of the effect's own volume, cut to a whole level: at 95 % of 70
    // that is 66.5, so 66.
    for (int level = 95; level >= 0; level -= 5) expected.push_back(70 * level / 100);
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(peak(e.render(0.3), 0, frames(0.3)), 0);
}

TEST_F(EngineTest, FadeToHalfKeepsPlayingAtHalfTheVolume) {
    SoundOptions quick = fastOptions();
    quick.fadeStepMs = 5;
    ManualEngine e(quick);
    const auto path = wav("t.wav", 1, 44100, 16, 3.0, 440);
    ASSERT_EQ(e->PlayWav(path.c_str(), "fx", 0, 0, 80, 99), srOk);
    ASSERT_EQ(e->FadeOutWav("FX", 100, 50, -25), srOk);
    ASSERT_TRUE(eventually([&] { return e->Effect(0)->FadeLevel() == 50; }));
    // Six more step times pass, so a fade that ran on below 50 would be caught by the checks that
    // follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Half of the effect's own 80 is level 40. Only a fade that ends at 0 stops the sound.
    EXPECT_EQ(e->Effect(0)->Buffer()->volume(), e->LevelToAttenuation(40));
    EXPECT_TRUE(e->Effect(0)->IsPlaying());
}

TEST_F(EngineTest, VoiceReportsPlayingUntilItEnds) {
    ManualEngine e;
    const auto shortVoice = wav("v.wav", 1, 22050, 16, 0.3, 550);
    EXPECT_EQ(e->PlayVoice(shortVoice.c_str(), 0, 0, 100), srOk);
    EXPECT_FALSE(e->IsVoicePlaying()) << "Size 0 does nothing";
    // A voice needs its real size in bytes, here that of the whole file; the first call shows that
    // 0 succeeds without playing.
    const auto size = static_cast<int>(std::filesystem::file_size(shortVoice));
    ASSERT_EQ(e->PlayVoice(shortVoice.c_str(), 0, size, 100), srOk);
    EXPECT_TRUE(e->IsVoicePlaying());
    auto mix = e.render(0.25);
    EXPECT_TRUE(e->IsVoicePlaying());
    EXPECT_NEAR(toneLevel(mix, 0, 550, 0, frames(0.2)), kTone, 0.02);
    // The 0.3 s voice still plays at 0.25 s and has ended at 0.45 s.
    e.render(0.2);
    EXPECT_FALSE(e->IsVoicePlaying());

    // A streamed voice counts as playing until its stream has ended.
    const auto streamed = ogg("v.ogg", 1, 0.5, 330);
    const auto oggSize = static_cast<int>(std::filesystem::file_size(streamed));
    ASSERT_EQ(e->PlayVoice(streamed.c_str(), 0, oggSize, 100), srOk);
    mix = e.render(0.7);
    EXPECT_NEAR(toneLevel(mix, 0, 330, frames(0.05), frames(0.4)), kTone, 0.05);
    // The tone is over after 0.5 s, but at 0.7 s the stream has not yet reached the point where it
    // ends itself. Code that waits for a voice therefore waits a little longer for a streamed one.
    EXPECT_TRUE(e->IsVoicePlaying());
    e.render(1.5);
    EXPECT_FALSE(e->IsVoicePlaying());

    // A new voice replaces the one that plays; StopVoice ends it.
    ASSERT_EQ(e->PlayVoice(streamed.c_str(), 0, oggSize, 100), srOk);
    ASSERT_EQ(e->PlayVoice(shortVoice.c_str(), 0, size, 100), srOk);
    mix = e.render(0.2);
    // Measured at the pitch of the replaced voice, which must be gone from the mix.
    EXPECT_LT(toneLevel(mix, 0, 330, 0, frames(0.2)), 0.01);
    // Only 0.2 s of the 0.3 s voice have been played, so it is this call that ends it and not its
    // own length.
    EXPECT_EQ(e->StopVoice(), srOk);
    EXPECT_FALSE(e->IsVoicePlaying());
}

TEST_F(EngineTest, StreamWhoseDataEndsWithARefillEndsWithItsLastHalf) {
    // Three whole seconds: the third fills the refill at 1 s exactly. The
    // half of silence after it is the last, as for any other length.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"pcm", tools::writeWavePcm(2, 44100, 16, tools::sineTone(2, 44100, 3.0, 440, 440, kTone))},
        {"mu-law", tools::writeWaveMuLaw(2, 44100, tools::sineTone(2, 44100, 3.0, 440, 440, kTone))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualEngine e;
        const auto path = files.write("v.wav", c.bytes);
        // The size covers the whole file, header included, since the voice is read from offset 0.
        const auto size = static_cast<int>(c.bytes.size());
        ASSERT_EQ(e->PlayVoice(path.c_str(), 0, size, 100), srOk);
        ASSERT_TRUE(e->Voice()->Streaming());
        const auto mix = e.render(2.9);
        EXPECT_NEAR(toneLevel(mix, 0, 440, frames(2.5), frames(0.35)), kTone, 0.03);
        EXPECT_TRUE(e->IsVoicePlaying());
        // Takes the time to 3.5 s. A stream that played the silent half through to its end would
        // still count as playing here.
        e.render(0.6);
        EXPECT_FALSE(e->IsVoicePlaying()) << "ended with its data at 3 s";
    }
}

TEST_F(EngineTest, StaticSoundsLoadPlayAndUnload) {
    ManualEngine e;
    const auto click = wav("click.wav", 1, 44100, 16, 0.2, 880);
    const auto oggFile = ogg("o.ogg", 1, 0.2, 440);
    // Static sounds do not take Ogg data, and the refused load must leave its slot empty for the
    // next one.
    EXPECT_EQ(e->LoadStaticWav(oggFile.c_str(), 0, 0, "ogg"), srUnsupportedFormat);
    EXPECT_EQ(e->Static(0), nullptr);
    ASSERT_EQ(e->LoadStaticWav(click.c_str(), 0, 0, "click"), srOk);
    EXPECT_EQ(e->PlayStaticWav("Click", 50), srNameNotFound) << "names match exactly";
    ASSERT_EQ(e->PlayStaticWav("click", 100), srOk);
    auto mix = e.render(0.1);
    // The first play has 0.1 s left at this point. A restart would sound on to 0.2 s of the next
    // mix and break the silence expected from 0.11 s.
    ASSERT_EQ(e->PlayStaticWav("click", 100), srOk) << "a second call lets the first go on";
    mix = e.render(0.3);
    EXPECT_NEAR(toneLevel(mix, 0, 880, 0, frames(0.09)), kTone, 0.02);
    EXPECT_EQ(peak(mix, frames(0.11), frames(0.15)), 0) << "sounded once";
    ASSERT_EQ(e->PlayStaticWav("click", 100), srOk);
    mix = e.render(0.1);
    EXPECT_NEAR(toneLevel(mix, 0, 880, 0, frames(0.09)), kTone, 0.02) << "after its end it plays again";

    // Together with "click" in slot 0 these 15 make 16, so the next load finds no free slot.
    for (int i = 1; i < 16; ++i)
        ASSERT_EQ(e->LoadStaticWav(click.c_str(), 0, 0, std::string("s").append(std::to_string(i)).c_str()), srOk);
    EXPECT_EQ(e->LoadStaticWav(click.c_str(), 0, 0, "17th"), srNoFreeSlot);
    EXPECT_EQ(e->UnloadStaticWav("s5"), srOk);
    EXPECT_EQ(e->UnloadStaticWav("s5"), srNameNotFound);
    // Unloading has freed one slot, which a new name can take.
    EXPECT_EQ(e->LoadStaticWav(click.c_str(), 0, 0, "again"), srOk);
}

TEST_F(EngineTest, EngineWithoutDeviceKeepsItsBookkeeping) {
    // The factory returns no device, so Init fails. The engine must remain usable afterwards,
    // because the calls below are still made.
    TSoundSystem e([] { return std::unique_ptr<plat::AudioDevice>(); });
    EXPECT_EQ(e.Init(nullptr), srDeviceFailed);
    const auto path = wav("t.wav", 1, 44100, 16, 0.2, 440);
    const auto wsm = files.write("m.wsm", tools::writeWsm({{"a", "A", {{1, 0}}}},
                                                          {tools::writeWavePcm(1, 44100, 16, tools::sineTone(1, 44100, 0.2, 440))}));
    ASSERT_EQ(e.LoadWSM(wsm), srOk);
    // Starting a track reports the missing device but still records the track number. Playing and
    // loading sounds fail in the same way, while stopping, pausing and setting volumes succeed.
    EXPECT_EQ(e.PlayWSM(1), srNoDevice);
    EXPECT_EQ(e.CurTrackNo(), 1);
    EXPECT_EQ(e.PlayWav(path.c_str(), nullptr, 0, 0, 100, 1), srNoDevice);
    EXPECT_EQ(e.PlayVoice(path.c_str(), 0, 10, 100), srNoDevice);
    EXPECT_EQ(e.LoadStaticWav(path.c_str(), 0, 0, "x"), srNoDevice);
    EXPECT_FALSE(e.IsVoicePlaying());
    EXPECT_EQ(e.StopWavAll(), srOk);
    EXPECT_EQ(e.PauseWSM(), srOk);
    EXPECT_EQ(e.SetWSMVolume(30), 30);
    EXPECT_EQ(e.SetWSMEnabled(0), srOk);
}

TEST_F(EngineTest, CompressedEffectStreamsThroughTheMixer) {
    ManualEngine e;
    const auto path = files.write("m.wav", tools::writeWaveMuLaw(2, 22050, tools::sineTone(2, 22050, 1.0, 0, 770, kTone)));
    ASSERT_EQ(e->PlayWav(path.c_str(), nullptr, 0, 0, 100, 2), srOk);
    // At 1 s this sound is short, but it is streamed because its data is compressed. Its loop
    // count then applies: two passes give 2 s.
    EXPECT_TRUE(e->Effect(0)->Streaming());
    const auto mix = e.render(4.5);
    for (double t = 0.05; t < 1.9; t += 0.25)
        EXPECT_NEAR(toneLevel(mix, 1, 770, frames(t), frames(0.2)), kTone, 0.03) << t;
    // Only the right channel of the file has a tone, so the left must stay empty over the whole
    // playing time.
    EXPECT_LT(toneLevel(mix, 0, 770, frames(0.05), frames(1.8)), 0.01);
    EXPECT_EQ(peak(mix, frames(2.01), frames(2.4)), 0);
    EXPECT_FALSE(e->Effect(0)->IsPlaying());
}

TEST_F(EngineTest, FadeActsOnlyOnThePlayItWasStartedFor) {
    ManualEngine e;
    const auto shortOne = wav("s.wav", 1, 44100, 16, 0.1, 440);
    ASSERT_EQ(e->PlayWav(shortOne.c_str(), "fx", 0, 0, 100, 1), srOk);
    ASSERT_EQ(e->FadeOutWav("fx", 100, 50, -1), srOk);  // 5 s of steps
    // Ends the 0.1 s sound while its fade has only begun, which frees channel 0 for the next play.
    e.render(0.2);
    ASSERT_FALSE(e->Effect(0)->IsPlaying()) << "the sound ended while its fade runs";
    ASSERT_EQ(e->PlayWav(shortOne.c_str(), "next", 0, 0, 30, 1), srOk);
    // Real time for the old fade to make a few more steps, if it were still acting on this
    // channel.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // The one entry is the new sound's own starting volume. A step of the old fade would have
    // added another.
    EXPECT_EQ(e->Effect(0)->Buffer()->volumeHistory(), std::vector<int>{e->LevelToAttenuation(30)});
}

// The fade needs about 4 ms to reach 0, and the caller stops after 0 to 3.5 ms, changing by half a
// millisecond from round to round. The two stops thus come close together in different orders, and
// the next round needs the channel free again.
TEST_F(EngineTest, FadeAndCallerStoppingTogetherStopOnce) {
    SoundOptions quick = fastOptions();
    quick.fadeStepMs = 1;
    ManualEngine e(quick);
    const auto path = wav("t.wav", 1, 44100, 16, 3.0, 440);
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(e->PlayWav(path.c_str(), "fx", 0, 0, 100, 99), srOk);
        ASSERT_EQ(e->FadeOutWav("fx", 4, 0, -1), srOk);
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 8)));
        e->StopWavAll();
        EXPECT_FALSE(e->Effect(0)->IsPlaying());
    }
}

TEST_F(EngineTest, DestroyingDuringFadesAndStreamsEndsPromptly) {
    // The files are written before the clock starts, so encoding them does not count against the
    // limit.
    const auto path = wav("t.wav", 2, 44100, 16, 3.0, 440, 440);
    const auto oggFile = ogg("o.ogg", 2, 3.0, 440);
    const auto wsm = files.write("m.wsm", tools::writeWsm({{"a", "A", {{99, 0}}}},
                                                          {tools::writeOggVorbis(2, 44100, tools::sineTone(2, 44100, 1.0, 440, 440))}));
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round) {
        // Uses the default options instead of the fast ones, so the fades keep their normal pace
        // and are still under way when the engine goes at the end of the round.
        ManualEngine e(SoundOptions{});
        ASSERT_EQ(e->LoadWSM(wsm), srOk);
        ASSERT_EQ(e->PlayWSM(1), srOk);
        // Round 0 leaves the music playing, round 1 pauses it and round 2 fades it, so the
        // destructor meets the track in three different states.
        if (round == 1) e->PauseWSM();
        if (round == 2) e->FadeWSM(100, 0, -1);
        ASSERT_EQ(e->PlayWav(path.c_str(), "a", 0, 0, 100, 99), srOk);
        ASSERT_EQ(e->PlayWav(oggFile.c_str(), "b", 0, 0, 100, 99), srOk);
        e->FadeOutWav("a", 100, 0, -1);
        // This fade rises from 0 to 100 while the other falls, so both directions are running at
        // the end of the round.
        e->FadeOutWav("b", 0, 100, 1);
        // Renders nothing in round 0, then 0.3 s and 0.6 s, so that the streams are left at
        // different points.
        e.render(0.3 * round);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
