// Construction, binding to the screen engine, the resets and the repaint path.
#include "player/scnplay.h"

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tanmr.h"
#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "player/scnnumbers.h"

namespace {
constexpr int kInitialScriptCapacity = 0x20000;
}  // namespace

// Defined here and not in the header because the button owns TDIBUnit, SOANM and TMBF objects
// through unique_ptr, and the header only declares those types.
tagSBUTTON::tagSBUTTON() = default;
tagSBUTTON::~tagSBUTTON() = default;

TScnPlay::TScnPlay() {
    // The extra byte keeps a 0 behind a script that fills the whole capacity of 131072 bytes.
    ScriptBuffer.assign(kInitialScriptCapacity + 1, 0);
    ScriptCapacity = kInitialScriptCapacity;
    ResetVariables();
    ClearHistory();
}

// The surfaces belong to the screen box, which outlives the player, so they are handed back to it
// one by one. Without a box there are none to free.
TScnPlay::~TScnPlay() {
    if (Box != nullptr) {
        for (TDIBUnit* surface : {BgSurface, MsgSurface, WinUnitSurface, WorkSurface, FadeSurface}) {
            Box->FreeSurface(surface);
        }
        ClearPlanes();
        Box->FreeSurface(Planes[8]);
        Planes[8] = nullptr;
        // The box must not keep a pointer to the freed background. Only the address is compared,
        // and a surface set by someone else stays.
        if (Box->AnimSaveSurface == BgSurface) Box->AnimSaveSurface = nullptr;
    }
    UnhighlightLink();
    DeleteChoices();
    ClearAnimations();
    ClearLinkWords();
    Tx0Stop();
}

void TScnPlay::SetServices(TScnSound* sound, plat::Clock* clock, plat::Random* random) {
    Sound = sound;
    Clock = clock;
    Random = random;
}

void TScnPlay::AttachScreen(TDIBBox* box) {
    // The player binds to one box for life; a second call or a null box changes nothing.
    if (Box != nullptr || box == nullptr) return;
    Box = box;
    ScreenWidth = box->ScreenWidth;
    ScreenHeight = box->ScreenHeight;
    ThumbWidth = 160;
    ThumbHeight = 120;
    // Rounds the width up to a multiple of 4, which leaves 160 as it is: 160 * 120 * 3 = 57600,
    // the thumbnail size of a save image.
    ThumbBytes = ((160 + 3) & ~3) * 120 * 3;
    CreateSurfaces();
}

void TScnPlay::CreateSurfaces() {
    if (Box == nullptr) return;
    BgSurface = Box->CreateDIBSurface(ScreenWidth, ScreenHeight, "Bg");
    MsgSurface = Box->CreateSurface(ScreenWidth, ScreenHeight, "Msg");
    WorkSurface = Box->CreateSurface(ScreenWidth, ScreenHeight, "Work");
    FadeSurface = Box->CreateSurface(ScreenWidth, ScreenHeight, "Fade");
    WinUnitSurface = nullptr;
    ClearPlanes();
    Box->AnimSaveSurface = BgSurface;
    CurrentLayout = Box->CurrentLayout;
}

void TScnPlay::SetPaused(bool paused) {
    if (Paused == paused) return;
    Paused = paused;
    if (!paused) {
        // A click latched before or during the pause is dropped, and the hover is tested again
        // because the mouse may have moved.
        ClickPending = false;
        HoverTest(MouseX, MouseY);
    }
}

void TScnPlay::NotifyRedraw() {
    if (ScreenChanged) {
        fire(OnScreenChange, this);
        ScreenChanged = false;
    }
    fire(OnBeforeRedraw, this);
    fire(OnRedraw, this);
    NeedRedraw = false;
}

void TScnPlay::ResetForNewGame() {
    Paused = true;
    WindowHidden = false;
    CurrentMessageRead = false;
    SkipOn = false;
    AutoMode = false;
    WindowShownMark = false;
    HistoryOpen = false;
    GalleryMode = false;
    ReplayMode = false;
    ClickPending = false;

    ClearHistory();
    MusicTrack = 0;
    UnloadImageSets();

    TextColour = colourIndex(TTextColour::Text);
    SwallowClick = false;
    HighSkip = false;
    ChoiceCaptions.clear();
    DropVoiceReference();
    HostValue = 0;

    fire(OnWindowHide, false);
    PlayState = TScnPlayState {};
    CurrentWindow = nullptr;
    OnChoiceFocus = nullptr;
    OnChoiceClick = nullptr;

    ClearLinkWords();
    CurrentLayout = nullptr;
    ChapterTitle.clear();

    ResetScreenState();
    ClearCallStack();
    LoadUiResources();
    OpenWindow(nullptr);
}

void TScnPlay::ResetScreenState() {
    if (Box != nullptr && BgSurface != nullptr) {
        Box->Fill(BgSurface, 0, 0, 0);
        Box->Blt(nullptr, BgSurface, 0, 0);
    }
    WindowVisible = false;
    fire(OnWindowVisible, false);
    PlayState.PlaneCount = 0;
    PlayState.OverlayCount = 0;
    PlayState.Reserved = 0;
    PlayState.ChoiceCount = 0;
    for (TScnWindowRec& window : windowsInUse()) window.PageFlags &= ~pageBit(TPageFlag::FrameDrawn);
    ClearPlanes();
    // The faces and name plates of the game before do not come back.
    ClearSpeakerPictures();
    NeedRedraw = true;
}
