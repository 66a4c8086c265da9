/*
 * Drives the drawing calls of TDIBBox on small surfaces and checks both the pixels written and the
 * bounds the back buffer records as changed. A null unit in a drawing call stands for the back
 * buffer. Those bounds grow from call to call, so a test either starts from a fresh box or calls
 * ResetDirty before looking at them. Many sources are filled with their own coordinates and a tag,
 * which lets a target pixel tell where it came from. The closing suite runs a combined copy and
 * show beside the two separate calls on identical scenes and expects equal results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/dibbox.h"
#include "surface_fixtures.h"

namespace {

using fixtures::fillCoordinates;
using fixtures::fillSolid;
using fixtures::holds;
using fixtures::makeUnit;
using fixtures::pixel;

// The maximum's meaning depends on the call that marked it: one past the last pixel after Clip,
// but the last pixel itself after HLine and BltRect.
struct Dirty {
    int minX, minY, maxX, maxY;
    bool operator==(const Dirty&) const = default;
};
Dirty dirtyOf(const TDIBUnit& u) { return {u.MinX, u.MinY, u.MaxX, u.MaxY}; }

// Each test gets its own box with a black 40 x 30 back buffer and empty bounds.
class BlitTest : public ::testing::Test {
protected:
    BlitTest() { box.CreateScreen(40, 30); }
    TDIBUnit& back() { return *box.BackBuffer; }
    TDIBBox box;
};

// Clip leaves its result in the units: the source keeps the part to read and where it lands, the
// target keeps the rectangle covered. For 60 x 50 at (-5, -7) the source part starts at (5, 7) and
// is cut to 40 x 30, ending at (45, 37).
TEST_F(BlitTest, ClipTable) {
    struct Case {
        int srcW, srcH, x, y;
        bool drawn;
        TRect src;
        int dstX, dstY;
    };
    // Destination 40 x 30.
    const Case cases[] = {
        {10, 8, 5, 4, true, {0, 0, 10, 8}, 5, 4},
        {20, 10, -10, -5, true, {10, 5, 20, 10}, 0, 0},
        {10, 10, 39, 0, true, {0, 0, 1, 10}, 39, 0},    // touches the right edge with its last column
        {10, 10, 40, 0, false, {}, 0, 0},               // starts past the right edge
        {10, 10, -10, 0, false, {}, 0, 0},              // ends at the left edge
        {10, 10, 0, 25, true, {0, 0, 10, 5}, 0, 25},
        {60, 50, -5, -7, true, {5, 7, 45, 37}, 0, 0},   // wider than dst on both sides
        {10, 10, 0, -10, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        auto src = makeUnit(c.srcW, c.srcH);
        // Bounds left from the previous case would hide a refused clip that wrongly marked
        // something.
        back().ResetDirty();
        EXPECT_EQ(box.Clip(&back(), src.get(), c.x, c.y), c.drawn) << c.x << "," << c.y;
        if (!c.drawn) {
            EXPECT_TRUE(back().DirtyEmpty());
            continue;
        }
        EXPECT_EQ(src->ClipSrcRect, c.src) << c.x << "," << c.y;
        EXPECT_EQ(src->ClipDstX, c.dstX);
        EXPECT_EQ(src->ClipDstY, c.dstY);
        const TRect dst {c.dstX, c.dstY, c.dstX + c.src.width(), c.dstY + c.src.height()};
        EXPECT_EQ(back().ClipDstRect, dst);
        // Clip itself marks the area, before any pixel is drawn. The first case gives 5, 4, 15,
        // 12.
        EXPECT_EQ(dirtyOf(back()), (Dirty {dst.Left, dst.Top, dst.Right, dst.Bottom}));
    }
}

// A target pixel takes the source pixel at its own position minus the placement, so (0, 0) reads
// (10, 5). Of the 20 x 10 source 10 x 5 pixels remain, the last being (9, 4).
TEST_F(BlitTest, NegativePlacementDrawsFromTheInnerPixel) {
    auto src = makeUnit(20, 10);
    fillCoordinates(*src, 1);
    box.Blt(nullptr, src.get(), -10, -5);
    EXPECT_TRUE(holds(back(), 0, 0, 10, 5, 1));
    EXPECT_TRUE(holds(back(), 9, 4, 19, 9, 1));
    EXPECT_TRUE(holds(back(), 10, 0, 0, 0, 0));  // untouched
    EXPECT_TRUE(holds(back(), 0, 5, 0, 0, 0));
}

// In all four calls source and target are the same unit. Had the first one copied, pixel (3, 3)
// would now hold the coordinates (0, 0).
TEST_F(BlitTest, UnitOntoItselfDrawsAndMarksNothing) {
    fillCoordinates(back(), 2);
    box.Blt(nullptr, nullptr, 3, 3);
    box.Blt(&back(), nullptr, 1, 0);
    box.HalfBlt(nullptr, nullptr, 0, 0);
    box.BltRect(nullptr, 1, 1, nullptr, 0, 0, 5, 5);
    EXPECT_TRUE(back().DirtyEmpty());
    EXPECT_TRUE(holds(back(), 3, 3, 3, 3, 2));
}

TEST_F(BlitTest, ScreenClipLimitsTheBackBufferOnly) {
    TDIBBox big;
    big.CreateScreen(800, 600);
    auto image = makeUnit(800, 600);
    fillSolid(*image, 9, 9, 9);
    // Right and bottom are exclusive: column 319 and row 479 are drawn, column 320 and row 480 are
    // not. The rectangle has effect while ScreenClipOn is set.
    big.ScreenClip = {0, 0, 320, 480};
    big.ScreenClipOn = true;
    big.Blt(nullptr, image.get(), 0, 0);
    EXPECT_EQ(pixel(*big.BackBuffer, 319, 479)[0], 9);
    EXPECT_EQ(pixel(*big.BackBuffer, 320, 0)[0], 0);
    EXPECT_EQ(pixel(*big.BackBuffer, 0, 480)[0], 0);
    EXPECT_EQ(dirtyOf(*big.BackBuffer), (Dirty {0, 0, 320, 480}));
    auto other = makeUnit(800, 600);
    // The clip is still switched on, but this target is not the back buffer, so the whole image
    // arrives.
    big.Blt(other.get(), image.get(), 0, 0);
    EXPECT_EQ(pixel(*other, 799, 599)[0], 9);

    // A screen clip larger than the buffer never draws past it.
    big.ScreenClip = {0, 0, 5000, 5000};
    big.Blt(nullptr, image.get(), 10, 10);
    EXPECT_EQ(pixel(*big.BackBuffer, 799, 599)[0], 9);
}

TEST_F(BlitTest, AlphaBlendEdges) {
    auto src = makeUnit(3, 1, 32);
    const std::uint8_t colours[3][4] = {{10, 20, 30, 0}, {10, 20, 200, 255}, {100, 255, 1, 128}};
    for (int i = 0; i < 3; ++i) std::memcpy(pixel(*src, i, 0), colours[i], 4);
    fillSolid(back(), 0, 0, 0);
    // Distinct bytes under the transparent pixel make any write there visible; black would not.
    std::memcpy(pixel(back(), 5, 5), "\x55\x66\x77", 3);
    box.Blt(nullptr, src.get(), 5, 5);
    EXPECT_EQ(std::memcmp(pixel(back(), 5, 5), "\x55\x66\x77", 3), 0);  // alpha 0: untouched
    EXPECT_EQ(std::memcmp(pixel(back(), 6, 5), colours[1], 3), 0);      // alpha 255: exact
    const std::uint8_t* half = pixel(back(), 7, 5);                      // alpha 128 over black
    // Over black the target's share is zero, which leaves the source byte scaled by the table row
    // for 128.
    EXPECT_EQ(half[0], box.Mul[128][100]);
    EXPECT_EQ(half[1], box.Mul[128][255]);
    EXPECT_EQ(half[2], box.Mul[128][1]);

    // Onto a 32-bit destination the fourth byte stays.
    auto dst32 = makeUnit(3, 1, 32);
    fillSolid(*dst32, 0, 0, 0, 77);
    box.AlphaBlt(dst32.get(), src.get(), 0, 0);
    EXPECT_EQ(pixel(*dst32, 1, 0)[2], 200);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pixel(*dst32, i, 0)[3], 77);
}

TEST_F(BlitTest, DepthConversion) {
    auto plain32 = makeUnit(4, 2, 32);
    plain32->Alpha = false;  // a 32-bit unit without per-pixel alpha is copied
    fillCoordinates(*plain32, 3, 0);
    box.Blt(nullptr, plain32.get(), 1, 1);
    // Source pixel (3, 1) lands at (4, 2). Its row is read in steps of four bytes and written in
    // steps of three, so a wrong step would shift the later pixels.
    EXPECT_TRUE(holds(back(), 4, 2, 3, 1, 3));
    EXPECT_TRUE(holds(back(), 5, 2, 0, 0, 0));  // the fourth byte was dropped, not shifted in

    auto dst32 = makeUnit(4, 2, 32);
    fillSolid(*dst32, 0, 0, 0, 99);
    auto src24 = makeUnit(4, 2);
    fillCoordinates(*src24, 4);
    box.Blt(dst32.get(), src24.get(), 0, 0);
    EXPECT_TRUE(holds(*dst32, 3, 1, 3, 1, 4));
    EXPECT_EQ(pixel(*dst32, 3, 1)[3], 99);

    // Units of other depths are refused.
    auto grey = makeUnit(4, 2, 8);
    // The copy above marked the back buffer, so the bounds are cleared before expecting them to
    // stay empty.
    back().ResetDirty();
    box.Blt(nullptr, grey.get(), 0, 0);
    box.HalfBlt(nullptr, grey.get(), 0, 0);
    box.Grab(grey.get(), nullptr, {0, 0, 0, 0});
    EXPECT_TRUE(back().DirtyEmpty());
}

TEST_F(BlitTest, HalvingFloorsEveryColourByte) {
    auto src = makeUnit(2, 1);
    // The values catch a shift done on wider words without masking: bytes FF 01 read as 0x01FF and
    // shifted give 0x00FF, leaving FF where 7F is due.
    std::memcpy(pixel(*src, 0, 0), "\xFF\x01\x80\x00\x02\x03", 6);
    box.HalfBlt(nullptr, src.get(), 0, 0);
    EXPECT_EQ(std::memcmp(pixel(back(), 0, 0), "\x7F\x00\x40\x00\x01\x01", 6), 0);

    // The inclusive rectangle is darkened in place of the source's same area.
    auto shot = makeUnit(40, 30);
    fillSolid(*shot, 200, 100, 50);
    box.HalfBltRect(nullptr, shot.get(), {2, 3, 4, 5});
    EXPECT_EQ(pixel(back(), 2, 3)[0], 100);
    EXPECT_EQ(pixel(back(), 4, 5)[2], 25);
    EXPECT_EQ(pixel(back(), 5, 5)[0], 0);
    // The bounds still include the earlier call at (0, 0), hence the zero minimum. The maximum is
    // one past pixel (4, 5), although the rectangle passed in was inclusive.
    EXPECT_EQ(dirtyOf(back()), (Dirty {0, 0, 5, 6}));
}

// Passing the back buffer by pointer draws without marking; passing null draws on the same unit
// and marks it.
TEST_F(BlitTest, HLineMarksOnlyTheDefaultTarget) {
    box.HLine(&back(), 2, 3, 5, 0x00FF0010);  // green 0xFF, red 0, blue 0x10
    EXPECT_TRUE(back().DirtyEmpty());
    EXPECT_EQ(std::memcmp(pixel(back(), 2, 3), "\x10\xFF\x00", 3), 0);
    EXPECT_EQ(std::memcmp(pixel(back(), 6, 3), "\x10\xFF\x00", 3), 0);
    EXPECT_EQ(pixel(back(), 7, 3)[1], 0);
    // The colour holds red in bits 8 to 15 and green in bits 16 to 23, while a pixel's bytes run
    // blue, green, red. Ten pixels from column 4 end at 13, and that column itself is the recorded
    // maximum.
    box.HLine(nullptr, 4, 7, 10, 0x0000FF00);
    EXPECT_EQ(dirtyOf(back()), (Dirty {4, 7, 13, 7}));
    EXPECT_EQ(pixel(back(), 13, 7)[2], 0xFF);
    // A run past the right edge stops there; no address draws nothing.
    box.HLine(nullptr, 35, 8, 100, 0xFFFFFF);
    EXPECT_EQ(pixel(back(), 39, 8)[0], 0xFF);
    EXPECT_EQ(pixel(back(), 0, 9)[0], 0);
    // A start left of the edge is not clipped: the whole line is dropped, even the two pixels that
    // would fall inside.
    box.HLine(nullptr, -1, 0, 3, 0xFFFFFF);
    EXPECT_EQ(pixel(back(), 0, 0)[0], 0);
}

TEST_F(BlitTest, RectangleCopy) {
    auto src = makeUnit(20, 10, 32);
    fillCoordinates(*src, 5);
    // Unlike Blt, a negative corner on either side refuses the copy instead of trimming it.
    box.BltRect(nullptr, -1, 0, src.get(), 0, 0, 5, 5);
    box.BltRect(nullptr, 0, 0, src.get(), -1, 0, 5, 5);
    EXPECT_TRUE(back().DirtyEmpty());
    // The width becomes 5, what src has right of column 15, and the height 8, what it has below
    // row 2. The last pixel is therefore (34, 27), taken from (19, 9).
    box.BltRect(nullptr, 30, 20, src.get(), 15, 2, 10, 20);  // cut to src's right and dst's bottom
    EXPECT_TRUE(holds(back(), 30, 20, 15, 2, 5));
    EXPECT_TRUE(holds(back(), 34, 27, 19, 9, 5));
    EXPECT_TRUE(holds(back(), 35, 20, 0, 0, 0));
    EXPECT_EQ(dirtyOf(back()), (Dirty {30, 20, 34, 27}));
}

TEST_F(BlitTest, GrabFillsOnlyWhatTheSourceHas) {
    TDIBBox big;
    big.CreateScreen(800, 600);
    fillCoordinates(*big.BackBuffer, 6);
    auto thumb = makeUnit(160, 120);
    fillSolid(*thumb, 1, 1, 1);
    // The size comes from the unit being filled, as the rectangle's right and bottom are zero
    // here. From (700, 550) the screen has 100 x 50 pixels left, and the rest of the thumbnail
    // keeps its old contents.
    big.Grab(thumb.get(), nullptr, {700, 550, 0, 0});
    EXPECT_TRUE(holds(*thumb, 0, 0, 700, 550, 6));
    EXPECT_TRUE(holds(*thumb, 99, 49, 799, 599, 6));
    EXPECT_TRUE(holds(*thumb, 100, 0, 1, 1, 1));
    EXPECT_TRUE(holds(*thumb, 0, 50, 1, 1, 1));
    // The back buffer is marked although it is the source of this copy.
    EXPECT_EQ(dirtyOf(*big.BackBuffer), (Dirty {700, 550, 800, 600}));
}

TEST_F(BlitTest, CopyWholeNeedsTheSameGeometry) {
    auto a = makeUnit(8, 4);
    auto b = makeUnit(8, 4, 32);
    fillCoordinates(*a, 3);
    // The sizes match but the depths differ, so nothing is copied and b stays black.
    box.CopyWhole(b.get(), a.get());
    EXPECT_EQ(pixel(*b, 7, 3)[0], 0);
    auto c = makeUnit(8, 4);
    box.CopyWhole(c.get(), a.get());
    EXPECT_TRUE(holds(*c, 7, 3, 7, 3, 3));
    // The 40 x 30 back buffer differs in size from a; a copy would have left tag 3 in pixel (0,
    // 0).
    box.CopyWhole(nullptr, a.get());
    EXPECT_TRUE(holds(back(), 0, 0, 0, 0, 0));
}

// Blends src over bg and writes the outcome to the target, limited to the area src covers. Two of
// the four source columns fit at column 38: one opaque, one clear.
TEST_F(BlitTest, CompositeOverABackground) {
    auto bg = makeUnit(40, 30);
    fillCoordinates(*bg, 8);
    auto src = makeUnit(4, 2, 32);
    fillSolid(*src, 200, 200, 200, 255);
    pixel(*src, 1, 0)[3] = 0;
    pixel(*src, 2, 0)[3] = 128;
    box.AlphaBltOver(nullptr, bg.get(), src.get(), 38, 10);  // cut at the right edge
    EXPECT_EQ(std::memcmp(pixel(back(), 38, 10), "\xC8\xC8\xC8", 3), 0);
    EXPECT_TRUE(holds(back(), 39, 10, 39, 10, 8));  // alpha 0 takes bg
    EXPECT_TRUE(holds(back(), 0, 0, 0, 0, 0));      // bg outside src is not written
    EXPECT_EQ(dirtyOf(back()), (Dirty {38, 10, 40, 12}));

    // The destination must be as wide as bg and at least as tall.
    auto shortDst = makeUnit(40, 20);
    box.AlphaBltOver(shortDst.get(), bg.get(), src.get(), 0, 25);
    EXPECT_EQ(pixel(*shortDst, 0, 19)[0], 0);
    // One column less than bg is enough for a refusal. Source pixel (0, 0) is opaque 200, so
    // drawing would have shown.
    auto narrow = makeUnit(39, 30);
    box.AlphaBltOver(narrow.get(), bg.get(), src.get(), 0, 0);
    EXPECT_EQ(pixel(*narrow, 0, 0)[0], 0);
    // A 24-bit source has no alpha to composite with, so the call leaves both pixels and bounds
    // alone.
    auto opaque = makeUnit(4, 2);
    back().ResetDirty();
    box.AlphaBltOver(nullptr, bg.get(), opaque.get(), 0, 0);
    EXPECT_TRUE(back().DirtyEmpty());
    // In place over the background itself.
    box.AlphaBltOver(bg.get(), bg.get(), src.get(), 0, 0);
    // Background and target share memory here, so each background byte must be read before it is
    // replaced. Byte 0 of the background holds the column, 2, weighted by 255 - 128 = 127.
    EXPECT_EQ(pixel(*bg, 2, 0)[0], box.Mul[128][200] + box.Mul[127][2]);
}

TEST_F(BlitTest, BlendClippedToTheLastCell) {
    auto cell = makeUnit(10, 10, 32);
    fillSolid(*cell, 50, 60, 70, 255);
    pixel(*cell, 3, 2)[0] = 51;
    // The inclusive corners leave a 2 x 2 area. With the cell placed at (5, 5), screen pixel (8,
    // 7) shows cell pixel (3, 2), the one set to 51 above.
    box.LastCellRect = {8, 7, 9, 8};  // inclusive
    box.AlphaBltClipToCell(cell.get(), 5, 5);
    EXPECT_EQ(pixel(back(), 8, 7)[0], 51);
    EXPECT_EQ(pixel(back(), 9, 8)[0], 50);
    EXPECT_EQ(pixel(back(), 10, 8)[0], 0);
    EXPECT_EQ(pixel(back(), 7, 7)[0], 0);
    // This call draws on the back buffer without marking it.
    EXPECT_TRUE(back().DirtyEmpty());
    box.LastCellRect = {30, 25, 100, 100};  // past the buffer: cut to it
    box.AlphaBltClipToCell(cell.get(), 35, 25);
    EXPECT_EQ(pixel(back(), 39, 29)[0], 50);
}

TEST_F(BlitTest, PixelAddressRefusesOutside) {
    EXPECT_EQ(box.PixelAddress(&back(), -1, 0), nullptr);
    EXPECT_EQ(box.PixelAddress(&back(), 40, 0), nullptr);
    EXPECT_EQ(box.PixelAddress(&back(), 0, 30), nullptr);
    // Here null is refused and does not stand for the back buffer.
    EXPECT_EQ(box.PixelAddress(nullptr, 0, 0), nullptr);
    // Rows are stored bottom up, so the top row lies 29 strides in, and column 2 starts 2 * 3 = 6
    // bytes along it.
    EXPECT_EQ(box.PixelAddress(&back(), 2, 0), back().Bits + 6 + 29 * back().Stride);
}

}  // namespace

namespace {

// The one-pass copy and show against its two steps, on twin boxes.
struct CopyShowCase {
    // Serves as the test's name too, so it is limited to letters, digits and underscores.
    const char* what;
    int dstW, dstH, dstBits;
    bool dstAlpha;
    int srcW, srcH, srcBits;
    bool fromScreen;  // src null: the back buffer
    bool clipped;     // a screen clip narrower than the screen
};

class CopyImageAndShowCases : public ::testing::TestWithParam<CopyShowCase> {};

TEST_P(CopyImageAndShowCases, EqualsTheCopyThenTheBlt) {
    const CopyShowCase& c = GetParam();
    struct Scene {
        TDIBBox box;
        std::unique_ptr<TDIBUnit> dst, src;
    };
    // Builds a complete new scene on each call, so the two runs start equal and share no pixels.
    auto scene = [&] {
        auto s = std::make_unique<Scene>();
        s->box.CreateScreen(40, 30);
        // The screen carries tag 9 and the source tag 5, so a screen pixel left alone can be told
        // from one copied.
        fillCoordinates(*s->box.BackBuffer, 9);
        s->dst = makeUnit(c.dstW, c.dstH, c.dstBits);
        // Known contents in the destination make it visible whether a case replaced them before
        // the show.
        fillSolid(*s->dst, 1, 2, 3, 128);
        s->dst->Alpha = c.dstAlpha;
        s->dst->HasAlpha = c.dstAlpha ? 1 : 0;
        s->src = makeUnit(c.srcW, c.srcH, c.srcBits);
        fillCoordinates(*s->src, 5, 77);
        if (c.clipped) {
            s->box.ScreenClipOn = true;
            s->box.ScreenClip = TRect {0, 0, 25, 17};
        }
        // Cleared last, so the final comparison sees just the marks made by the calls under test.
        s->box.BackBuffer->ResetDirty();
        return s;
    };
    auto twoSteps = scene();
    auto onePass = scene();
    twoSteps->box.CopyImage(twoSteps->dst.get(), c.fromScreen ? nullptr : twoSteps->src.get());
    twoSteps->box.Blt(nullptr, twoSteps->dst.get(), 0, 0);
    onePass->box.CopyImageAndShow(onePass->dst.get(), c.fromScreen ? nullptr : onePass->src.get());
    // The three-iterator form of std::equal does not look at the second range's length, so the
    // sizes are compared separately.
    EXPECT_EQ(onePass->dst->PixelBytes().size(), twoSteps->dst->PixelBytes().size());
    EXPECT_TRUE(std::equal(onePass->dst->PixelBytes().begin(), onePass->dst->PixelBytes().end(),
                           twoSteps->dst->PixelBytes().begin()))
        << c.what << ": the copy";
    EXPECT_TRUE(std::equal(onePass->box.BackBuffer->PixelBytes().begin(), onePass->box.BackBuffer->PixelBytes().end(),
                           twoSteps->box.BackBuffer->PixelBytes().begin()))
        << c.what << ": the screen";
    // Matching pixels are not enough: the combined call must also report the same changed area as
    // the separate Blt.
    EXPECT_EQ(dirtyOf(*onePass->box.BackBuffer), dirtyOf(*twoSteps->box.BackBuffer)) << c.what;
}

// The cases vary what could separate the combined call from the two steps: a clip, a size other
// than the screen's, alpha, and mismatched sizes or depths. For from_the_screen the 1 x 1 source
// is a filler, since null is passed in its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyImageAndShowCases,
    ::testing::Values(CopyShowCase {"screen_size", 40, 30, 24, false, 40, 30, 24, false, false},
                      CopyShowCase {"under_a_screen_clip", 40, 30, 24, false, 40, 30, 24, false, true},
                      CopyShowCase {"larger_than_the_screen", 50, 36, 24, false, 50, 36, 24, false, false},
                      CopyShowCase {"smaller_than_the_screen", 20, 12, 24, false, 20, 12, 24, false, false},
                      CopyShowCase {"from_the_screen", 40, 30, 24, false, 1, 1, 24, true, false},
                      CopyShowCase {"four_byte_pixels", 40, 30, 32, false, 40, 30, 32, false, false},
                      CopyShowCase {"with_alpha", 40, 30, 32, true, 40, 30, 32, false, false},
                      CopyShowCase {"sizes_differ", 40, 30, 24, false, 30, 30, 24, false, false},
                      CopyShowCase {"depths_differ", 40, 30, 24, false, 40, 30, 32, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
