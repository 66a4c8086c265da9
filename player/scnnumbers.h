// The numbers that scripts hand the player and that it dispatches on, one
// enumeration per family. A record carries the plain number; a number
// without a name here has no routine of its own.
#pragma once

// '~' transitions. Every other number (1 to 4, 6, ..., below 0, above 63)
// runs the default cross-fade.
enum class TTransition : int {
    AtOnce = 0,                     // the new picture in the same frame
    ZoomFromCentre = 5,             // the new picture's centre, magnified, widens to the whole
    RowsFromBothEdges = 7,          // pairs of single rows from the top and the bottom
    RowBands = 11,                  // bands of shrinking height down the screen
    ColumnStrips = 13,              // strips of shrinking width across the screen
    ColumnsFromBothSides = 16,      // single columns from the left and the right
    WipeDown = 17,                  // a 20-row band from the top down
    WipeUp = 18,                    // a 20-row band from the bottom up
    WipeRight = 19,                 // a 20-column band from the left
    WipeLeft = 20,                  // a 20-column band from the right
    ZoomFromCentreBlend = 22,       // as 5, and the new picture blends in over the old
    TopShrinksToScreenCentre = 23,  // the top plane shrinks, scaled about the screen's centre
    TopShrinksToOwnCentre = 24,     // the top plane shrinks, scaled about its own centre
    CrossFadeBy16 = 25,             // cross-fades with the level step 16, 32 and 64
    CrossFadeBy32 = 26,
    CrossFadeBy64 = 27,
    SlideOldDown = 29,              // the old picture slides down under the new one's blend
    Wave = 38,                      // the old picture waves while the new one blends in
    MosaicSharpens = 40,            // the new picture comes in coarse and sharpens
    MosaicBreaksUp = 41,            // the old picture breaks up, then the new one fades in
    MosaicCrosses = 42,             // both in blocks, the old coarsening, the new sharpening
    Noise = 43,                     // the old picture's rows jitter while the new one blends in
    RuleWipeBelow = 60,             // the new picture where the rule is below a rising threshold
    RuleWipeAbove = 61,             // the new picture where the rule is above a falling threshold
    RuleFadeOld = 62,               // the old picture's weight follows the rule
    RuleFadeNew = 63,               // the new picture's weight follows the rule
};

// '*' screen effects, 0 to 6; any other number ends at once.
enum class TScreenEffect : int {
    Shake = 0,
    Negative = 1,
    Redraw = 2,
    FlashWhite = 3,
    FlashRed = 4,
    FlashBlue = 5,
    MosaicPulse = 6,
};

// The number a record carries.
constexpr int effectNumber(TTransition t) { return static_cast<int>(t); }
constexpr int effectNumber(TScreenEffect e) { return static_cast<int>(e); }
