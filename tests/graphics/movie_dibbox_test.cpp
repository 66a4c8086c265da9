/*
 * Runs the movie playback of TDIBBox with small numbered movies, a manual clock and a screen that
 * records what is copied to it. The calls go in the order InitDirectDraw, OpenMovie, PlayMovie,
 * and then UpdateMovie again and again until MoviePlaying drops at the end of the movie. Each
 * frame carries its number in its picture, so a test can read from the screen which one is
 * showing. After the movie the screen must show the back buffer again, known by its fill colour.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tools/moviewriter.h"
#include "tools/scratch.h"

namespace {

// The engine with its back buffer painted one colour, a recording screen and
// a numbered movie of two seconds (short.mpg: half a second).
class DIBBoxMovie : public ::testing::Test {
protected:
    // The movies are written once and shared by the tests. path() needs dir_, so it works from
    // here until TearDownTestSuite.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<tools::ScratchDir>();
        tools::NumberedMovie fixture;
        // 50 frames in two seconds make 40 ms a frame, the step by which the tests advance the
        // clock. The 12 frames of the short movie last 480 ms.
        fixture.frames = 50;
        ASSERT_TRUE(tools::writeNumberedMovie(path("numbered.mpg"), fixture));
        fixture.frames = 12;
        ASSERT_TRUE(tools::writeNumberedMovie(path("short.mpg"), fixture));
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::string path(const std::string& name) { return dir_->file(name); }

    void SetUp() override {
        box_.CreateScreen(800, 600);
        box_.Fill(nullptr, 10, 200, 30);  // red, green, blue
        // Clears the marks of the fill, so that a dirty back buffer later would mean the movie had
        // drawn into it.
        box_.BackBuffer->ResetDirty();
        // Movie time moves when a test advances clock_, so the frames shown do not depend on the
        // speed of the machine.
        box_.MovieClock = &clock_;
        box_.MovieSoundOutput = plat::MovieSound::Off;
    }

    int screenNumber() const { return tools::readFrameNumber(screen_.pixel(0, 0), 800 * 3, 800, 600); }
    // Samples two opposite corners and the centre. Bytes are in blue, green, red order, so the
    // fill 10, 200, 30 reads as 30, 200, 10.
    bool screenShowsBackBuffer() const {
        for (const auto& [x, y] : {std::pair {0, 0}, std::pair {400, 300}, std::pair {799, 599}}) {
            const std::uint8_t* p = screen_.pixel(x, y);
            if (p[0] != 30 || p[1] != 200 || p[2] != 10) return false;
        }
        return true;
    }

    // Starts a movie the way the shell does.
    bool start(const std::string& file) {
        box_.InitDirectDraw(&screen_, 800, 600);
        if (!box_.OpenMovie(file)) {
            // Undoes the InitDirectDraw above, so that a failed open leaves nothing in the way of
            // the next start.
            box_.ReleaseDirectDraw();
            return false;
        }
        box_.PlayMovie();
        return true;
    }

    static std::string utf8(const std::string& cp932) { return plat::cp932ToUtf8(cp932).value_or("?"); }

    TDIBBox box_;
    plat::RecordingScreen screen_ {800, 600};
    plat::ManualClock clock_;
    static inline std::unique_ptr<tools::ScratchDir> dir_;
};

TEST_F(DIBBoxMovie, PlaysIntoTheScreenPastTheBackBufferAndShowsItAgainAtTheEnd) {
    ASSERT_TRUE(start(path("numbered.mpg")));
    EXPECT_TRUE(box_.StreamOpen);
    EXPECT_TRUE(box_.MoviePlaying);
    // Frame numbers begin at 0, so -1 lets the first frame count as a later one.
    int last = -1;
    int frames = 0;
    // The bound of 500 rounds stops the test if the movie does not end; 50 frames need only about
    // 50.
    for (int i = 0; i < 500 && box_.MoviePlaying; ++i) {
        screen_.areas.clear();
        box_.UpdateMovie();
        // The update that ends the movie draws as well, but what it shows is the back buffer,
        // which has no frame number. MoviePlaying is false by then, which keeps that copy out of
        // the count.
        if (!screen_.areas.empty() && box_.MoviePlaying) {
            // Every frame is one whole-screen copy of the movie's picture.
            ASSERT_EQ(screen_.areas.size(), 1u);
            EXPECT_EQ(screen_.areas[0], (plat::RecordingScreen::Area {0, 0, 800, 600}));
            const int n = screenNumber();
            EXPECT_GT(n, last);
            last = n;
            ++frames;
        }
        clock_.advance(40);
    }
    EXPECT_FALSE(box_.MoviePlaying);
    // The numbers rise strictly, so 50 frames ending with 49 mean that none was skipped or shown
    // twice.
    EXPECT_EQ(last, 49);
    EXPECT_EQ(frames, 50);
    // The movie never touched the back buffer, and the screen shows it again.
    EXPECT_TRUE(box_.BackBuffer->DirtyEmpty());
    EXPECT_EQ(box_.BackBuffer->ScanLine(0)[1], 200);
    EXPECT_TRUE(screenShowsBackBuffer());
    EXPECT_FALSE(box_.StreamOpen);
    EXPECT_EQ(box_.MovieWindow, nullptr);
    EXPECT_TRUE(box_.LastError.empty());
}

TEST_F(DIBBoxMovie, StopEndsTheMovieAndShowsTheBackBuffer) {
    EXPECT_FALSE(box_.StopMovie());  // nothing plays: nothing happens
    ASSERT_TRUE(start(path("numbered.mpg")));
    for (int i = 0; i < 5; ++i) {
        box_.UpdateMovie();
        clock_.advance(40);
    }
    // The fifth update is due to show number 4; the bound leaves one frame of slack.
    EXPECT_GE(screenNumber(), 3);
    // The result is false here as well, so it does not tell whether a movie was stopped.
    EXPECT_FALSE(box_.StopMovie());
    EXPECT_FALSE(box_.MoviePlaying);
    EXPECT_FALSE(box_.StreamOpen);
    EXPECT_TRUE(screenShowsBackBuffer());
    box_.ReleaseDirectDraw();
    // The next movie plays from its start.
    ASSERT_TRUE(start(path("short.mpg")));
    box_.UpdateMovie();
    EXPECT_EQ(screenNumber(), 0);
}

TEST_F(DIBBoxMovie, OpenWhileOneIsOpenOrPlaysIsRefusedQuietly) {
    box_.InitDirectDraw(&screen_, 800, 600);
    ASSERT_TRUE(box_.OpenMovie(path("short.mpg")));
    // A refused open must leave this text alone, unlike an open that fails on its file, which
    // stores its own message.
    box_.LastError = "earlier";
    EXPECT_FALSE(box_.OpenMovie(path("numbered.mpg")));
    box_.PlayMovie();
    EXPECT_FALSE(box_.OpenMovie(path("numbered.mpg")));
    EXPECT_EQ(box_.LastError, "earlier");
    box_.CloseMovie();
    EXPECT_FALSE(box_.MoviePlaying);
    EXPECT_TRUE(box_.OpenMovie(path("numbered.mpg")));
}

TEST_F(DIBBoxMovie, AFailedMovieLeavesItsTextAndDoesNotBlockTheNext) {
    std::ofstream(path("junk.mpg")) << "not a movie at all";
    struct Case {
        std::string file;
        const char* text;
    };
    const Case cases[] = {
        {path("missing.mpg"), "ストリームファイルが開けません"},
        {path("junk.mpg"), "ストリームファイルが開けません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(start(c.file));
        // LastError holds CP932 text, so it is converted before it is compared.
        EXPECT_EQ(utf8(box_.LastError), c.text);
        EXPECT_FALSE(box_.StreamOpen);
        EXPECT_FALSE(box_.MoviePlaying);
        EXPECT_EQ(box_.MovieWindow, nullptr);
        // Starts a good movie on the same engine after each failure, to show that no state of the
        // failed one is left.
        ASSERT_TRUE(start(path("short.mpg")));
        box_.UpdateMovie();
        EXPECT_EQ(screenNumber(), 0);
        box_.StopMovie();
        box_.ReleaseDirectDraw();
    }

    EXPECT_FALSE(box_.InitDirectDraw(nullptr, 800, 600));
    EXPECT_EQ(utf8(box_.LastError), "DirectDrawの初期化に失敗");
    // A picture size that cannot be made fails before the screen size changes.
    for (const auto& [w, h] : {std::pair {0, 600}, std::pair {800, -1}, std::pair {plat::kMaxMoviePictureSide + 1, 600},
                               std::pair {800, plat::kMaxMoviePictureSide + 1}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        box_.LastError.clear();
        EXPECT_FALSE(box_.InitDirectDraw(&screen_, w, h));
        EXPECT_EQ(utf8(box_.LastError), "描画用サーフェスが作成できない");
        EXPECT_EQ(box_.MovieWindow, nullptr);
        EXPECT_EQ(box_.ScreenWidth, 800);
        EXPECT_EQ(box_.ScreenHeight, 600);
    }
}

TEST_F(DIBBoxMovie, WithoutAScreenTheMovieRunsToItsEnd) {
    // Init reports failure without a screen, yet the movie can still be opened and runs on the
    // clock alone. screen_ is not handed over, so it must record no copies.
    EXPECT_FALSE(box_.InitDirectDraw(nullptr, 800, 600));
    ASSERT_TRUE(box_.OpenMovie(path("short.mpg")));
    box_.PlayMovie();
    int updates = 0;
    // The movie takes about 12 steps of 40 ms, far below the bound of 100.
    while (box_.MoviePlaying && ++updates < 100) {
        box_.UpdateMovie();
        clock_.advance(40);
    }
    EXPECT_FALSE(box_.MoviePlaying);
    EXPECT_FALSE(box_.StreamOpen);
    EXPECT_TRUE(screen_.areas.empty());
}

TEST_F(DIBBoxMovie, DestroyingTheEngineClosesAPlayingMovie) {
    // A separate engine on the heap lets the test run the destructor in the middle of playback.
    auto box = std::make_unique<TDIBBox>();
    box->CreateScreen(800, 600);
    box->MovieSoundOutput = plat::MovieSound::Device;  // the dummy device
    box->InitDirectDraw(&screen_, 800, 600);
    ASSERT_TRUE(box->OpenMovie(path("numbered.mpg")));
    box->PlayMovie();
    box->UpdateMovie();
    box.reset();
    // There is no state left to compare: getting here means the destructor returned with the movie
    // still playing.
    SUCCEED();
}

}  // namespace
