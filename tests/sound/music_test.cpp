// WSM music: the file's tables, and tracks played part by part.
#include <chrono>
#include <cstring>
#include <thread>

#include "soundfixtures.h"
#include "sound/results.h"
#include "sound/wsm.h"
#include "tools/soundwriters.h"

namespace {

using namespace soundtest;
using namespace ondari;

// Amplitude of the generated tones. At volume 100 toneLevel should measure the same value in the
// mix.
constexpr double kTone = 0.5;

std::vector<std::uint8_t> pcm(double seconds, double freq) {
    return tools::writeWavePcm(2, 44100, 16, tools::sineTone(2, 44100, seconds, freq, freq, kTone));
}
// Vorbis is lossy, so the tests on these streams allow a tolerance of 0.05 where most PCM ones use
// 0.03.
std::vector<std::uint8_t> vorbis(double seconds, double freq) {
    return tools::writeOggVorbis(2, 44100, tools::sineTone(2, 44100, seconds, freq, freq, kTone));
}

// Polls about 3 s at most (600 waits of 5 ms), then checks once more. It serves the fades, which
// advance by real time and not by rendered frames.
template <typename F>
bool eventually(F&& condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// Each test gets its own engine with the six-track file loaded. Playback advances only through
// e.render, so positions in the mix are exact, while fades run by the clock.
class MusicTest : public ::testing::Test {
protected:
    // Track 1: 440 Hz (1.5 s, 3 passes); track 2: 880 Hz forever; track 3:
    // two parts (0.6 s of 330 Hz twice, then 1 s of 660 Hz once); track 4:
    // Ogg Vorbis 550 Hz forever; track 5: an empty data chunk forever; track
    // 6: two Ogg Vorbis parts (0.6 s of 330 Hz, then 1 s of 660 Hz).
    void SetUp() override {
        // The order matters: the tracks below refer to these streams by index, from 0.
        const std::vector<std::vector<std::uint8_t>> streams = {
            pcm(1.5, 440), pcm(1.0, 880), pcm(0.6, 330), pcm(1.0, 660), vorbis(1.0, 550),
            tools::writeWavePcm(2, 44100, 16, std::vector<std::uint8_t>{}), vorbis(0.6, 330), vorbis(1.0, 660)};
        // Each part is a pair of passes and stream index: {2, 2}, {1, 3} plays stream 2 twice and
        // then stream 3 once. A count of 99 repeats without end.
        path = files.write("music.wsm", tools::writeWsm({{"one", "First", {{3, 0}}},
                                                          {"two", "Second", {{99, 1}}},
                                                          {"three", "Third", {{2, 2}, {1, 3}}},
                                                          {"four", "Fourth", {{99, 4}}},
                                                          {"five", "Fifth", {{99, 5}}},
                                                          {"six", "Sixth", {{1, 6}, {1, 7}}}},
                                                         streams));
        ASSERT_EQ(e->LoadWSM(path), srOk);
        // Full volume, so that measured levels can be compared with kTone directly.
        e->SetWSMVolume(100);
    }
    // files comes before e, so the engine is destroyed first, ahead of the directory it loaded
    // from.
    ScratchFiles files;
    std::string path;
    ManualEngine e;
};

TEST_F(MusicTest, TablesAreReadWithLabelsAndNames) {
    EXPECT_EQ(e->TrackCount(), 6);
    EXPECT_STREQ(e->GetTrackLabel(1), "one");
    EXPECT_STREQ(e->GetTrackName(3), "Third");
    // Track numbers start at 1; 0 and 7 lie just outside the six tracks and give null, not an
    // empty text.
    EXPECT_EQ(e->GetTrackLabel(0), nullptr);
    EXPECT_EQ(e->GetTrackName(7), nullptr);
}

TEST_F(MusicTest, LoopsContinueAcrossBufferHalvesThenEnd) {
    ASSERT_EQ(e->PlayWSM(1), srOk);
    EXPECT_TRUE(e->Music()->Streaming()) << "a track part streams also when short";
    const auto mix = e.render(7.0);
    // 4.5 s of unbroken tone: every 50 ms window sounds it.
    for (double t = 0.0; t < 4.45; t += 0.05)
        ASSERT_NEAR(toneLevel(mix, 0, 440, frames(t), frames(0.05)), kTone, 0.03) << t;
    // Three passes of 1.5 s end at 4.5 s. From there the samples must be exactly 0, with no stale
    // piece of the looping buffer sounding again.
    EXPECT_EQ(peak(mix, frames(4.51), frames(2.4)), 0);
    EXPECT_FALSE(e->Music()->IsPlaying());
    EXPECT_EQ(e->CurTrackNo(), 1) << "an ended track stays current";
    EXPECT_EQ(e->PlayWSM(1), srOk);
    EXPECT_FALSE(e->Music()->IsPlaying()) << "the current track is not restarted";
}

TEST_F(MusicTest, PartsPlayInTurn) {
    ASSERT_EQ(e->PlayWSM(3), srOk);
    const auto mix = e.render(4.5);
    // Two passes of 0.6 s end at 1.2 s and the second part ends at 2.2 s. The windows, 0.05 to
    // 1.15 s and 1.25 to 2.15 s, keep clear of both joins.
    EXPECT_NEAR(toneLevel(mix, 0, 330, frames(0.05), frames(1.1)), kTone, 0.03);
    EXPECT_NEAR(toneLevel(mix, 0, 660, frames(1.25), frames(0.9)), kTone, 0.03);
    EXPECT_LT(toneLevel(mix, 0, 330, frames(1.25), frames(0.9)), 0.01);
    EXPECT_EQ(peak(mix, frames(2.21), frames(2.2)), 0);
    EXPECT_FALSE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, OggPartsPlayFromTheirOwnWindows) {
    ASSERT_EQ(e->PlayWSM(6), srOk);
    const auto mix = e.render(4.0);
    EXPECT_NEAR(toneLevel(mix, 0, 330, frames(0.05), frames(0.5)), kTone, 0.05);
    // The second part runs from 0.6 to 1.6 s; this window covers 0.7 to 1.5 s.
    EXPECT_NEAR(toneLevel(mix, 0, 660, frames(0.7), frames(0.8)), kTone, 0.05);
    EXPECT_LT(toneLevel(mix, 0, 330, frames(0.7), frames(0.8)), 0.01);
    // Decoded Vorbis is not held to exact silence as PCM is: samples up to 39 of 32768 pass.
    EXPECT_LT(peak(mix, frames(1.65), frames(2.3)), 40);
    EXPECT_FALSE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, OggTrackLoopsForever) {
    ASSERT_EQ(e->PlayWSM(4), srOk);
    const auto mix = e.render(4.0);
    // The stream lasts 1 s, so 4 s of mix cross its end several times.
    for (double t = 0.0; t < 3.9; t += 0.25)
        EXPECT_NEAR(toneLevel(mix, 0, 550, frames(t), frames(0.1)), kTone, 0.05) << t;
    EXPECT_TRUE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, AnEmptyPassEndsTheTrackInsteadOfSpinning) {
    // Track 5 repeats a stream without a byte of sound. Such a pass can never fill the buffer, so
    // the endless count must not keep the refill going.
    ASSERT_EQ(e->PlayWSM(5), srOk);
    e.render(3.0);
    EXPECT_FALSE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, PlayStopAndBadTracks) {
    ASSERT_EQ(e->PlayWSM(2), srOk);
    // The buffer's address stands for the playback: if it is unchanged, the track was not started
    // anew.
    auto* buffer = e->Music()->Buffer().get();
    EXPECT_EQ(e->PlayWSM(2), srOk);
    EXPECT_EQ(e->Music()->Buffer().get(), buffer) << "the same track is not restarted";
    EXPECT_EQ(e->PlayWSM(7), srBadTrack);
    EXPECT_EQ(e->PlayWSM(-1), srBadTrack);
    EXPECT_TRUE(e->Music()->IsPlaying());
    EXPECT_EQ(e->CurTrackNo(), 2);
    // Track 0 is a valid request that stops the music, unlike 7 and -1, which leave track 2
    // playing.
    EXPECT_EQ(e->PlayWSM(0), srOk);
    EXPECT_FALSE(e->Music()->IsPlaying());
    EXPECT_EQ(e->CurTrackNo(), 0);
}

TEST_F(MusicTest, MusicSwitchRecordsAndStartsTracks) {
    e->SetWSMEnabled(0);
    // With music off, the call succeeds and only records the number; switching on then starts that
    // track.
    ASSERT_EQ(e->PlayWSM(2), srOk);
    EXPECT_EQ(e->CurTrackNo(), 2);
    EXPECT_FALSE(e->Music()->IsPlaying());
    e->SetWSMEnabled(1);
    EXPECT_TRUE(e->Music()->IsPlaying());
    EXPECT_NEAR(toneLevel(e.render(0.3), 0, 880, 0, frames(0.3)), kTone, 0.02);

    // Another "on" byte is still on: the track is not started again.
    auto* buffer = e->Music()->Buffer().get();
    e->SetWSMEnabled(2);
    EXPECT_EQ(e->GetWSMEnabled(), 2);
    EXPECT_EQ(e->Music()->Buffer().get(), buffer);

    // Off and on again without a PlayWSM in between starts nothing.
    e->SetWSMEnabled(0);
    EXPECT_FALSE(e->Music()->IsPlaying());
    // Switching off forgets the current track, so switching on has nothing to start unless PlayWSM
    // came in between.
    EXPECT_EQ(e->CurTrackNo(), 0);
    e->SetWSMEnabled(1);
    EXPECT_FALSE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, VolumeAppliesToTheMusicAtOnce) {
    ASSERT_EQ(e->PlayWSM(2), srOk);
    EXPECT_EQ(e->SetWSMVolume(101), srBadVolume);
    EXPECT_EQ(e->SetWSMVolume(50), 50);
    // Volume 50 is an attenuation of 1386 hundredths of a decibel: 10^(-0.693) is about 0.203, so
    // the tone of 0.5 falls to about 0.101.
    EXPECT_NEAR(toneLevel(e.render(0.3), 0, 880, 0, frames(0.3)), kTone * std::pow(10.0, -1386 / 2000.0), 0.01);
}

TEST_F(MusicTest, FadeRangesAreChecked) {
    EXPECT_EQ(e->FadeWSM(100, 0, -5), srNoMusic) << "no current track";
    ASSERT_EQ(e->PlayWSM(2), srOk);
    // Both ends must lie in 0 to 100 and differ, and the step must be nonzero and point from the
    // first to the second. Each of these calls breaks one of the rules.
    EXPECT_EQ(e->FadeWSM(50, 50, 1), srBadFadeRange);
    EXPECT_EQ(e->FadeWSM(0, 100, -1), srBadFadeRange);
    EXPECT_EQ(e->FadeWSM(100, 0, 0), srBadFadeRange);
    EXPECT_EQ(e->FadeWSM(-1, 50, 1), srBadFadeRange);
    EXPECT_EQ(e->FadeWSM(0, 101, 1), srBadFadeRange);
    e->SetWSMEnabled(0);
    EXPECT_EQ(e->FadeWSM(100, 0, -5), srNoMusic);
}

TEST_F(MusicTest, FadeOutStopsTheMusicAndTheSameTrackStartsAnew) {
    ASSERT_EQ(e->PlayWSM(2), srOk);
    ASSERT_EQ(e->FadeWSM(100, 0, -50), srOk);
    // The track number is cleared when the fade starts, not when it ends. Otherwise PlayWSM(2)
    // would take the fading track for the current one and do nothing.
    EXPECT_EQ(e->CurTrackNo(), 0);
    EXPECT_TRUE(e->Music()->IsPlaying());
    ASSERT_TRUE(eventually([&] { return !e->Music()->IsPlaying(); }));

    ASSERT_EQ(e->PlayWSM(2), srOk);
    // From 100 to 0 by 5 takes 20 steps, so the fade is still under way when the track is asked
    // for again.
    ASSERT_EQ(e->FadeWSM(100, 0, -5), srOk);
    ASSERT_EQ(e->PlayWSM(2), srOk) << "asked again during the fade: started anew";
    EXPECT_TRUE(e->Music()->IsPlaying());
    // Longer than two fade steps of 100 ms, enough for a surviving fade to have lowered the new
    // buffer's volume.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(e->Music()->Buffer()->volume(), e->LevelToAttenuation(e->WSMVolume())) << "the old fade no longer acts";
}

TEST_F(MusicTest, FadeInRisesFromSilence) {
    EXPECT_EQ(e->FadeInWSM(4, 0), srOk);
    EXPECT_EQ(e->CurTrackNo(), 0) << "step 0 plays nothing";
    e->SetWSMVolume(60);
    ASSERT_EQ(e->FadeInWSM(2, 25), srOk);
    ASSERT_TRUE(eventually([&] { return e->Music()->FadeLevel() == 100; }));
    // Turns each recorded attenuation back into a percentage by searching for the level that
    // yields it; the lowest match wins.
    std::vector<int> levels;
    for (int a : e->Music()->Buffer()->volumeHistory())
        for (int p = 0; p <= 100; ++p)
            if (e->LevelToAttenuation(p) == a) {
                levels.push_back(p);
                break;
            }
    // Silence, the start at 0, then 25, 50, 75 and 100 % of the volume 60.
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 15, 30, 45, 60}));
    EXPECT_TRUE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, PauseHoldsAndResumes) {
    ASSERT_EQ(e->PlayWSM(2), srOk);
    e.render(0.3);
    e->PauseWSM();
    EXPECT_TRUE(e->Music()->IsPaused());
    EXPECT_EQ(peak(e.render(0.5), 0, frames(0.5)), 0);
    // A paused track still counts as playing; only IsPaused tells the two states apart.
    EXPECT_TRUE(e->Music()->IsPlaying());
    e->PauseWSM();
    // The window lies 2.5 s after the resume, well past one pass of the 1 s stream. The low bound
    // asks that the tone is present, not that it is unbroken.
    EXPECT_GT(toneLevel(e.render(3.0), 0, 880, frames(2.5), frames(0.4)), 0.1) << "resumed and still streaming";
    e->PauseWSM();
    // Stopping must also work from the paused state, without a resume first.
    e->StopWSM();
    EXPECT_FALSE(e->Music()->IsPlaying());
}

TEST_F(MusicTest, QuickPausesAndResumesKeepTheStreamServed) {
    ASSERT_EQ(e->PlayWSM(2), srOk);
    e.render(0.1);
    // A resume that comes before the notification thread has taken the
    // pause's stop must neither end the thread nor leave the buffer unserved.
    for (int i = 0; i < 3000; ++i) {
        e->PauseWSM();
        e->PauseWSM();
    }
    // PauseWSM toggles, so the 3000 pairs end in the resumed state.
    EXPECT_TRUE(e->Music()->IsPlaying());
    EXPECT_GT(toneLevel(e.render(3.0), 0, 880, frames(2.5), frames(0.4)), 0.1) << "still refilled";
    e->StopWSM();
    EXPECT_FALSE(e->Music()->Buffer()->playing());
    EXPECT_EQ(peak(e.render(0.3), 0, frames(0.3)), 0);
}

TEST_F(MusicTest, ResumingWhereTheStartWasSignalledRefillsNoHalfTwice) {
    // Paused and resumed before the first frame: the start's notification
    // was served once, at play; a second would overwrite the first half
    // before it plays and leave every later refill on the half that plays.
    ASSERT_EQ(e->PlayWSM(3), srOk);
    e.render(0.0);  // the thread has served the start
    e->PauseWSM();
    // Renders no frames, so the play position is still at the start when the resume comes.
    e.render(0.0);
    e->PauseWSM();
    ASSERT_FALSE(e->Music()->IsPaused());
    const auto mix = e.render(4.5);
    // Same timing as in PartsPlayInTurn: a half refilled twice would lose sound and shift the
    // joins at 1.2 and 2.2 s.
    EXPECT_NEAR(toneLevel(mix, 0, 330, frames(0.05), frames(1.1)), kTone, 0.03);
    EXPECT_NEAR(toneLevel(mix, 0, 660, frames(1.25), frames(0.9)), kTone, 0.03);
    EXPECT_EQ(peak(mix, frames(2.21), frames(2.2)), 0);
}

TEST_F(MusicTest, LoadingAnotherFileKeepsThePlayingTrackWhole) {
    ASSERT_EQ(e->PlayWSM(3), srOk);
    e.render(0.5);
    const auto other = files.write("other.wsm", tools::writeWsm({{"x", "X", {{1, 0}}}}, {pcm(0.2, 1000)}));
    // The new file has a single stream, so the playing track must keep its own data: its second
    // part, stream 3, does not exist in the new tables.
    ASSERT_EQ(e->LoadWSM(other), srOk);
    EXPECT_EQ(e->TrackCount(), 1);
    const auto mix = e.render(2.0);
    // 0.5 s was rendered before the load, so the second part, at 1.2 to 2.2 s of the track, falls
    // at 0.7 to 1.7 s of this mix.
    EXPECT_NEAR(toneLevel(mix, 0, 660, frames(0.8), frames(0.8)), kTone, 0.03) << "the second part still plays";
}

TEST_F(MusicTest, DamagedFilesAreRefusedAndKeepTheOldTables) {
    auto bytes = tools::writeWsm({{"ok", "OK", {{1, 0}}}}, {pcm(0.1, 440)});
    // Overwrites four bytes in a copy of the valid file, so each case below has exactly one
    // damaged field.
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        auto b = bytes;
        std::memcpy(b.data() + at, &value, 4);
        return files.write("bad.wsm", b);
    };
    EXPECT_EQ(e->LoadWSM(files.path() + "/none.wsm"), srOpenFailed);
    EXPECT_EQ(e->LoadWSM(patched(12, 0x7FFFFFFF)), srReadFailed) << "track count beyond the file";
    EXPECT_EQ(e->LoadWSM(patched(12, 0xFFFFFFFF)), srReadFailed) << "negative track count";
    EXPECT_EQ(e->LoadWSM(patched(20, 0x10000000)), srReadFailed) << "wave count beyond the file";
    // Track records start at byte 64, with the part count at 196 and the first part at 200 within
    // the record. Its stream index lies 8 bytes further on, at 272 in the file.
    EXPECT_EQ(e->LoadWSM(patched(64 + 196, 9)), srReadFailed) << "nine parts";
    EXPECT_EQ(e->LoadWSM(patched(64 + 196, 0)), srReadFailed) << "no part";
    // The file holds one stream, so 0 is its only valid index.
    EXPECT_EQ(e->LoadWSM(patched(64 + 200 + 8, 1)), srReadFailed) << "wave index outside the table";
    EXPECT_EQ(e->LoadWSM(files.write("short.wsm", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40))),
              srReadFailed);
    // After every refusal the six old tracks remain: a load may replace the tables only once the
    // new file has passed its checks.
    EXPECT_EQ(e->TrackCount(), 6);
}

TEST(WsmTables, TextFieldsStayTerminatedWithinTheirField) {
    tools::WsmTrackDef track{std::string(70, 'L'), std::string(200, 'N'), {{1, 0}}};
    const auto bytes = tools::writeWsm({track}, {pcm(0.1, 440)});
    const auto tables = parseWsm(bytes);
    ASSERT_TRUE(tables);
    // The 70 and 200 letters are cut to 63 and 127, which leaves a byte for the terminating null.
    EXPECT_EQ(std::strlen(tables->Tracks[0].Label), 63u);
    EXPECT_EQ(std::strlen(tables->Tracks[0].Name), 127u);
}

}  // namespace
