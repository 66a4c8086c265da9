#include "graphics/tanmr.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/dibbox.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tools/balwriter.h"
#include "tools/scratch.h"

namespace {

constexpr int kScreenW = 16;
constexpr int kScreenH = 10;

using Bgr = std::array<std::uint8_t, 3>;
constexpr Bgr kRed {0, 0, 255};
constexpr Bgr kGreen {0, 255, 0};
constexpr Bgr kBlue {255, 0, 0};
constexpr Bgr kWhite {255, 255, 255};

// Cells of the fixture bank.
enum Cell { kA = 0, kB = 1, kHalf = 2, kOpaque = 3, kNoImage = 4, kWide = 5, kHalfFlag = 6 };
constexpr int kPairGroup = 0;

TAnmFrameRec frame(TAnmOp op, std::uint16_t arg = 0, std::uint16_t wait = 0) {
    TAnmFrameRec f;
    f.Op = static_cast<std::uint16_t>(op);
    f.Arg = arg;
    f.Wait = wait;
    return f;
}

TAnmFrameRec unknownOp(std::uint16_t wait) {
    TAnmFrameRec f;
    f.Op = 9;
    f.Wait = wait;
    return f;
}

std::vector<std::uint8_t> palette() {
    std::vector<std::uint8_t> p(1024, 0);
    auto set = [&](int i, Bgr c) { std::copy(c.begin(), c.end(), p.begin() + i * 4); };
    set(0, kWhite);
    set(1, kRed);
    set(2, kGreen);
    set(3, kBlue);
    return p;
}

tools::DbCell cell8(std::int16_t x, std::int16_t y, std::vector<std::uint8_t> indices, int w = 2, int h = 2,
                    std::uint16_t flags = 0) {
    tools::DbCell c;
    c.X = x;
    c.Y = y;
    c.Flags = flags;
    c.Image = tools::cellImage8(w, h, palette(), indices);
    return c;
}

// Every sequence the step tests play, in one file.
std::vector<TAnmSeqRec> sequences() {
    using O = TAnmOp;
    return {
        {"end", {frame(O::ShowCell, kA, 3), frame(O::End)}},
        {"noend", {frame(O::ShowCell, kA, 5)}},
        {"hold", {frame(O::ShowCell, kA, 2), frame(O::Hold)}},
        {"loop", {frame(O::ShowCell, kA, 1), frame(O::ShowCell, kB, 1), frame(O::Jump, 0, 0)}},
        {"self", {frame(O::ShowCell, kA, 1), frame(O::Jump, 1, 0)}},
        {"beyond", {frame(O::ShowCell, kA, 1), frame(O::Jump, 3, 0)}},
        {"clear", {frame(O::ShowCell, kA, 1), frame(O::Clear, 0, 2), frame(O::ShowCell, kB, 1), frame(O::End)}},
        {"clearwait", {frame(O::ShowCell, kA, 0), frame(O::ClearWait, 0, 0), frame(O::ShowCell, kB, 0)}},
        {"group", {frame(O::ShowGroup, kPairGroup, 2), frame(O::ShowCell, kB, 1), frame(O::End)}},
        {"waitjump", {frame(O::ShowCell, kA, 1), frame(O::ShowCell, kB, 1), frame(O::Jump, 0, 2)}},
        {"jumphold", {frame(O::ShowCell, kA, 1), frame(O::Jump, 2, 0), frame(O::Hold)}},
        {"cycle", {frame(O::Jump, 1, 0), frame(O::Jump, 0, 0)}},
        {"unknown0", {unknownOp(0), frame(O::ShowCell, kA, 1)}},
        {"unknown2", {frame(O::ShowCell, kA, 1), unknownOp(2)}},
        {"random0", {frame(O::RandomWait, 0), frame(O::ShowCell, kA, 1)}},
        {"random1", {frame(O::RandomWait, 1), frame(O::ShowCell, kA, 1)}},
        {"random10", {frame(O::RandomWait, 10), frame(O::ShowCell, kA, 1), frame(O::End)}},
        {"half", {frame(O::ShowCell, kHalf, 1), frame(O::Jump, 0, 0)}},
        {"opaque", {frame(O::ShowCell, kOpaque, 1), frame(O::End)}},
    };
}

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.CreateScreen(kScreenW, kScreenH);
        save = box.CreateSurface(kScreenW, kScreenH, "Save");
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                std::uint8_t* p = save->ScanLine(y) + x * 3;
                p[0] = static_cast<std::uint8_t>(x * 10);
                p[1] = static_cast<std::uint8_t>(y * 10);
                p[2] = 200;
            }
        box.CopyImage(box.BackBuffer.get(), save);
        box.AnimSaveSurface = save;

        std::vector<tools::DbCell> cells;
        cells.push_back(cell8(0, 0, {1, 0, 2, 1}));                    // A: red, hole, green, red
        cells.push_back(cell8(4, 0, {3, 3, 3, 3}));                    // B: blue, 4 to the right
        tools::DbCell half;                                           // a half-transparent 32-bit pixel
        half.X = 8;
        half.Image = tools::cellImage32(1, 1, std::vector<std::uint8_t> {200, 100, 50, 128});
        cells.push_back(half);
        cells.push_back(cell8(10, 0, {1, 0, 2, 1}, 2, 2, 0x30));       // opaque copy of A
        cells.push_back(tools::DbCell {});                            // no image
        cells.push_back(cell8(0, 0, std::vector<std::uint8_t>(12, 3), 6, 2));  // 6 x 2 blue
        cells.push_back(cell8(0, 0, {1, 0, 2, 1}, 2, 2, 0x10));        // one opacity bit alone: transparent
        std::vector<TAnmGroupRec> groups {{"Pair", {{kA, 0, 0, 0}, {kB, 0, 0, 4}}},
                                          {"Stack", {{kA, 0, 0, 0}, {kB, 0, -4, 0}}}};
        const auto file = tools::writeBal(tools::writeAnmTable(4, groups, sequences()), tools::writeDbBank(1, cells));
        plat::File handle = plat::File::openReadReal(dir.write("anim.bal", file));
        bal = TBal::Create();
        ASSERT_TRUE(bal->Load(handle));
    }

    const std::uint8_t* screen(int x, int y) { return box.BackBuffer->ScanLine(y) + x * 3; }
    bool screenIs(int x, int y, Bgr c) {
        const std::uint8_t* p = screen(x, y);
        return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
    }
    bool showsSave(int x, int y) {
        const std::uint8_t* p = save->ScanLine(y) + x * 3;
        return screenIs(x, y, {p[0], p[1], p[2]});
    }
    // Which drawings are on screen for an animation at (x, y): A (its red
    // top-left pixel), B (blue, 4 to the right) and G (the group's B part,
    // 4 to the right and 4 down).
    std::string shown(int x, int y) {
        std::string s;
        if (screenIs(x, y, kRed)) s += 'A';
        if (screenIs(x + 4, y, kBlue)) s += 'B';
        if (screenIs(x + 4, y + 4, kBlue)) s += 'G';
        return s;
    }

    std::unique_ptr<SOANM> start(std::string_view seq, int x = 1, int y = 1) {
        auto anim = std::make_unique<SOANM>();
        anim->SetBal(bal.get());
        anim->SetName(std::string("anim.") + std::string(seq));
        anim->SequenceIndex = bal->IndexOfSequence(anim->SeqName);
        anim->X = x;
        anim->Y = y;
        return anim;
    }

    tools::ScratchDir dir;
    TDIBBox box;
    TDIBUnit* save = nullptr;
    TBalRef bal;
    plat::Random random {7};
};

struct Tick {
    bool running;
    const char* shown;
};

struct StepCase {
    const char* sequence;
    std::vector<Tick> ticks;
};

TEST_F(AnimTest, StepsFrameByFrameAgainstExpectedCells) {
    const std::vector<StepCase> cases = {
        {"end", {{true, "A"}, {true, "A"}, {true, "A"}, {false, "A"}, {false, "A"}}},
        // Past the last frame: stopped on the next tick whatever wait is left.
        {"noend", {{true, "A"}, {false, "A"}, {false, "A"}}},
        // A hold reports stopped on the tick after the drawing, whatever wait is left.
        {"hold", {{true, "A"}, {false, "A"}, {false, "A"}}},
        {"loop", {{true, "A"}, {true, "B"}, {true, "A"}, {true, "B"}, {true, "A"}}},
        {"self", {{true, "A"}, {false, "A"}}},
        {"beyond", {{true, "A"}, {false, "A"}}},
        // Clear erases, waits its two ticks, then B shows.
        {"clear", {{true, "A"}, {true, ""}, {true, ""}, {true, "B"}, {false, "B"}}},
        {"clearwait", {{true, "A"}, {true, ""}, {true, "B"}, {false, "B"}}},
        {"group", {{true, "AG"}, {true, "AG"}, {true, "B"}, {false, "B"}}},
        // A jump with a wait spends it before its target runs.
        {"waitjump", {{true, "A"}, {true, "B"}, {true, "B"}, {true, "B"}, {true, "A"}}},
        // Only the tick whose jump lands on the hold reports running.
        {"jumphold", {{true, "A"}, {true, "A"}, {false, "A"}, {false, "A"}}},
        // A cycle of zero-wait jumps ends each tick instead of spinning.
        {"cycle", {{true, ""}, {true, ""}, {true, ""}}},
        // An unknown operation stays where it is, one tick at a time.
        {"unknown0", {{true, ""}, {true, ""}, {true, ""}}},
        {"unknown2", {{true, "A"}, {true, "A"}, {true, "A"}, {true, "A"}, {true, "A"}}},
        {"random0", {{true, ""}, {true, "A"}}},
        {"random1", {{true, ""}, {true, "A"}}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.sequence);
        box.CopyImage(box.BackBuffer.get(), save);
        auto anim = start(c.sequence);
        ASSERT_GE(anim->SequenceIndex, 0);
        for (std::size_t t = 0; t < c.ticks.size(); ++t) {
            SCOPED_TRACE("tick " + std::to_string(t + 1));
            EXPECT_EQ(box.StepAnim(*anim, random), c.ticks[t].running);
            EXPECT_EQ(shown(anim->X, anim->Y), c.ticks[t].shown);
        }
        // Whatever it showed last is erased exactly.
        box.RestoreAnim(*anim);
        EXPECT_EQ(shown(anim->X, anim->Y), "");
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) ASSERT_TRUE(showsSave(x, y)) << x << "," << y;
    }
}

TEST_F(AnimTest, UnknownOperationNeverMovesOn) {
    auto anim = start("unknown0");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(box.StepAnim(*anim, random));
    EXPECT_EQ(anim->FrameIndex, 0);
}

TEST_F(AnimTest, RandomWaitDrawsOneToRangeTicksFromTheInjectedGenerator) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        plat::Random twin(seed);
        random.seed(seed);
        const int expectedWait = twin.below(10) + 1;
        box.CopyImage(box.BackBuffer.get(), save);
        auto anim = start("random10");
        int ticks = 0;
        while (shown(anim->X, anim->Y).empty() && ticks < 20) {
            EXPECT_TRUE(box.StepAnim(*anim, random));
            ++ticks;
        }
        // The random frame's tick, then its wait, then the show.
        EXPECT_EQ(ticks, expectedWait + 1) << "seed " << seed;
        EXPECT_GE(ticks - 1, 1);
        EXPECT_LE(ticks - 1, 10);
    }
}

TEST_F(AnimTest, ZeroWaitJumpToTheSameShowFrameDrawsAgainWithoutErasing) {
    const std::uint8_t* under = save->ScanLine(1) + (1 + 8) * 3;
    auto blend = [&](int s, int d) { return box.Mul[128][s] + box.Mul[127][d]; };
    auto anim = start("half");
    ASSERT_TRUE(box.StepAnim(*anim, random));
    const std::uint8_t* p = screen(1 + 8, 1);
    EXPECT_EQ(p[0], blend(200, under[0]));
    ASSERT_TRUE(box.StepAnim(*anim, random));
    // The 32-bit pixel is blended over its own earlier drawing.
    EXPECT_EQ(p[0], blend(200, blend(200, under[0])));
    EXPECT_EQ(p[1], blend(100, blend(100, under[1])));
    EXPECT_EQ(p[2], blend(50, blend(50, under[2])));
    box.RestoreAnim(*anim);
    EXPECT_TRUE(showsSave(1 + 8, 1));
}

TEST_F(AnimTest, RestoreFollowsWhatTheDrawingWrote) {
    // Paint the screen under both cells' index-0 pixel, then erase.
    auto plain = start("end");
    auto opaque = start("opaque");
    box.StepAnim(*plain, random);
    box.StepAnim(*opaque, random);
    EXPECT_TRUE(showsSave(2, 1));                    // A's index-0 pixel stays transparent
    EXPECT_TRUE(screenIs(1 + 10 + 1, 1, kWhite));                    // the opaque cell paints colour 0
    std::uint8_t* hole = box.BackBuffer->ScanLine(1) + 2 * 3;
    hole[0] = 1;
    box.RestoreAnim(*plain);
    box.RestoreAnim(*opaque);
    EXPECT_EQ(hole[0], 1);                   // not drawn by A, not restored
    EXPECT_TRUE(showsSave(1 + 10 + 1, 1));   // drawn by the opaque cell, restored
    EXPECT_TRUE(showsSave(1, 1));
    EXPECT_EQ(plain->LastDrawn, nullptr);
}

TEST_F(AnimTest, IndexZeroIsOpaqueOnlyWithBothFlagBits) {
    box.DrawCell(nullptr, *bal, kHalfFlag, 0, 5);
    box.DrawCell(nullptr, *bal, kOpaque, -10, 7);  // entry X 10: at (0, 7)
    EXPECT_TRUE(screenIs(0, 5, kRed));
    EXPECT_TRUE(showsSave(1, 5));
    EXPECT_TRUE(screenIs(1, 7, kWhite));
    EXPECT_TRUE(screenIs(0, 8, kGreen));
}

TEST_F(AnimTest, RestoreWithoutSaveSurfaceSkipsTheCopy) {
    auto anim = start("end");
    box.StepAnim(*anim, random);
    box.AnimSaveSurface = nullptr;
    box.RestoreAnim(*anim);
    EXPECT_EQ(shown(1, 1), "A");
    EXPECT_EQ(anim->LastDrawn, nullptr);
    box.ResetAnim(*anim);
    EXPECT_EQ(anim->FrameIndex, 0);
    EXPECT_EQ(anim->Delay, 0);
}

TEST_F(AnimTest, CellsClipAtRightAndBottomAndStartInsideOnly) {
    box.BackBuffer->ResetDirty();
    box.DrawCell(nullptr, *bal, kWide, -1, 0);  // starts left of the screen: not drawn
    EXPECT_TRUE(box.BackBuffer->DirtyEmpty());
    EXPECT_TRUE(showsSave(0, 0));
    box.DrawCell(nullptr, *bal, kWide, 0, -1);
    EXPECT_TRUE(showsSave(0, 0));
    box.DrawCell(nullptr, *bal, kWide, kScreenW - 2, kScreenH - 1);  // cut to 2 x 1
    EXPECT_TRUE(screenIs(kScreenW - 2, kScreenH - 1, kBlue));
    EXPECT_TRUE(screenIs(kScreenW - 1, kScreenH - 1, kBlue));
    EXPECT_TRUE(showsSave(0, kScreenH - 1));  // nothing wrapped into the row
    EXPECT_TRUE(showsSave(kScreenW - 2, kScreenH - 2));
    EXPECT_EQ(box.BackBuffer->MinX, kScreenW - 2);
    EXPECT_EQ(box.BackBuffer->MaxX, kScreenW - 1);
    EXPECT_EQ(box.BackBuffer->MinY, kScreenH - 1);
    EXPECT_EQ(box.BackBuffer->MaxY, kScreenH - 1);
    box.DrawCell(nullptr, *bal, kWide, kScreenW, 0);
    box.DrawCell(nullptr, *bal, kNoImage, 0, 0);
    box.DrawCell(nullptr, *bal, 99, 0, 0);
    box.DrawGroup(nullptr, *bal, 5, 0, 0);
    box.DrawGroupByName(nullptr, *bal, "none", 0, 0);
    EXPECT_TRUE(showsSave(0, 0));
}

TEST_F(AnimTest, OnlyDrawnThirtyTwoBitCellsOnTheBackBufferRecordTheirArea) {
    box.DrawCell(nullptr, *bal, kHalf, 3, 4);
    EXPECT_EQ(box.LastCellRect, (TRect {11, 4, 11, 4}));
    box.DrawCell(nullptr, *bal, kA, 0, 0);
    box.RestoreCell(nullptr, save, *bal, kHalf, 0, 0);
    EXPECT_EQ(box.LastCellRect, (TRect {11, 4, 11, 4}));
    // Another target: drawn there, nothing marked on the back buffer.
    TDIBUnit* other = box.CreateSurface(kScreenW, kScreenH, "Other");
    box.BackBuffer->ResetDirty();
    box.DrawCell(other, *bal, kB, 0, 0);
    EXPECT_EQ(other->ScanLine(0)[4 * 3], kBlue[0]);
    EXPECT_TRUE(box.BackBuffer->DirtyEmpty());
    EXPECT_EQ(box.LastCellRect, (TRect {11, 4, 11, 4}));
}

TEST_F(AnimTest, GroupsDrawLastPartFirstAndRestoreByName) {
    // "Stack" puts B under A: part 0 (A) lies on top, and B shows through A's hole.
    box.DrawGroupByName(nullptr, *bal, "STACK", 2, 2);  // names ignore case
    EXPECT_TRUE(screenIs(2, 2, kRed));
    EXPECT_TRUE(screenIs(3, 2, kBlue));
    EXPECT_TRUE(screenIs(2, 3, kGreen));
    box.RestoreGroupByName(nullptr, save, *bal, "stack", 2, 2);
    for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) ASSERT_TRUE(showsSave(x, y)) << x << "," << y;
}

TEST_F(AnimTest, HitTestsFollowCellRectangles) {
    struct HitCase {
        int x, y;
        bool hit;
    };
    // Cell A (2 x 2 at entry 0, 0) drawn at (3, 4): its transparent pixel hits too.
    for (const HitCase& c : std::vector<HitCase> {
             {3, 4, true}, {4, 4, true}, {4, 5, true}, {5, 4, false}, {3, 6, false}, {2, 4, false}, {3, 3, false}}) {
        EXPECT_EQ(TDIBBox::HitTestCell(*bal, kA, 3, 4, c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    EXPECT_TRUE(TDIBBox::HitTestCell(*bal, kB, 0, 0, 4, 0));  // the entry's offset moves the rectangle
    EXPECT_FALSE(TDIBBox::HitTestCell(*bal, kB, 0, 0, 0, 0));
    EXPECT_FALSE(TDIBBox::HitTestCell(*bal, kNoImage, 0, 0, 0, 0));
    EXPECT_FALSE(TDIBBox::HitTestCell(*bal, 99, 0, 0, 0, 0));

    // The group: A at its origin, B 4 right and 4 down.
    EXPECT_TRUE(TDIBBox::HitTestGroup(*bal, kPairGroup, 1, 1, 1, 1));
    EXPECT_TRUE(TDIBBox::HitTestGroup(*bal, kPairGroup, 1, 1, 6, 6));
    EXPECT_FALSE(TDIBBox::HitTestGroup(*bal, kPairGroup, 1, 1, 3, 3));
    EXPECT_FALSE(TDIBBox::HitTestGroup(*bal, 7, 1, 1, 1, 1));
    EXPECT_EQ(TDIBBox::PartAt(*bal, kPairGroup, 0, 0), 0);
    EXPECT_EQ(TDIBBox::PartAt(*bal, kPairGroup, 5, 5), 1);
    EXPECT_EQ(TDIBBox::PartAt(*bal, kPairGroup, 3, 3), -1);
    EXPECT_EQ(TDIBBox::PartAt(*bal, 7, 0, 0), -1);

    // A running animation hits where its current drawing is, and not once it ended.
    auto anim = start("group", 2, 2);
    EXPECT_FALSE(TDIBBox::HitTestAnim(*anim, 2, 2));  // nothing drawn yet
    box.StepAnim(*anim, random);
    EXPECT_TRUE(TDIBBox::HitTestAnim(*anim, 2, 2));
    EXPECT_TRUE(TDIBBox::HitTestAnim(*anim, 7, 7));
    box.StepAnim(*anim, random);
    box.StepAnim(*anim, random);  // now B alone
    EXPECT_FALSE(TDIBBox::HitTestAnim(*anim, 2, 2));
    EXPECT_TRUE(TDIBBox::HitTestAnim(*anim, 6, 2));
    EXPECT_FALSE(box.StepAnim(*anim, random));  // end
    EXPECT_FALSE(TDIBBox::HitTestAnim(*anim, 6, 2));
}

TEST(SOANM, NamesSplitAtTheLastDot) {
    struct NameCase {
        std::string full, bal, seq;
    };
    const std::string click = "\x83\x4e\x83\x8a\x83\x62\x83\x4e";  // クリック
    for (const NameCase& c : std::vector<NameCase> {{"CURSOR." + click, "CURSOR", click},
                                                    {"Bare", "", "Bare"},
                                                    {"a.b.c", "a.b", "c"},
                                                    {"trail.", "trail", ""}}) {
        SOANM anim;
        anim.SetName(c.full);
        EXPECT_EQ(anim.FullName, c.full);
        EXPECT_EQ(anim.BalName, c.bal);
        EXPECT_EQ(anim.SeqName, c.seq);
    }
    SOANM fresh;
    EXPECT_EQ(fresh.FullName, "0");
    EXPECT_EQ(fresh.SeqName, "0");
    EXPECT_EQ(fresh.BalName, "");
    EXPECT_EQ(fresh.UseCount, 1);
    EXPECT_EQ(fresh.FrameIndex, 0);
    EXPECT_FALSE(fresh.Bal);
}

TEST(SOANM, HoldsOneReferenceOnItsFile) {
    TBalRef bal = TBal::Create();
    TBal* raw = bal.get();
    {
        SOANM a;
        a.SetBal(raw);
        SOANM b;
        b.SetBal(raw);
        EXPECT_EQ(raw->RefCount, 3);
    }
    EXPECT_EQ(raw->RefCount, 1);
    // An animation whose file has no such sequence never runs.
    TDIBBox box;
    box.CreateScreen(4, 4);
    plat::Random random;
    SOANM anim;
    anim.SetBal(raw);
    anim.SequenceIndex = 5;
    EXPECT_FALSE(box.StepAnim(anim, random));
    SOANM none;
    EXPECT_FALSE(box.StepAnim(none, random));
}

}  // namespace
