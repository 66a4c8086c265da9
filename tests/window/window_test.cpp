// Opens the real window (under the X server of scripts/test.sh), presents a
// composed frame and reads back what the window shows.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "graphics/dibbox.h"

namespace {

// Without an X display there is nothing to test; with one, the window must open.
bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

std::unique_ptr<plat::Window> openWindow() { return plat::Window::open("TovanTrial", 800, 600); }

// Compares the window's top-down BGR rows with the bottom-up back buffer.
int mismatches(const std::vector<std::uint8_t>& shown, const TDIBUnit& back, int x0, int y0, int w, int h) {
    int bad = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (std::memcmp(&shown[(static_cast<std::size_t>(y) * 800 + x) * 3], back.ScanLine(y) + x * 3, 3) != 0) ++bad;
    return bad;
}

TEST(Window, PresentsTheComposedFrame) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto window = openWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->width(), 800);
    ASSERT_EQ(window->height(), 600);

    TDIBBox box;
    box.CreateScreen(800, 600);
    TDIBUnit* picture = box.CreateSurface(800, 600, "pic");
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            std::uint8_t* p = picture->ScanLine(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>((x >> 8) * 64 + (y >> 8) * 16 + 5);
        }
    box.Blt(nullptr, picture, 0, 0);
    box.Fill(picture, 200, 10, 30);
    box.CrossFade(nullptr, picture, box.BackBuffer.get(), 100, 50, 128, 0);
    box.PresentTo(*window);

    const auto shown = window->readPixels();
    ASSERT_EQ(shown.size(), 800u * 600u * 3u);
    EXPECT_EQ(mismatches(shown, *box.BackBuffer, 0, 0, 800, 600), 0);
}

TEST(Window, PresentsOnlyTheDirtyRectangle) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto window = openWindow();
    ASSERT_NE(window, nullptr);
    TDIBBox box;
    box.CreateScreen(800, 600);
    box.Fill(nullptr, 10, 20, 30);
    box.BackBuffer->AddDirty(0, 0, 800, 600);
    box.PresentTo(*window);
    // Change the whole buffer but mark one line only: the rest of the window keeps the old frame.
    box.Fill(nullptr, 90, 80, 70);
    box.HLine(nullptr, 0, 300, 800, 0x000000FF);
    box.PresentTo(*window);
    const auto shown = window->readPixels();
    ASSERT_EQ(shown.size(), 800u * 600u * 3u);
    EXPECT_EQ(mismatches(shown, *box.BackBuffer, 0, 300, 800, 1), 0);
    const std::uint8_t* old = &shown[(100 * 800 + 100) * 3];
    EXPECT_EQ(old[0], 30);  // blue
    EXPECT_EQ(old[1], 20);
    EXPECT_EQ(old[2], 10);
}

TEST(Window, FullScreenScalesAndComesBack) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    auto window = openWindow();
    ASSERT_NE(window, nullptr);
    TDIBBox box;
    box.CreateScreen(800, 600);
    box.Fill(nullptr, 1, 2, 3);
    ASSERT_TRUE(window->setFullScreen(true));
    EXPECT_TRUE(window->showsFullScreen());
    box.DrawTo(*window, nullptr);  // presenting scaled works; the game's size stays
    EXPECT_EQ(window->width(), 800);
    ASSERT_TRUE(window->setFullScreen(false));
    EXPECT_FALSE(window->showsFullScreen());
    // Back at its own size, unscaled, whether or not a window manager made
    // the full screen: the picture reads back whole.
    box.BackBuffer->AddDirty(0, 0, 800, 600);
    box.PresentTo(*window);
    EXPECT_EQ(window->readPixels().size(), 800u * 600u * 3u);
}

TEST(Window, KeySymbolsBecomeVirtualKeys) {
    EXPECT_EQ(plat::virtualKeyFromSdl('a'), 'A');
    EXPECT_EQ(plat::virtualKeyFromSdl('7'), '7');
    EXPECT_EQ(plat::virtualKeyFromSdl('\r'), plat::vk::Return);
    EXPECT_EQ(plat::virtualKeyFromSdl(' '), plat::vk::Space);
    EXPECT_EQ(plat::virtualKeyFromSdl(0x1B), plat::vk::Escape);
}

// The numeric pad picks choices (2 and 8 move the focus, 0 selects), so its
// digits keep their own codes, apart from the main row's.
TEST(Window, NumericPadDigitsBecomeNumpadKeys) {
    constexpr std::int32_t scancodeKey = 1 << 30;  // keys without a character
    const struct {
        std::int32_t sdl;
        int vk;
    } cases[] = {
        {scancodeKey | 98, 96},   // pad 0
        {scancodeKey | 89, 97},   // pad 1
        {scancodeKey | 90, 98},   // pad 2
        {scancodeKey | 96, 104},  // pad 8
        {scancodeKey | 97, 105},  // pad 9
    };
    for (const auto& c : cases) EXPECT_EQ(plat::virtualKeyFromSdl(c.sdl), c.vk) << std::hex << c.sdl;
}

}  // namespace
