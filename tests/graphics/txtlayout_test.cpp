/*
 * Drives the text layouts of a TDIBBox over fake fonts: list lookup, cursor placement, bounds,
 * binding to a drawing target and the sharing of glyph caches. A test adds a layout, changes its
 * public fields directly, then calls the box and reads the results back from the same layout. The
 * cache tests also depend on the box's main font, whose face and height decide which layouts take
 * the shared cache, so those are set before that cache is made. The expected coordinates are
 * written out as sums, so the spacing that goes into them stays visible.
 */
#include "graphics/dibbox.h"

#include <gtest/gtest.h>

namespace {

// Members are built from top to bottom and destroyed in reverse, so the fake fonts are there
// before the box is made and outlast it. Moving box above scope would break that.
struct LayoutTest : ::testing::Test {
    LayoutTest() { box.CreateScreen(800, 600); }

    plat::FakeFonts fake;
    plat::ScopedFonts scope {fake};
    TDIBBox box;

    // Returns a reference to a layout that the box keeps in its list. Tests hold several of these
    // while adding more, so a layout must not move when the list grows. The bounds are computed
    // here with the default position; a test that changes X, Y or the spacing and then checks
    // Bounds has to call CalcLayoutRect again.
    tagTXTLAYOUT& add(const char* name, int pixels, int columns = 20, int rows = 3) {
        tagTXTLAYOUT* l = box.AddTextLayout();
        l->Name = name;
        l->Font.Name = plat::kFaceGothic;
        l->Font.Height = -pixels;
        l->Columns = columns;
        l->Rows = rows;
        box.CalcLayoutRect(l);
        return *l;
    }
};

TEST(CountDoubleByte, CountsLeadBytesAndStopsAtTheTerminator) {
    // The literal before "b" is split because a hex escape takes as many hex digits as follow, and
    // b is one. In the last case E0 and FC are lead bytes that each consume a 40, while A0 is not
    // a lead byte, which gives 2.
    const struct {
        const char* text;
        int count;
    } cases[] = {
        {"", 0}, {"abc", 0}, {"\x82\xA0\x82\xA2", 2}, {"a\x82\xA0" "b", 1},
        {"\x82\x61\x82\x62", 2},  // trail bytes in the letter range
        {"a\x82", 1},             // a lead byte right before the terminator
        {"\xE0\x40\xFC\x40\xA0", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(CountDoubleByte(c.text), c.count) << c.text;
    EXPECT_EQ(CountDoubleByte(nullptr), 0);
}

TEST_F(LayoutTest, ListLookupsAreExactAndBounded) {
    add("History", 24);
    add("FileT", 22);
    EXPECT_EQ(box.LayoutCount(), 2);
    EXPECT_EQ(box.FindLayout("FileT"), box.LayoutAt(1));
    EXPECT_EQ(box.FindLayout("history"), nullptr);
    // The default layout carries this name but stands outside the list, so a search does not find
    // it.
    EXPECT_EQ(box.FindLayout("Default"), nullptr);
    EXPECT_EQ(box.LayoutAt(-1), nullptr);
    EXPECT_EQ(box.LayoutAt(2), nullptr);
    EXPECT_EQ(box.LayoutAt(1)->ListIndex, 1);
    EXPECT_EQ(box.CurrentLayout, &box.DefaultLayout);
    EXPECT_EQ(box.DefaultLayout.Name, "Default");
    box.SelectLayout(box.LayoutAt(1));
    EXPECT_EQ(box.CurrentLayoutIndex, 1);
    box.SelectLayout(&box.DefaultLayout);
    // Selecting a layout that is not in the list is recorded as index -1.
    EXPECT_EQ(box.CurrentLayoutIndex, -1);
    box.FreeLayouts();
    EXPECT_EQ(box.LayoutCount(), 0);
}

TEST_F(LayoutTest, BeginTextClampsTheLineAndAligns) {
    tagTXTLAYOUT& l = add("x", 22, 20, 3);
    l.X = 10;
    l.Y = 100;
    l.LineSpacing = 4;
    EXPECT_EQ(box.BeginText(&l, 5, ""), 10);
    EXPECT_EQ(l.Line, 2);
    EXPECT_EQ(l.CursorY, 100 + 2 * 26);
    box.BeginText(&l, -1, "");
    EXPECT_EQ(l.Line, 0);
    EXPECT_EQ(l.ColorIndex, 15);

    const char* three = "\x82\xA0\x82\xA2\x82\xA4";
    l.Align = 2;
    // Centred: the row is 20 * 22 = 440 wide and the text 3 * 22 = 66, which leaves (440 - 66) / 2
    // = 187 in front.
    EXPECT_EQ(box.BeginText(&l, 0, three), 10 + 187);
    EXPECT_EQ(l.DBCount, 3);
    l.Align = 1;
    EXPECT_EQ(box.BeginText(&l, 0, three), 10 + 418);
    l.Align = 2;
    // With no double-byte characters the text width counts as 0, so the start is the middle of the
    // row, 10 + 220 = 230.
    EXPECT_EQ(box.BeginText(&l, 0, "abc"), 10 + 20 * 22 / 2);  // single bytes do not count
    // An unknown alignment falls back to the left edge.
    l.Align = 7;
    EXPECT_EQ(box.BeginText(&l, 0, three), 10);

    TDIBUnit frame;
    l.Frame = &frame;
    l.FrameX = 5;
    l.FrameY = 400;
    box.BeginText(&l, 1, three);
    EXPECT_EQ(l.LineStartX, 15);
    EXPECT_EQ(l.CursorY, 526);
    // A stray value, so that the check below proves NewLine goes back to the line's start.
    l.CursorX = 99;
    box.NewLine(&l);
    EXPECT_EQ(l.Line, 2);
    EXPECT_EQ(l.Column, 0);
    EXPECT_EQ(l.CursorX, 15);
    EXPECT_EQ(l.CursorY, 552);
    EXPECT_EQ(box.CellX(&l, 2), 15 + 2 * 22);
    EXPECT_EQ(box.CellY(&l, 2), 500 + 2 * 26);
}

TEST_F(LayoutTest, BoundsWithAndWithoutFrame) {
    tagTXTLAYOUT& l = add("x", 20, 26, 3);
    l.X = 266;
    l.Y = 46;
    l.LineSpacing = 6;
    box.CalcLayoutRect(&l);
    EXPECT_EQ(l.CharHeight, 20);
    EXPECT_EQ(l.CharWidth, 20);
    EXPECT_EQ(l.Descent, 4);
    // The width is 26 * 20 = 520, so the right edge is 266 + 520 = 786. Three lines of 20 + 6 make
    // 78, and 8 more pixels put the bottom at 132.
    EXPECT_EQ(l.Bounds, (TRect {266, 46, 786, 46 + 78 + 4 + 4}));
    TDIBUnit frame;
    l.Frame = &frame;
    l.FrameY = 424;
    l.CharSpacing = 1;
    // With the spacing a cell is 21 wide, so 266 + 26 * 21 = 812 already passes the right edge and
    // is cut to the screen's 800. The top is 46 + 424 = 470.
    box.CalcLayoutRect(&l);
    // The frame case adds one more character and line spacing.
    EXPECT_EQ(l.Bounds, (TRect {266, 470, 800, 470 + 78 + 6 + 4 + 4}));
    l.Frame = nullptr;
    l.X = -30;
    box.CalcLayoutRect(&l);
    // The left edge is cut to 0, but the right one is still measured from the uncut -30: -30 + 546
    // = 516.
    EXPECT_EQ(l.Bounds.Left, 0);
    EXPECT_EQ(l.Bounds.Right, -30 + 26 * 21);
}

TEST_F(LayoutTest, BindingFailsOutsideTheTargetButKeepsTheMove) {
    TDIBUnit target;
    target.Create(40, 30, 24);
    tagTXTLAYOUT& l = add("x", 20);
    l.CursorX = 30;
    l.CursorY = 5;
    // 30 + 19 = 49 lies beyond the target's width of 40. The cursor keeps the move, but no font is
    // saved, so there is nothing to restore.
    EXPECT_FALSE(box.SelectLayoutFont(&target, &l, 19, 0));
    EXPECT_EQ(l.CursorX, 49);
    EXPECT_FALSE(l.SavedFont);
    l.CursorX = 0;
    ASSERT_TRUE(box.SelectLayoutFont(&target, &l, 2, 1));
    // The cursor is now at (2, 6), and a 24-bit pixel takes 3 bytes.
    EXPECT_EQ(l.CursorAddr, target.ScanLine(6) + 2 * 3);
    EXPECT_EQ(l.Target, &target);
    EXPECT_TRUE(l.SavedFont);
    box.RestoreLayoutFont(&l);
    EXPECT_FALSE(l.SavedFont);
}

// The game's table: one cache per face-and-height pair, none for the main
// font's height (28).
TEST_F(LayoutTest, CachesAreSharedPerFaceAndHeight) {
    box.MainFont->Name = plat::kFaceGothic;
    box.MainFont->Height = -28;
    box.CreateSharedGlyphCache(1024);
    auto& layouts = box.Layouts;
    const struct {
        const char* name;
        int pixels;
        int capacity;
    } table[] = {{"A", 20, 1024}, {"B", 20, 1024}, {"C", 22, 1024}, {"D", 22, 1024},
                 {"E", 24, 1024}, {"F", 20, 32},   {"G", 22, 1024}, {"H", 18, 1024}};
    for (const auto& row : table) box.AssignGlyphCache(&add(row.name, row.pixels), row.capacity);
    EXPECT_TRUE(layouts[0]->OwnsCache);
    EXPECT_EQ(layouts[1]->Cache, layouts[0]->Cache);
    EXPECT_FALSE(layouts[1]->OwnsCache);
    // F asked for a capacity of 32 but gets the cache A made for the same height, and that one
    // keeps its 1024.
    EXPECT_EQ(layouts[5]->Cache, layouts[0]->Cache);
    EXPECT_EQ(layouts[5]->Cache->Capacity, 1024);
    EXPECT_EQ(layouts[3]->Cache, layouts[2]->Cache);
    EXPECT_EQ(layouts[6]->Cache, layouts[2]->Cache);
    EXPECT_TRUE(layouts[4]->OwnsCache);
    EXPECT_TRUE(layouts[7]->OwnsCache);

    // Emptying the shared cache renders its characters anew.
    plat::GlyphMetrics m;
    box.SharedGlyphCache->GetGlyph(0x8250, m);
    box.SharedGlyphCache->GetGlyph(0x8250, m);
    // The glyph is already cached at this point, so the one extra render counted below can come
    // only from the clearing.
    const int renders = fake.Renders;
    box.ClearGlyphCache();
    box.SharedGlyphCache->GetGlyph(0x8250, m);
    EXPECT_EQ(fake.Renders, renders + 1);

    tagTXTLAYOUT& main = add("M", 28);
    // Height 28 is the main font's, so the layout takes the shared cache and owns none.
    box.AssignGlyphCache(&main, 5);
    EXPECT_EQ(main.Cache, box.SharedGlyphCache);
    EXPECT_FALSE(main.OwnsCache);
}

TEST_F(LayoutTest, BorrowedCachesOutliveTheirMakerWhateverTheOrder) {
    box.MainFont->Name = plat::kFaceGothic;
    // The same face and height as the two layouts below, which is why the shared cache later
    // replaces theirs.
    box.MainFont->Height = -20;
    tagTXTLAYOUT& maker = add("A", 20);
    tagTXTLAYOUT& borrower = add("B", 20);
    box.AssignGlyphCache(&maker, 16);
    box.AssignGlyphCache(&borrower, 16);
    ASSERT_EQ(borrower.Cache, maker.Cache);
    // The shared cache arrives after the layouts: both get it, and the old
    // cache dies only with its last user.
    std::weak_ptr<TFontCash> old = maker.Cache;
    tagTXTLAYOUT& other = add("C", 24);
    other.Cache = maker.Cache;  // a layout that still holds the old one
    box.CreateSharedGlyphCache(64);
    EXPECT_EQ(maker.Cache, box.SharedGlyphCache);
    EXPECT_EQ(borrower.Cache, box.SharedGlyphCache);
    // The weak pointer does not keep the cache alive; the reference held by other does.
    ASSERT_FALSE(old.expired());
    plat::GlyphMetrics m;
    EXPECT_NE(other.Cache->GetGlyph(0x8250, m), nullptr);
    box.FreeLayouts();
    EXPECT_TRUE(old.expired());
}

TEST_F(LayoutTest, SetLayoutFontChangesTheSharedCacheForEveryUser) {
    tagTXTLAYOUT& a = add("A", 20);
    tagTXTLAYOUT& b = add("B", 20);
    box.AssignGlyphCache(&a, 16);
    box.AssignGlyphCache(&b, 16);
    plat::GlyphMetrics m;
    a.Cache->GetGlyph(0x8250, m);
    // The change is made through the borrower, yet it reaches the maker's cache, because both
    // point to the same one.
    box.SetLayoutFont(&b, plat::kFaceMincho);
    EXPECT_EQ(b.Font.Name, plat::kFaceMincho);
    EXPECT_EQ(a.Cache->FontName, plat::kFaceMincho);
    EXPECT_EQ(a.Cache->CodesByRecency().front(), 0);  // emptied
}

}  // namespace
