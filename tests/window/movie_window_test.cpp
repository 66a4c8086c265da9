// Plays a numbered movie into the real window (under the X server of
// scripts/test.sh) and reads the frames back from what the window shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/dibbox.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "tools/moviewriter.h"
#include "tools/scratch.h"

namespace {

// Steps a movie with a hand-driven clock, so the picture on screen depends on the time advanced
// and not on the machine's speed. The box is filled with one colour and drawn before the movie
// opens. That colour is looked for again once MoviePlaying turns false.
int shownNumber(plat::Window& window) {
    const auto shown = window.readPixels();
    // A read-back of the wrong size gives -2, which matches no picture number.
    if (shown.size() != 800u * 600u * 3u) return -2;
    return tools::readFrameNumber(shown.data(), 800 * 3, 800, 600);
}

TEST(MovieWindow, FramesShowInTheWindowAndTheBackBufferReturnsAfter) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    const tools::ScratchDir dir;
    const std::string movie = dir.file("numbered.mpg");
    tools::NumberedMovie fixture;
    fixture.frames = 30;
    ASSERT_TRUE(tools::writeNumberedMovie(movie, fixture));

    auto window = plat::Window::open("TovanTrial", 800, 600);
    ASSERT_NE(window, nullptr);
    TDIBBox box;
    box.CreateScreen(800, 600);
    box.Fill(nullptr, 10, 200, 30);
    box.DrawTo(*window, nullptr);
    plat::ManualClock clock;
    box.MovieClock = &clock;
    box.MovieSoundOutput = plat::MovieSound::Off;

    ASSERT_TRUE(box.InitDirectDraw(window.get(), 800, 600));
    ASSERT_TRUE(box.OpenMovie(movie));
    box.PlayMovie();
    ASSERT_TRUE(box.MoviePlaying);
    box.UpdateMovie();
    EXPECT_EQ(shownNumber(*window), 0);
    // 13 frames later (40 ms each), picture 13 is on the screen.
    clock.advance(13 * 40);
    box.UpdateMovie();
    EXPECT_EQ(shownNumber(*window), 13);
    clock.advance(40);
    box.UpdateMovie();
    EXPECT_EQ(shownNumber(*window), 14);

    // The 30 pictures last 1200 ms, so 100 steps of 40 ms are ample, and the bound stops a movie
    // that never ends.
    for (int i = 0; i < 100 && box.MoviePlaying; ++i) {
        clock.advance(40);
        box.UpdateMovie();
    }
    EXPECT_FALSE(box.MoviePlaying);
    // Nothing here draws the box again, so UpdateMovie itself must have restored the fill.
    const auto shown = window->readPixels();
    ASSERT_EQ(shown.size(), 800u * 600u * 3u);
    // First, middle and last pixel.
    for (const std::size_t at : {std::size_t {0}, std::size_t {300 * 800 + 400}, std::size_t {800 * 600 - 1}}) {
        EXPECT_EQ(shown[at * 3], 30);  // blue
        EXPECT_EQ(shown[at * 3 + 1], 200);
        EXPECT_EQ(shown[at * 3 + 2], 10);
    }
}

}  // namespace
