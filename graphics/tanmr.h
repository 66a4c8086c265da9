// Running animations: SOANM plays one sequence of a loaded TBal at a screen
// position, one step per game frame, drawing its cells straight into the
// engine's back buffer and erasing them from the animation save surface.
// Stepping, drawing, erasing and hit tests are TDIBBox methods (tanmr.cpp);
// the same cell routines serve groups of a TBal drawn without a running
// animation (object overlays and buttons).
#pragma once

#include <string>
#include <string_view>

#include "graphics/bal.h"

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
