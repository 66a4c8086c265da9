// Running animations: SOANM plays one sequence of a loaded TBal at a screen
// position, one step per game frame, drawing its cells straight into the
// engine's back buffer and erasing them from the animation save surface.
// The same cell routines draw, erase and hit-test groups of a TBal without a
// running animation (object overlays and buttons).
#pragma once

#include <string>
#include <string_view>

#include "graphics/bal.h"

class TDIBBox;
class TDIBUnit;

namespace plat {
class Random;
}

// Frame operations of a sequence.
enum class TAnmOp : std::uint16_t {
    End = 0,         // stop; the last drawing stays
    ShowCell = 1,    // Arg = cell index
    ShowGroup = 2,   // Arg = group index
    Jump = 3,        // Arg = frame index
    Hold = 4,        // stay on the last drawing until restarted
    ClearWait = 5,   // erase, then wait
    RandomWait = 6,  // Arg = range of the random wait
    Clear = 7,       // erase, then wait
};

// One running animation. The owner sets X, Y and SequenceIndex and starts it
// with FrameIndex = Delay = 0 (or ResetAnim).
struct SOANM {
    SOANM();
    SOANM(const SOANM&) = delete;
    SOANM& operator=(const SOANM&) = delete;

    // Takes a reference of its own on bal.
    void SetBal(TBal* bal);
    // FullName = name; SeqName after its last dot (all of it without one),
    // BalName before it (empty without one).
    void SetName(std::string_view name);
    void IncCounter() { ++UseCount; }

    TBalRef Bal;
    std::string FullName;
    std::string SeqName;
    std::string BalName;
    int X = 0;
    int Y = 0;
    int SequenceIndex = 0;
    int FrameIndex = 0;  // next frame to execute; -1 once stopped
    int Delay = 0;       // ticks left before the next frame runs
    int UseCount = 1;
    // The show frame whose drawing is on screen, or none.
    const TAnmFrameRec* LastDrawn = nullptr;
};

// One tick: true while the animation runs, false once it has stopped, ended
// or holds. Random waits draw from random.
bool StepAnim(TDIBBox& box, SOANM& anim, plat::Random& random);
// Erases the current drawing from the box's animation save surface.
void RestoreAnim(TDIBBox& box, SOANM& anim);
// RestoreAnim, then the next step starts the sequence again.
void ResetAnim(TDIBBox& box, SOANM& anim);

// Cell and group drawing; dst null means the back buffer.
void DrawCell(TDIBBox& box, TDIBUnit* dst, const TBal& bal, int cell, int x, int y);
void DrawGroup(TDIBBox& box, TDIBUnit* dst, const TBal& bal, int group, int x, int y);
void DrawGroupByName(TDIBBox& box, TDIBUnit* dst, const TBal& bal, std::string_view name, int x, int y);
// Copies back from src the pixels that drawing the cell at (x, y) writes.
void RestoreCell(TDIBBox& box, TDIBUnit* dst, TDIBUnit* src, const TBal& bal, int cell, int x, int y);
void RestoreGroupByName(TDIBBox& box, TDIBUnit* dst, TDIBUnit* src, const TBal& bal, std::string_view name,
                        int x, int y);

// Hit tests follow the cells' rectangles, transparent pixels included.
bool HitTestCell(const TBal& bal, int cell, int px, int py, int x, int y);
bool HitTestAnim(const SOANM& anim, int x, int y);
bool HitTestGroup(const TBal& bal, int group, int gx, int gy, int x, int y);
// The lowest-indexed part of the group placed at the origin that holds the
// point; -1 when none.
int PartAt(const TBal& bal, int group, int x, int y);
