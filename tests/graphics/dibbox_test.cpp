/*
 * Checks the engine box: its blend and colour tables, the back buffer, copying to a screen, and
 * the list of surfaces it owns. A box has no back buffer until CreateScreen runs. From then on a
 * dirty rectangle on that buffer decides what PresentTo copies, and presenting empties it, while
 * DrawTo copies a whole unit without needing a mark. RecordingScreen logs the copied areas and
 * holds the pixels, and fillCoordinates writes positions into the source, so a shifted copy shows.
 */
#include "graphics/dibbox.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/window.h"
#include "surface_fixtures.h"

namespace {

using fixtures::fillCoordinates;
using RecordingScreen = plat::RecordingScreen;

TEST(TDIBBoxTables, BlendTableRoundsProducts) {
    TDIBBox box;
    EXPECT_EQ(box.Mul[255][255], 255);
    EXPECT_EQ(box.Mul[128][255], 128);
    // 128 * 128 / 255 is 64.25 and rounds to 64; 1 * 1 / 255 rounds down to 0.
    EXPECT_EQ(box.Mul[128][128], 64);
    EXPECT_EQ(box.Mul[1][1], 0);
    EXPECT_EQ(box.Mul[0][200], 0);
    // A blend of two full bytes stays a byte at every weight, and weight 255 is exact.
    for (int a = 0; a < 256; ++a) {
        // The two weights add up to 255. If both products rounded up, the sum would reach 256 and
        // wrap to 0 in a byte.
        EXPECT_EQ(box.Mul[a][255] + box.Mul[255 - a][255], 255) << a;
        EXPECT_EQ(box.Mul[255][a], a);
    }
}

TEST(TDIBBoxTables, PaletteColoursAndGlyphLevels) {
    TDIBBox box;
    EXPECT_EQ(box.TextColor[11], 0xFF3F3Fu);
    EXPECT_EQ(box.TextColor[0], 0x010101u);
    EXPECT_EQ(box.TextColor[1], 0xFF0000u);  // red 0, green 0, blue 255
    EXPECT_EQ(box.Palette16[13], (TPaletteEntry {175, 255, 255, 0}));
    EXPECT_EQ(box.GlyphAlpha[0], 0);
    EXPECT_EQ(box.GlyphAlpha[1], 73);
    // The curve is not linear: level 32 of 64 already has alpha 207, not 128.
    EXPECT_EQ(box.GlyphAlpha[32], 207);
    EXPECT_EQ(box.GlyphAlpha[64], 255);
    EXPECT_EQ(box.TextColorIndex, 15);
    EXPECT_FALSE(box.AntiAliasText);
    EXPECT_TRUE(box.TextOutline);
    EXPECT_EQ(box.BackBuffer, nullptr);
}

TEST(TDIBBoxScreen, CreateScreenMakesA24BitBackBuffer) {
    TDIBBox box;
    box.CreateScreen(800, 600);
    ASSERT_NE(box.BackBuffer, nullptr);
    EXPECT_EQ(box.ScreenWidth, 800);
    EXPECT_EQ(box.ScreenHeight, 600);
    EXPECT_EQ(box.BackBuffer->BitCount(), 24);
    EXPECT_TRUE(box.BackBuffer->UseDIBSection);
    EXPECT_TRUE(box.BackBuffer->DirtyEmpty());
}

TEST(TDIBBoxScreen, UseMMXNeedsTheFlagAndTheProcessor) {
    TDIBBox box;
    box.SetUseMMX(false);
    EXPECT_FALSE(box.UseMMX);
    box.SetUseMMX(true);
    // On x86, HasMMX returns the processor's feature bit itself, bit 23, rather than 1, so it is
    // compared with 0 before it can equal a bool.
    EXPECT_EQ(box.UseMMX, HasMMX() != 0);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(HasMMX(), 0x00800000u);
#endif
}


TEST(TDIBBoxPresent, EmptyRectangleCopiesNothing) {
    TDIBBox box;
    box.CreateScreen(64, 48);
    RecordingScreen screen(64, 48);
    box.PresentTo(screen);
    EXPECT_TRUE(screen.areas.empty());
    TDIBBox none;
    none.PresentTo(screen);  // no back buffer
    EXPECT_TRUE(screen.areas.empty());
}

TEST(TDIBBoxPresent, CopiesTheClampedDirtyRectangleAndEmptiesIt) {
    struct Case {
        int minX, minY, maxX, maxY;
        RecordingScreen::Area expected;
    };
    // The corners are inclusive, so a width is maxX - minX + 1. The first row has 100 + 5 + 1 =
    // 106 columns, kept in full although the start moves to 0; the third has 201, cut to the 100
    // left before column 800.
    const Case cases[] = {
        {-5, 10, 100, 20, {0, 10, 106, 11}},   // the width counts from the unclamped left
        {10, 5, 19, 9, {10, 5, 10, 5}},
        {700, 550, 900, 700, {700, 550, 100, 50}},  // never past the buffer
        {0, 0, 799, 599, {0, 0, 800, 600}},
        {-50, -50, 2000, 2000, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        TDIBBox box;
        box.CreateScreen(800, 600);
        fillCoordinates(*box.BackBuffer, 7);
        RecordingScreen screen(800, 600);
        box.BackBuffer->UniteDirtyRect(c.minX, c.minY, c.maxX, c.maxY);
        box.PresentTo(screen);
        ASSERT_EQ(screen.areas.size(), 1u);
        EXPECT_EQ(screen.areas[0], c.expected) << c.minX << "," << c.minY;
        // Empty means minimums above maximums, so the next union by minimum and maximum takes over
        // the new corners unchanged.
        EXPECT_EQ(box.BackBuffer->MinX, 2000);
        EXPECT_EQ(box.BackBuffer->MinY, 2000);
        EXPECT_EQ(box.BackBuffer->MaxX, 0);
        EXPECT_EQ(box.BackBuffer->MaxY, 0);
        const auto& a = c.expected;
        for (int y : {a.y, a.y + a.h - 1})
            for (int x : {a.x, a.x + a.w - 1}) {
                EXPECT_EQ(std::memcmp(screen.pixel(x, y), fixtures::pixel(*box.BackBuffer, x, y), 3), 0);
            }
        // Column a.x - 1 exists only when the area does not start at 0. The fill put 7 in that
        // byte, so a 0 proves it was not copied.
        if (a.x > 0) {
            EXPECT_EQ(screen.pixel(a.x - 1, a.y)[2], 0);  // outside stays black
        }
        box.PresentTo(screen);
        EXPECT_EQ(screen.areas.size(), 1u);  // nothing more to copy
    }
}

TEST(TDIBBoxPresent, DrawToCopiesTheWholeUnit) {
    TDIBBox box;
    box.CreateScreen(32, 16);
    TDIBUnit* picture = box.CreateSurface(20, 10, "pic");
    fillCoordinates(*picture, 3);
    RecordingScreen screen(32, 16);
    box.DrawTo(screen, picture);
    ASSERT_EQ(screen.areas.size(), 1u);
    EXPECT_EQ(screen.areas[0], (RecordingScreen::Area {0, 0, 20, 10}));
    EXPECT_EQ(screen.pixel(19, 9)[0], 19);
    EXPECT_EQ(screen.pixel(19, 9)[1], 9);
    fillCoordinates(*box.BackBuffer, 4);
    // A null unit stands for the back buffer.
    box.DrawTo(screen, nullptr);
    EXPECT_EQ(screen.areas.back(), (RecordingScreen::Area {0, 0, 32, 16}));
    EXPECT_EQ(screen.pixel(31, 15)[2], 4);
}

TEST(TDIBBoxSurfaces, CreateFreeAndCopy) {
    TDIBBox box;
    box.CreateScreen(800, 600);
    TDIBUnit* work = box.CreateSurface(800, 600, "Work");
    TDIBUnit* text = box.CreateDIBSurface(16, 8, "Text");
    ASSERT_EQ(box.Surfaces.size(), 2u);
    EXPECT_EQ(work->Name, "Work");
    EXPECT_FALSE(work->UseDIBSection);
    EXPECT_TRUE(text->UseDIBSection);
    EXPECT_EQ(work->BitCount(), 24);

    fillCoordinates(*box.BackBuffer, 9);
    // Null selects the back buffer as the source here too. Being read does not mark it dirty.
    box.CopyImage(work, nullptr);
    EXPECT_TRUE(fixtures::holds(*work, 799, 599, 799, 599, 9));
    EXPECT_TRUE(box.BackBuffer->DirtyEmpty());

    TDIBUnit* small = box.CreateSurface(640, 480, "Small");
    box.CopyImage(small, nullptr);
    EXPECT_TRUE(fixtures::holds(*small, 5, 5, 0, 0, 0));  // still zero

    // A unit the engine does not own is left alone.
    auto stranger = fixtures::makeUnit(4, 4);
    box.FreeSurface(stranger.get());
    EXPECT_EQ(box.Surfaces.size(), 3u);
    EXPECT_EQ(stranger->Width, 4);
    box.FreeSurface(work);
    EXPECT_EQ(box.Surfaces.size(), 2u);
    box.FreeSurface(nullptr);
    EXPECT_EQ(box.Surfaces.size(), 2u);
}

TEST(TDIBBoxSurfaces, FindImageOnEmptyListAndFreeImages) {
    TDIBBox box;
    EXPECT_EQ(box.FindImage("mainwin.bmp"), nullptr);
    box.FreeImages();
    EXPECT_TRUE(box.Images.empty());
}

}  // namespace
