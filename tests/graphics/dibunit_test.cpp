/*
 * Checks one pixel surface. Create makes zeroed pixels, once per unit; rows lie bottom-up in
 * memory, so the tests reach them through ScanLine, which counts from the top. Resize and Clone
 * return new units with their own pixels, and the dirty rectangle is tracked separately, even on a
 * unit without pixels.
 */
#include "graphics/dibunit.h"

#include <gtest/gtest.h>

namespace {

// Fills each pixel's blue byte with its column and green byte with its row
// (counted from the top), so a misplaced or flipped pixel shows.
void fillCoordinates(TDIBUnit& u) {
    for (int y = 0; y < u.Height; ++y) {
        std::uint8_t* row = u.ScanLine(y);
        for (int x = 0; x < u.Width; ++x) {
            row[x * 3] = static_cast<std::uint8_t>(x);
            row[x * 3 + 1] = static_cast<std::uint8_t>(y);
            row[x * 3 + 2] = 0xAA;
        }
    }
}

TEST(TDIBUnit, CreateGivesZeroed24BitPixelsOnce) {
    TDIBUnit u;
    u.Create(5, 3, 24);
    EXPECT_EQ(u.Width, 5);
    // 5 pixels of 3 bytes make 15, rounded up to a multiple of 4.
    EXPECT_EQ(u.Stride, 16);
    EXPECT_EQ(u.BytesPerPixel, 3);
    EXPECT_EQ(u.BitCount(), 24);
    EXPECT_EQ(u.Info.Header.biSizeImage, 48u);
    EXPECT_GE(u.PixelBytes().size(), 64u);  // (Height + 1) x Stride
    for (auto b : u.PixelBytes()) ASSERT_EQ(b, 0);
    // A second Create on a unit that has pixels is ignored.
    u.Create(9, 9, 24);
    EXPECT_EQ(u.Width, 5);
}

TEST(TDIBUnit, RowsAreStoredBottomUpAndScanLineClamps) {
    TDIBUnit u;
    u.Create(2, 3, 24);
    fillCoordinates(u);
    EXPECT_EQ(u.ScanLine(0), u.Bits + 2 * u.Stride);  // top row is stored last
    EXPECT_EQ(u.ScanLine(-5), u.ScanLine(0));
    EXPECT_EQ(u.ScanLine(u.Height + 3), u.ScanLine(2));
    EXPECT_EQ(TDIBUnit().ScanLine(0), nullptr);
}

TEST(TDIBUnit, ResizeTakesBiasedRowsAndPlainColumns) {
    TDIBUnit u;
    u.Create(4, 2, 24);
    fillCoordinates(u);
    u.X = -3;
    auto r = u.Resize(2, 4);
    ASSERT_EQ(r->Width, 2);
    ASSERT_EQ(r->Height, 4);
    EXPECT_EQ(r->X, -3);
    // j * 2 / 4 would pick rows 0, 0, 1, 1; the bias moves the change one row earlier. Columns are
    // k * 4 / 2, so 0 and 2.
    const int expectRows[] = {0, 1, 1, 1};
    const int expectCols[] = {0, 2};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(r->ScanLine(j)[k * 3], expectCols[k]) << j << "," << k;
            EXPECT_EQ(r->ScanLine(j)[k * 3 + 1], expectRows[j]) << j << "," << k;
        }
}

TEST(TDIBUnit, CloneCopiesPixelsAndPositionNotNames) {
    TDIBUnit u;
    u.Create(3, 2, 24);
    fillCoordinates(u);
    u.Name = "Bg";
    u.X = 7;
    auto c = u.Clone();
    EXPECT_EQ(c->Name, "");
    EXPECT_EQ(c->X, 7);
    EXPECT_EQ(c->ScanLine(1)[2 * 3], 2);
    EXPECT_NE(c->Bits, u.Bits);
}

TEST(TDIBUnit, DirtyRectangleGrowsFromEmpty) {
    TDIBUnit u;
    EXPECT_TRUE(u.DirtyEmpty());
    // AddDirty takes a size, UniteDirtyRect inclusive corners: 320 + 320 - 1 is 639.
    u.AddDirty(320, 0, 320, 480);
    EXPECT_EQ(u.MinX, 320);
    EXPECT_EQ(u.MinY, 0);
    EXPECT_EQ(u.MaxX, 639);
    EXPECT_EQ(u.MaxY, 479);
    u.UniteDirtyRect(10, 500, 20, 510);
    EXPECT_EQ(u.MinX, 10);
    EXPECT_EQ(u.MaxY, 510);
    u.ResetDirty();
    EXPECT_TRUE(u.DirtyEmpty());
    EXPECT_EQ(u.MinX, 2000);
}

}  // namespace
