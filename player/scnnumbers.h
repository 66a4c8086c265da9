// The numbers that scripts hand the player and that the player and the
// shell dispatch on, one enumeration per family. A record carries the plain
// number; a number without a name here has no routine of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// Script record kinds, the byte after the length. A label, 0x00 and every
// byte without a name here do nothing when run.
enum class TRecordKind : std::uint8_t {
    Event = 0x01,          // tells the host an id
    MessageHeader = 0x07,  // the message id, its read mark and the current window
    Text = 0x09,           // one line of text to type
    PageEnd = 0x0A,
    Jump = '!',            // a jump, or with a second '!' a call
    Voice = '#',
    Button = '$',          // adds or removes a choice button
    Speaker = '%',
    Chapter = '&',
    ScreenEffect = '*',
    System = '.',          // a TSystemOp and its arguments
    Label = ':',
    Host = '>',            // a command for the host
    Select = '?',          // adds a text choice
    Return = '@',
    RegisterButton = 'B',
    WaitFrames = 'C',
    Flag = 'F',
    Picture = 'G',
    Window = 'L',          // opens, selects or closes a message window
    Music = 'M',
    Overlay = 'P',
    Register = 'R',
    Sound = 'W',
    Transition = '~',
    End = 0xFF,            // returns, as '@'
};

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

// '.' system sub-operations. The byte is read as signed; every number
// without a name here (7, 8, 15, 37 to 39, 45 and above, below 0) does nothing.
enum class TSystemOp : int {
    EndScenario = 0,
    If = 1,                  // the block runs when the condition holds
    IfNot = 2,               // the block runs when it does not
    Else = 3,                // reached in the running flow: skips to ENDIF
    EndIf = 4,               // does nothing; the scans stop on it
    MenuWait = 5,            // draws the script menus and waits for a click
    Return = 6,              // returns from a call; with none, the scenario ends
    WindowHide = 9,          // tells the host the window is hidden
    WindowShow = 10,         // tells the host the window is shown again
    ScriptMode = 11,         // tells the host; 12 alike
    ScriptModeToo = 12,
    TransitionsOff = 13,     // transitions show their result at once
    TransitionsOn = 14,
    TimerStart = 16,         // the base of the next timer wait
    TimerWait = 17,          // waits until the base plus the milliseconds given
    LoadImageSet = 18,
    UnloadImageSet = 19,
    OpenMenuA = 20,
    CloseMenuA = 21,
    OpenMenuB = 22,
    CloseMenuB = 23,
    CloseSubOnFade = 24,     // the next transition's end closes the sub window
    FadeRedraw = 25,
    GalleryMode = 26,
    CheckMenuItem = 27,      // menu A's item of the name gets its check mark
    UncheckMenuItems = 28,   // by name, "ALL" or a '*' prefix
    HostValue = 29,          // sets the value and tells the host
    ReplayMode = 30,
    IfSeen = 31,             // the block runs when the scene is seen
    IfNotSeen = 32,
    DisableMenuItem = 33,
    Movie = 34,              // the host plays the movie; the player waits
    Tx0Animation = 35,
    ReplayReturn = 36,       // returns from a call in replay mode only
    CornerWait = 40,
    DrawMenuPart = 41,       // draws a part of menu A onto its background
    Scroll = 42,             // scrolls the background to a target
    AnimationWait = 43,
    EraseWindows = 44,       // erases the message windows, unreported
};

// Bits of a message window's PageFlags; the other bits stay 0.
enum class TPageFlag : std::uint32_t {
    FrameDrawn = 1u,  // the frame is drawn for this page: a page begin only redraws it
    PageEnded = 2u,
};

// Registers the player itself gives a meaning; scripts may read them.
enum class TRegister : int {
    MusicTrack = 1023,  // the track playing at save time, written by a save and played by a load
};

// The window buttons shown with the main message window, by item index.
enum class TWinButton : int {
    History = 0,
    Skip = 1,  // a toggle
    Auto = 2,  // a toggle
    Voice = 3,
    QuickLoad = 4,
    QuickSave = 5,
    SysMenu = 6,
};

// Indexes into the engine's 16-colour text palette that the player and the
// shell draw text in.
enum class TTextColour : std::int16_t {
    Text = 15,         // typed and stored text, the default
    Link = 5,          // link words
    NamePlate = 6,     // the speaker's name on a window's plate
    HistoryLine = 7,   // a line of the history
    Speaker = 9,       // speaker lines of novel mode and of the history
};

// The number a record carries.
constexpr std::uint8_t kindByte(TRecordKind k) { return static_cast<std::uint8_t>(k); }
constexpr int effectNumber(TTransition t) { return static_cast<int>(t); }
constexpr int effectNumber(TScreenEffect e) { return static_cast<int>(e); }
constexpr int opNumber(TSystemOp op) { return static_cast<int>(op); }

// The palette index.
constexpr std::int16_t colourIndex(TTextColour c) { return static_cast<std::int16_t>(c); }

// The button's item index.
constexpr int buttonIndex(TWinButton b) { return static_cast<int>(b); }

// The index into Registers.
constexpr std::size_t registerIndex(TRegister r) { return static_cast<std::size_t>(r); }

// The bit as PageFlags holds it.
constexpr std::uint32_t pageBit(TPageFlag f) { return static_cast<std::uint32_t>(f); }
