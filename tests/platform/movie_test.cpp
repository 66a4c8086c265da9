/*
 * Plays small generated movies whose frames carry their own number in the picture, so a test can
 * compare what is shown with what the player reports. Movie time comes from one of two sources: a
 * manual clock the test advances, or the amount of sound pulled from the movie. The usual loop
 * calls update(), notes a new frame, pulls sound or advances the clock, and goes on until Ended.
 * The files are written once for the whole suite, while each test gets a fresh clock. Loops carry
 * a limit, so a movie that never ends fails the test and does not hang it.
 */
#include "platform/movie.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/moviewriter.h"
#include "tools/scratch.h"

namespace {

constexpr int kFrames = 75;  // three seconds at 25 frames a second

// Sets an environment variable for its lifetime.
class ScopedEnv {
public:
    // The name is kept as a pointer and used again in the destructor, so it must outlive the
    // object; the callers pass literals. The old value is copied before setenv can invalidate it.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps after someone else has set it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    // Empty means the variable was not set and has to be removed again, which differs from a
    // variable set to an empty string.
    std::optional<std::string> old_;
};

// Numbered movies written once for the whole suite.
class MovieTest : public ::testing::Test {
protected:
    // One fixture object is changed from file to file, so the order of the settings matters. The
    // silent files keep the 20 frames set for the short one, and silent-jump reuses the 60 seconds
    // set for jump.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<tools::ScratchDir>();
        tools::NumberedMovie fixture;
        fixture.frames = kFrames;
        ASSERT_TRUE(tools::writeNumberedMovie(path("numbered.mpg"), fixture));
        fixture.frames = 20;
        ASSERT_TRUE(tools::writeNumberedMovie(path("short.mpg"), fixture));
        fixture.jumpAtFrame = 10;
        fixture.jumpSeconds = 60;
        ASSERT_TRUE(tools::writeNumberedMovie(path("jump.mpg"), fixture));
        fixture.jumpAtFrame = -1;
        fixture.toneHz = 0;
        ASSERT_TRUE(tools::writeNumberedMovie(path("silent.mpg"), fixture));
        fixture.jumpAtFrame = 10;
        ASSERT_TRUE(tools::writeNumberedMovie(path("silent-jump.mpg"), fixture));
        // Back to the defaults, which brings back the tone and clears the jump before the
        // late-sound files are made.
        fixture = tools::NumberedMovie {};
        fixture.width = 160;
        fixture.height = 120;
        for (const int delay : {600, 1500}) {
            fixture.soundDelayMs = delay;
            ASSERT_TRUE(tools::writeNumberedMovie(path("late-sound-" + std::to_string(delay) + ".mpg"), fixture));
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string path(const std::string& name) { return dir_->file(name); }
    static std::vector<char> bytesOf(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::string writeFile(const std::string& name, const std::vector<char>& bytes) {
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // in the file before its path is returned.
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    std::unique_ptr<plat::Movie> open(const std::string& file, plat::MovieSound sound = plat::MovieSound::Off, int w = 800,
                                      int h = 600) {
        plat::MovieOptions options;
        options.width = w;
        options.height = h;
        options.sound = sound;
        // The movie reads the fixture's clock, so advancing clock_ in a test moves its time.
        options.clock = &clock_;
        return plat::Movie::open(file, options);
    }

    static int shownNumber(const plat::Movie& m) {
        const plat::MoviePicture p = m.picture();
        // The picture is stored bottom-up. Starting at the top row and stepping by a negative
        // stride lets the reader go through it from top to bottom. Without a readable number the
        // result is -1.
        return tools::readFrameNumber(p.row(0), -static_cast<std::ptrdiff_t>(p.stride), p.width, p.height);
    }

    // Steps the clock and updates until the end; returns the frame numbers
    // shown, checking each picture against its number.
    std::vector<int> playToEnd(plat::Movie& m, std::uint32_t stepMs, bool checkPictures = true, int limit = 2000) {
        std::vector<int> shown;
        for (int i = 0; i < limit; ++i) {
            // The update comes before the clock step, so the frame due at time 0 is seen as well.
            // A frame shown and the end are reported by separate calls.
            const plat::MovieUpdate u = m.update();
            if (u == plat::MovieUpdate::Ended) return shown;
            if (u == plat::MovieUpdate::NewFrame) {
                shown.push_back(m.frameNumber());
                if (checkPictures) {
                    EXPECT_EQ(shownNumber(m), m.frameNumber());
                }
            }
            clock_.advance(stepMs);
        }
        ADD_FAILURE() << "no end reported";
        return shown;
    }

    plat::ManualClock clock_;
    static inline std::unique_ptr<tools::ScratchDir> dir_;
};

TEST_F(MovieTest, FramesArriveInOrderAtTheClocksTimeAndTheEndIsReported) {
    // Steps shorter than a frame show every frame; longer ones skip frames
    // but keep their numbers.
    for (const std::uint32_t step : {13u, 40u, 100u}) {
        SCOPED_TRACE(step);
        auto m = open(path("silent.mpg"));
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->hasSound());
        ASSERT_TRUE(m->play());
        // The clock is not reset between the rounds, so times are taken relative to this moment;
        // the movie likewise counts from play().
        const std::uint32_t start = clock_.nowMs();
        const std::vector<int> shown = playToEnd(*m, step);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        // Holds for steps of 100 ms too: at 700 ms frame 17 is due, and no update falls between
        // 760 and 800 ms, where frame 19 belongs. The update at 800 ms must still show it, and the
        // end comes with the one at 900 ms.
        EXPECT_EQ(shown.back(), 19);
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
        // A frame lasts 40 ms, so steps up to that length cannot jump over one.
        if (step <= 40) {
            EXPECT_EQ(shown.size(), 20u);
        }
        // The last frame stays up for its own 40 ms.
        EXPECT_GE(clock_.nowMs() - start, 800u);
        EXPECT_LE(clock_.nowMs() - start, 800u + step);
        EXPECT_FALSE(m->playing());
        // The end is not a single event; later updates go on reporting it.
        EXPECT_EQ(m->update(), plat::MovieUpdate::Ended);
    }
}

TEST_F(MovieTest, FrameWaitsForItsTime) {
    auto m = open(path("silent.mpg"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->update(), plat::MovieUpdate::Unchanged);  // not started
    EXPECT_EQ(m->frameNumber(), -1);
    EXPECT_EQ(shownNumber(*m), -1);  // black
    ASSERT_TRUE(m->play());
    EXPECT_EQ(m->update(), plat::MovieUpdate::NewFrame);
    EXPECT_EQ(m->frameNumber(), 0);
    // One millisecond short of the second frame's time.
    clock_.advance(39);
    EXPECT_EQ(m->update(), plat::MovieUpdate::Unchanged);
    clock_.advance(1);
    EXPECT_EQ(m->update(), plat::MovieUpdate::NewFrame);
    EXPECT_EQ(m->frameNumber(), 1);
    clock_.advance(400);
    EXPECT_EQ(m->update(), plat::MovieUpdate::NewFrame);
    // 40 + 400 = 440 ms, and 440 / 40 = 11. Frames 2 to 10 are passed over, with a single NewFrame
    // for the whole leap.
    EXPECT_EQ(m->frameNumber(), 11);
    EXPECT_EQ(shownNumber(*m), 11);
}

TEST_F(MovieTest, PictureIsScaledToTheAskedSizeBottomUp) {
    for (const auto& [w, h] : {std::pair {800, 600}, std::pair {333, 101}, std::pair {320, 240}}) {
        auto m = open(path("silent.mpg"), plat::MovieSound::Off, w, h);
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->play());
        clock_.advance(200);
        ASSERT_EQ(m->update(), plat::MovieUpdate::NewFrame);
        const plat::MoviePicture p = m->picture();
        EXPECT_EQ(p.width, w);
        EXPECT_EQ(p.height, h);
        // Rows are padded to a multiple of four bytes, also for the odd width of 333.
        EXPECT_EQ(p.stride % 4, 0);
        EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(p.stride) * h);
        // The marker is red (blue, green, red order) in the top-left corner,
        // which is stored in the last row.
        const std::uint8_t* topLeft = p.pixels.data() + static_cast<std::size_t>(h - 1) * p.stride;
        // Wide margins, because lossy encoding and scaling do not keep the exact colours.
        EXPECT_LT(topLeft[0], 60);
        EXPECT_LT(topLeft[1], 60);
        EXPECT_GT(topLeft[2], 180);
        // 200 ms at 40 ms a frame.
        EXPECT_EQ(shownNumber(*m), 5);
    }
}

TEST_F(MovieTest, StopEndsEarly) {
    auto m = open(path("numbered.mpg"), plat::MovieSound::Pulled);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->play());
    // 4410 pairs of left and right samples, 100 ms at 44100 Hz. Five pulls bring the movie to
    // about half a second.
    std::vector<std::int16_t> sound(2 * 4410);
    for (int i = 0; i < 5; ++i) {
        m->pullSound(sound);
        m->update();
    }
    EXPECT_GT(m->frameNumber(), 0);
    const int last = m->frameNumber();
    m->stop();
    EXPECT_FALSE(m->playing());
    clock_.advance(5000);
    EXPECT_EQ(m->update(), plat::MovieUpdate::Ended);
    // Stopping keeps the last picture and its number; time that passes later changes neither.
    EXPECT_EQ(m->frameNumber(), last);
}

TEST_F(MovieTest, SoundClockDrivesThePicture) {
    auto m = open(path("numbered.mpg"), plat::MovieSound::Pulled);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->hasSound());
    ASSERT_EQ(m->soundRate(), 44100);
    ASSERT_TRUE(m->play());
    // The sound starts a few milliseconds (the encoder's delay) before the
    // picture: the first frame is due at about 11 ms.
    m->update();
    EXPECT_EQ(m->frameNumber(), -1);
    // The wall clock does not move a movie whose sound plays.
    clock_.advance(1000);
    m->update();
    EXPECT_EQ(m->frameNumber(), -1);

    // 1020 ms of sound: frame 25 is due, and the sound is the 440 Hz tone.
    constexpr std::size_t kPull = 44100 * 1020 / 1000;
    // kPull is 44982 sample pairs, and each pair takes two values, left then right.
    std::vector<std::int16_t> sound(2 * kPull);
    std::size_t got = 0;
    int crossings = 0;
    std::int16_t previous = 0;
    while (got < kPull) {
        // The span is counted in values but the result in pairs. A pull may return less than was
        // asked for, so the loop asks again for the rest.
        const std::size_t n = m->pullSound(std::span(sound).subspan(0, 2 * (kPull - got)));
        for (std::size_t i = 0; i < n; ++i) {
            const std::int16_t left = sound[2 * i];
            EXPECT_NEAR(left, sound[2 * i + 1], 4);
            // A change of sign is one crossing. previous lives outside both loops, so a crossing
            // between two pulls is counted too.
            if ((previous < 0) != (left < 0)) ++crossings;
            previous = left;
        }
        got += n;
        m->update();
        // A pull that gives nothing would keep this loop running forever.
        ASSERT_GT(n, 0u);
    }
    EXPECT_EQ(m->clockMs(), 1020u);
    // The picture lags the sound by about 11 ms, so 1020 ms of sound is about 1009 ms of picture,
    // and 1009 / 40 gives frame 25.
    EXPECT_EQ(m->frameNumber(), 25);
    EXPECT_EQ(shownNumber(*m), 25);
    // A 440 Hz tone crosses zero twice a cycle, about 898 times in 1.02 seconds. The margin covers
    // the encoder's silent lead-in and noise near zero.
    EXPECT_NEAR(crossings, 2 * 440 * 1.02, 25);

    // Pull the rest: the movie ends once its sound and pictures are through.
    int guard = 0;
    while (m->update() != plat::MovieUpdate::Ended && ++guard < 1000) {
        m->pullSound(sound);
        clock_.advance(40);
    }
    EXPECT_LT(guard, 1000);
    EXPECT_EQ(m->frameNumber(), kFrames - 1);
    EXPECT_GE(m->clockMs(), 3000u);
}

TEST_F(MovieTest, PlaysThroughItsOwnSoundDevice) {
    // The dummy audio driver consumes the sound in real time: the movie runs
    // on the sound clock and still ends.
    plat::MovieOptions options;
    options.width = 160;
    options.height = 120;
    std::unique_ptr<plat::Movie> m;
    {
        // The variable has to be set only while the movie is opened; it is restored at the end of
        // this block, before playing starts.
        const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
        m = plat::Movie::open(path("short.mpg"), options);
    }
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->hasSound());
    ASSERT_TRUE(m->play());
    std::vector<int> shown;
    plat::SystemClock wall;
    const std::uint32_t start = wall.nowMs();
    // This test runs in real time, so it is a limit of 10 seconds, not a count of steps, that
    // keeps a stuck movie from hanging it.
    while (m->update() != plat::MovieUpdate::Ended && wall.nowMs() - start < 10000) {
        // Polls the number and ignores the update's result. The first entry may be -1, from before
        // the first frame was due, and the rising order below still holds.
        if (shown.empty() || shown.back() != m->frameNumber()) shown.push_back(m->frameNumber());
        wall.sleepMs(5);
    }
    EXPECT_FALSE(m->playing());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 19);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
    // Twenty frames take 800 ms; the bound leaves 100 ms of slack but still catches a movie that
    // rushes through.
    EXPECT_GE(wall.nowMs() - start, 700u);
}

TEST_F(MovieTest, WithoutASoundDevicePlaysSilently) {
    std::unique_ptr<plat::Movie> m;
    {
        const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        m = open(path("short.mpg"), plat::MovieSound::Device, 160, 120);
    }
    ASSERT_TRUE(m);
    // A missing device does not make the opening fail. The movie drops its sound and follows the
    // manual clock, which is why 40 ms steps show all 20 frames.
    EXPECT_FALSE(m->hasSound());
    ASSERT_TRUE(m->play());
    EXPECT_EQ(playToEnd(*m, 40).size(), 20u);
}

TEST_F(MovieTest, PlayAgainStartsFromTheBeginning) {
    auto m = open(path("numbered.mpg"), plat::MovieSound::Pulled, 160, 120);
    ASSERT_TRUE(m);
    // The second round calls play() on a movie that has already ended; it has to start again at
    // frame 0 without being reopened.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m->play());
        // 3528 values are 1764 pairs, or 40 ms of sound, so one pass of the loop moves the movie
        // by one frame.
        std::vector<std::int16_t> sound(2 * 44100 / 25);
        std::vector<int> shown;
        int guard = 0;
        plat::MovieUpdate u;
        while ((u = m->update()) != plat::MovieUpdate::Ended && ++guard < 1000) {
            if (u == plat::MovieUpdate::NewFrame) shown.push_back(m->frameNumber());
            m->pullSound(sound);
            clock_.advance(40);
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        EXPECT_EQ(shown.back(), kFrames - 1);
        // Sound and picture do not start at the same instant, so up to two frames may fall between
        // the steps.
        EXPECT_GE(shown.size(), static_cast<std::size_t>(kFrames - 2));
    }
}

TEST_F(MovieTest, MissingOrDamagedFilesFailCleanly) {
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<char> noise(64 * 1024);
    for (char& c : noise) c = static_cast<char>(random());
    std::vector<char> header = bytesOf("numbered.mpg");
    // Enough to look like the start of a movie, but cut off after 200 bytes.
    header.resize(200);

    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"missing", path("nothing-here.mpg")},
        {"directory", dir_->path()},
        {"empty", writeFile("empty.mpg", {})},
        {"noise", writeFile("noise.mpg", noise)},
        {"text", writeFile("text.mpg", {'h', 'e', 'l', 'l', 'o', '\n'})},
        {"header only", writeFile("header.mpg", header)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::MovieOptions options;
        options.clock = &clock_;
        plat::MovieFailure why = plat::MovieFailure::None;
        auto m = plat::Movie::open(c.file, options, &why);
        // Either outcome is accepted: a refusal that names its reason, or a movie that opens and
        // soon ends.
        if (!m) {
            EXPECT_NE(why, plat::MovieFailure::None);
            continue;
        }
        // A stub that still opens shows what it has, if anything, and ends.
        ASSERT_TRUE(m->play());
        // The pictures are not compared with their numbers here, since a damaged one may not be
        // readable.
        EXPECT_LE(playToEnd(*m, 40, false).size(), 1u);
    }

    plat::MovieFailure why = plat::MovieFailure::None;
    EXPECT_FALSE(plat::Movie::open("\x81", plat::MovieOptions {}, &why));  // a lone lead byte
    // The name cannot be decoded, which is told apart from a well-formed name whose file is
    // missing. The same variable is reused below, so each failure must overwrite it.
    EXPECT_EQ(why, plat::MovieFailure::Path);
    EXPECT_FALSE(plat::Movie::open(path("nothing-here.mpg"), plat::MovieOptions {}, &why));
    EXPECT_EQ(why, plat::MovieFailure::OpenFile);
    plat::MovieOptions zero;
    zero.width = 0;
    EXPECT_FALSE(plat::Movie::open(path("silent.mpg"), zero, &why));
    // The file itself is good; the zero width is what makes the opening fail.
    EXPECT_EQ(why, plat::MovieFailure::Picture);
}

TEST_F(MovieTest, DamagedOrCutMoviePlaysWhatItCanAndEnds) {
    const std::vector<char> good = bytesOf("numbered.mpg");
    std::vector<char> smashed = good;
    std::mt19937 random(11);
    // The damage starts a third of the way in and covers 8192 bytes. The beginning stays whole, so
    // the movie opens and still shows frame 0.
    for (std::size_t i = good.size() / 3; i < good.size() / 3 + 8192 && i < good.size(); ++i)
        smashed[i] = static_cast<char>(random());
    const std::vector<char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));

    for (const auto& [name, bytes] : {std::pair {"smashed", smashed}, std::pair {"cut", cut}}) {
        SCOPED_TRACE(name);
        auto m = open(writeFile(std::string(name) + ".mpg", bytes), plat::MovieSound::Pulled, 160, 120);
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->play());
        std::vector<std::int16_t> sound(2 * 44100 / 25);
        std::vector<int> shown;
        int guard = 0;
        plat::MovieUpdate u;
        // 2000 passes of 40 ms are 80 seconds of movie time, far beyond the three seconds of the
        // original.
        while ((u = m->update()) != plat::MovieUpdate::Ended && ++guard < 2000) {
            // Uses the player's own count, as the number in a damaged picture may be unreadable.
            if (u == plat::MovieUpdate::NewFrame) shown.push_back(m->frameNumber());
            m->pullSound(sound);
            clock_.advance(40);
        }
        EXPECT_LT(guard, 2000);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), 0);
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1]);
        if (std::string(name) == "cut") {
            // Half of the bytes are gone, so the last frame shown must lie well before the end,
            // below 65 of 75.
            EXPECT_LT(shown.back(), kFrames - 10);
        }
    }
}

TEST_F(MovieTest, ATimeJumpInTheStreamDoesNotStallThePicture) {
    // Frames 10 on claim to come a minute later; they follow frame 9 instead.
    for (const auto& [file, sound] : {std::pair {"silent-jump.mpg", plat::MovieSound::Off},
                                      std::pair {"jump.mpg", plat::MovieSound::Pulled}}) {
        SCOPED_TRACE(file);
        auto m = open(path(file), sound, 160, 120);
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->play());
        std::vector<std::int16_t> pcm(2 * 44100 / 25);
        std::vector<int> shown;
        int steps = 0;
        plat::MovieUpdate u;
        while ((u = m->update()) != plat::MovieUpdate::Ended && ++steps < 200) {
            // Read from the picture itself and not from frameNumber(), so a number derived from
            // the jumping time stamps cannot hide a missing or repeated frame.
            if (u == plat::MovieUpdate::NewFrame) shown.push_back(shownNumber(*m));
            m->pullSound(pcm);
            clock_.advance(40);
        }
        // Twenty frames need about 20 steps of 40 ms. Waiting out the claimed minute would take
        // 1500, and the loop would give up at 200.
        EXPECT_LT(steps, 40);
        ASSERT_EQ(shown.size(), 20u);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(MovieTest, SoundThatStartsLateKeepsThePictureInStep) {
    // The tone starts some time after the first picture: the sound is silence
    // until then, and the picture shown when the tone starts is the one of
    // that moment.
    for (const int delay : {600, 1500}) {
        SCOPED_TRACE(delay);
        auto m = open(path("late-sound-" + std::to_string(delay) + ".mpg"), plat::MovieSound::Pulled, 160, 120);
        ASSERT_TRUE(m);
        ASSERT_TRUE(m->hasSound());
        ASSERT_TRUE(m->play());
        std::vector<std::int16_t> chunk(2 * 441);  // 10 ms
        std::size_t pulled = 0;
        std::optional<std::size_t> toneAt;
        // At most 400 pulls of 10 ms, so the tone has four seconds to appear.
        for (int i = 0; i < 400 && !toneAt; ++i) {
            m->update();
            const std::size_t n = m->pullSound(chunk);
            // Looks at the left channel alone and takes the first sample that is clearly louder
            // than silence. Its position counts sample pairs from the start of the movie, the
            // earlier pulls included.
            for (std::size_t k = 0; k < n && !toneAt; ++k)
                if (std::abs(chunk[2 * k]) > 1000) toneAt = pulled + k;
            pulled += n;
        }
        ASSERT_TRUE(toneAt);
        // A delay of 600 ms is 26460 pairs at 44100 Hz; the start may be off by the length of one
        // frame.
        EXPECT_NEAR(static_cast<double>(*toneAt) * 1000 / 44100, delay, 40);
        // The last pull moved the sound clock after the last update, so the picture has to catch
        // up before it is compared.
        m->update();
        // 600 / 40 is frame 15 and 1500 / 40 is cut to 37, each give or take one.
        EXPECT_NEAR(m->frameNumber(), delay / 40, 1);
    }
}

}  // namespace
