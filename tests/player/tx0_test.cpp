// TX0 frame animations: timing on the clock, looping, transparency, clipping
// and damaged files.
#include <gtest/gtest.h>

#include "pictures_fixture.h"
#include "player/tx0header.h"
#include "tools/tx04writer.h"
#include "tools/tx0writer.h"

namespace playertest {
namespace {

// Frame k of the test animations is index k + 1 everywhere (colour k + 1, 0, 0).
class Tx0Test : public PicturesFixture {
protected:
    // Builds a playable clip in which every frame is told apart by one blue value. Durations grow
    // with the frame number: with duration 3, frames 0, 1 and 2 get 3, 6 and 9, so a test can see
    // which frame's delay the player used.
    static tools::Tx0Writer animation(int frames, int width = 16, int height = 8, std::uint32_t duration = 3) {
        tools::Tx0Writer w(width, height);
        for (int i = 1; i <= 255; ++i) w.setColour(i, static_cast<std::uint8_t>(i), 0, 0);
        for (int k = 0; k < frames; ++k) w.addSolidFrame(static_cast<std::uint8_t>(k + 1), duration * (k + 1));
        return w;
    }
    void install(const std::string& name, const tools::Tx0Writer& w) { install(name, w.build()); }
    // The entry joins whatever `data` already holds, so a test that installs the same name again
    // must reset `data` first.
    void install(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        data.add(name, bytes);
        installData();
    }
    // Which frame (k + 1 as blue) Bg and the screen show at (x, y); 0 for neither.
    int shown(int x = 0, int y = 0) {
        const Bgr bg = pixelOf(player->BgSurface, x, y);
        // Returns -1 when the background surface and the screen disagree, or when green or red is
        // set. A frame drawn to just one of the two therefore fails the comparison.
        return bg == pixelOf(back(), x, y) && bg.g == 0 && bg.r == 0 ? bg.b : -1;
    }
    // Advances the clock by ms and steps once.
    void at(std::uint32_t ms) {
        clock.advance(ms);
        player->Tx0Step();
    }
};

TEST_F(Tx0Test, PlayedOnceShowsAllButTheLastFrameEachAfterItsDelay) {
    install("ANIM", animation(3));  // durations 3, 6, 9 frames of 33 ms
    player->State = psRun;
    player->Tx0Play("ANIM", 'N');
    EXPECT_EQ(player->State, psTx0);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(host.only("OnRedraw").size(), 1u);
    at(6 * 33 - 1);
    EXPECT_EQ(shown(), 1);
    at(1);  // frame 1 after Frames[1].Duration x 33 ms
    EXPECT_EQ(shown(), 2);
    at(9 * 33 - 1);
    EXPECT_EQ(player->State, psTx0);
    at(1);  // the end, without showing frame 2
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(shown(), 2);
    EXPECT_TRUE(player->Tx0Pixels.empty());
}

TEST_F(Tx0Test, LoopingRunsFramesOneToTheLast) {
    install("ANIM", animation(3, 16, 8, 1));
    player->Tx0Play("ANIM", 'L');
    std::vector<int> seen {shown()};
    for (int i = 0; i < 6; ++i) {
        clock.advance(1000);
        player->Tx0Step();
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, (std::vector<int> {1, 2, 3, 2, 3, 2, 3}));
    EXPECT_EQ(player->State, psTx0);
    player->Tx0Stop();
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(shown(), 3);
}

TEST_F(Tx0Test, ZeroDurationShowsOnTheNextStepAndExtraStepsDoNotHurry) {
    tools::Tx0Writer w(8, 8);
    w.setColour(1, 1, 0, 0);
    w.setColour(2, 2, 0, 0);
    w.addSolidFrame(1, 0);
    w.addSolidFrame(2, 0);
    // Frame 2 reuses index 1, so the final check expects 1 again. The fourth frame is there
    // because a clip played once ends without showing its last frame.
    w.addSolidFrame(1, 5);
    w.addSolidFrame(2, 5);
    install("ANIM", w);
    player->Tx0Play("ANIM", 'N');
    player->Tx0Step();
    EXPECT_EQ(shown(), 2);
    for (int i = 0; i < 10; ++i) player->Tx0Step();  // the clock did not move
    EXPECT_EQ(shown(), 2);
    // Frame 2 needs 5 x 33 = 165 ms on the clock. The ten steps before this added no time and so
    // could not bring it nearer.
    at(5 * 33);
    EXPECT_EQ(shown(), 1);
}

TEST_F(Tx0Test, IndexTwoFiftyFiveLetsTheBackgroundThrough) {
    tools::Tx0Writer w(4, 2);
    w.setColour(7, 70, 71, 72);
    // Two rows of four: 7, 255, 7, 255 and then 255, 7, 255, 7. Pixels (1, 0) and (0, 1) are
    // therefore see-through, while (0, 0) and (3, 1) are painted.
    const std::vector<std::uint8_t> indices = {7, 255, 7, 255, 255, 7, 255, 7};
    w.addFrame(indices, 0);
    w.addFrame(indices, 0);
    install("ANIM", w);
    // Fill takes its colour in the reverse order of Bgr, so 9, 8, 7 is read back as {7, 8, 9}.
    box.Fill(player->BgSurface, 9, 8, 7);
    player->Tx0Play("ANIM", 'N');
    EXPECT_EQ(pixelOf(player->BgSurface, 0, 0), (Bgr {70, 71, 72}));
    EXPECT_EQ(pixelOf(player->BgSurface, 1, 0), (Bgr {7, 8, 9}));
    EXPECT_EQ(pixelOf(player->BgSurface, 0, 1), (Bgr {7, 8, 9}));
    EXPECT_EQ(pixelOf(player->BgSurface, 3, 1), (Bgr {70, 71, 72}));
    EXPECT_EQ(pixelOf(player->BgSurface, 4, 0), (Bgr {7, 8, 9}));  // outside the frame
    EXPECT_EQ(pixelOf(back(), 0, 0), (Bgr {70, 71, 72}));
}

TEST_F(Tx0Test, FramesLargerThanTheSurfaceAreClipped) {
    install("BIG", animation(2, 900, 700, 1));
    player->Tx0Play("BIG", 'N');
    // The picture is 900 x 700, so it must reach this far corner and drop the columns and rows
    // beyond it.
    EXPECT_EQ(shown(799, 599), 1);
    EXPECT_EQ(shown(0, 0), 1);
}

TEST_F(Tx0Test, BlitIntoASmallSurfaceTouchesOnlyIt) {
    install("ANIM", animation(2, 16, 8));
    player->Tx0Play("ANIM", 'N');
    auto small = std::make_unique<TDIBUnit>();
    // At 5 x 3 the target is smaller than the 16 x 8 picture in both directions. Pixel (4, 2) is
    // its last one, so the copy has to be bounded by the target and not by the picture.
    small->Create(5, 3, 24);
    player->Tx0Blit(small.get());  // frame 1 is the one decoded ahead
    EXPECT_EQ(pixelOf(small.get(), 4, 2), (Bgr {2, 0, 0}));
    EXPECT_EQ(pixelOf(small.get(), 0, 0), (Bgr {2, 0, 0}));
}

TEST_F(Tx0Test, RightClickStateStopKeepsThePicture) {
    install("ANIM", animation(4));
    player->Tx0Play("ANIM", 'L');
    player->Tx0Stop();
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(player->Tx0Packed.empty());
}

TEST_F(Tx0Test, MissingEntryShowsTheArchiveMessageAndTheScriptGoesOn) {
    install("ANIM", animation(2));
    player->State = psRun;
    player->Tx0Play("NONE", 'N');
    EXPECT_EQ(player->State, psRun);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Damaged headers are refused like a missing entry (without a message).
TEST_F(Tx0Test, DamagedHeadersAreRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    auto putU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::vector<Case> cases = {
        {"no frames", [&](auto& b) { putU32(b, TTx0Header::kFrameCountAt, 0); }},
        {"257 frames", [&](auto& b) { putU32(b, TTx0Header::kFrameCountAt, 257); }},
        {"negative width", [&](auto& b) { putU32(b, TTx0Header::kWidthAt, 0xFFFFFFF0u); }},
        {"zero height", [&](auto& b) { putU32(b, TTx0Header::kHeightAt, 0); }},
        {"huge frame", [&](auto& b) { putU32(b, TTx0Header::kWidthAt, 30000), putU32(b, TTx0Header::kHeightAt, 30000); }},
        {"cut header", [&](auto& b) { b.resize(TTx0Header::kBytes - 1); }},
    };
    for (const Case& c : cases) {
        auto bytes = animation(2).build();
        c.damage(bytes);
        data = tools::ArcWriter();
        install("ANIM", bytes);
        player->State = psRun;
        player->Tx0Play("ANIM", 'N');
        EXPECT_EQ(player->State, psRun) << c.what;
        EXPECT_TRUE(player->Tx0Pixels.empty()) << c.what;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Tx0Test, DamagedFramesLeaveThePreviousPicture) {
    auto putU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Frame records follow one another from kFramesAt, so record 1 starts one kFrameBytes further
    // on and record 2 two.
    const std::size_t frame1 = TTx0Header::kFramesAt + TTx0Header::kFrameBytes;
    const std::size_t frame2 = frame1 + TTx0Header::kFrameBytes;
    tools::Tx0Writer w = animation(4, 16, 8, 1);
    auto bytes = w.build();
    // Frame 1 runs past the entry, frame 2 claims more bytes than the buffer holds.
    putU32(bytes, frame1 + 4, static_cast<std::uint32_t>(bytes.size()));
    // The limit is the 16 x 8 = 128 pixels plus 1024, which is 1152 bytes. The claim of 1153 is
    // the smallest one that exceeds it.
    putU32(bytes, frame2 + 4, 16 * 8 + 1024 + 1);
    install("ANIM", bytes);
    player->Tx0Play("ANIM", 'L');
    // A damaged frame still uses up its turn: two steps pass frames 1 and 2 with the old picture
    // in place, and the third step shows frame 3.
    for (int i = 0; i < 2; ++i) at(1000);
    EXPECT_EQ(shown(), 1);  // frames 1 and 2 never replaced frame 0
    at(1000);
    EXPECT_EQ(shown(), 4);
}

TEST_F(Tx0Test, StreamsOfAnotherVersionOrLargerThanThePictureAreBounded) {
    tools::Tx0Writer w(8, 4);
    w.setColour(1, 1, 0, 0);
    w.setColour(2, 2, 0, 0);
    w.addSolidFrame(1, 0);
    tools::Tx04Writer wrong(8, 4, 2, 2);
    std::vector<std::uint8_t> version = wrong.take();
    // Changes the last character of the stream's mark, so the decoder refuses it and the first
    // step leaves frame 0 on view.
    version[3] = '3';
    w.addStream(version, 0);
    // A stream that declares 200 x 200 bytes fills the buffer and stops there.
    tools::Tx04Writer large(200, 200, 2, 2);
    // The stream declares 40000 bytes, while the picture has 8 x 4 = 32 pixels. The frame is still
    // shown, filled with 2 up to its last pixel.
    for (int i = 0; i < 200; ++i) large.nearCopyLong(1, 255);
    w.addStream(large.take(), 0);
    w.addSolidFrame(1, 0);
    install("ANIM", w);
    player->Tx0Play("ANIM", 'N');
    player->Tx0Step();
    EXPECT_EQ(shown(), 1);
    player->Tx0Step();
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(shown(7, 3), 2);
}

TEST_F(Tx0Test, DecodeIsTheEngineDecoder) {
    // The stream opens with the pixels 7 and 9, and the copy takes two pixels from two back,
    // giving 7, 9, 7, 9. The result is 4 although the output holds 259 bytes, so it counts decoded
    // pixels and not room.
    tools::Tx04Writer w(4, 1, 7, 9);
    w.nearCopy(2, 2);
    std::vector<std::uint8_t> out(4 + 255);
    EXPECT_EQ(TScnPlay::Tx0Decode(w.bytes(), out), 4);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(out[3], 9);
    // The third character is the letter O where the mark has a zero. The refusal is -1, which
    // cannot be mistaken for a byte count.
    const std::vector<std::uint8_t> notTx = {'T', 'X', 'O', '4'};
    EXPECT_EQ(TScnPlay::Tx0Decode(notTx, out), -1);
}

}  // namespace
}  // namespace playertest
