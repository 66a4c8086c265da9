// TScnPlay: the scenario player. One object runs the compiled scripts frame by
// frame on the screen engine: the interpreter and its state machine, message
// windows and typed text, history, sound and voices, choices and script menus,
// overlays, picture planes, transitions and TX0 animations, and the save image.
// It reports to its host through event slots, each called only when set and
// always through a copy (a handler may re-enter or reset the player).
//
// The methods are defined by area:
//   scnplay.cpp      construction, binding, resets, repaint
//   interpreter.cpp  record loop, jumps, calls, returns, conditional scans
//   sysops.cpp       '.' system sub-operations
//   tick.cpp         frame tick, input latches, keys, skip and auto
//   windows.cpp      message windows, name plates, faces, wait icons
//   typing.cpp       typed text, markup, link words, waits, redraw
//   history.cpp      history ring and its view
//   soundcmd.cpp     music, effects, voices, interface sounds
//   seen.cpp         seen records and read marks
//   overlays.cpp     'P' overlays and running animations
//   choices.cpp      choice buttons, link-word highlight, script menus
//   pictures.cpp     picture planes, scroll, column wipe, image sets
//   transitions.cpp  '~' transitions, '*' screen effects, fade redraw
//   tx0.cpp          TX0 frame animations
//   saveimage.cpp    building, writing and restoring a save image
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/geometry.h"
#include "graphics/rowgather.h"
#include "platform/window.h"
#include "player/markup.h"
#include "player/scnnumbers.h"
#include "player/scnrecords.h"
#include "player/tx0header.h"

class TArcLoad;
class TBal;
class TBalRef;
class TDIBBox;
class TDIBUnit;
class TMBF;
class TMenuMan;
class TScnSound;
struct SOANM;
struct TScnSaveImage;
struct tagTXTLAYOUT;
namespace plat {
class Clock;
class Random;
}  // namespace plat

// Interpreter states (TScnPlay::State). The numbers are the ones a save
// image stores.
enum TScnState : int {
    psClickWait = 0,
    psRun = 1,
    psTyping = 2,
    psTransition = 3,
    psScroll = 4,
    psTimedWait = 6,
    psAnimWait = 7,
    psMenuWait = 10,
    psLineWait = 11,
    psPageWait = 12,
    psTimerWait = 13,
    psWipe = 14,
    psMovieWait = 15,
    psTx0 = 16,
    psScreenEffect = 17,
    psCornerWait = 18,
    psEnded = 99,
};

// Mouse buttons and modifier keys as the host hands them in.
using TMouseButton = plat::MouseButton;
struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
};

// One choice button.
struct tagSBUTTON {
    tagSBUTTON();
    ~tagSBUTTON();
    tagSBUTTON(const tagSBUTTON&) = delete;
    tagSBUTTON& operator=(const tagSBUTTON&) = delete;

    std::string Name;
    std::string Caption;
    std::string Target;
    int X = 0;
    int Y = 0;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Kind = 0;  // 0 text, 1 object, 2 animation, 3 register, 4 bitmap
    int Register = 0;
    int Group = -1;  // register buttons: the part group whose parts are hit-tested
    tagTXTLAYOUT* Layout = nullptr;  // not owned
    std::unique_ptr<TDIBUnit> NormalImage;
    std::unique_ptr<TDIBUnit> FocusImage;
    TBal* Bal = nullptr;  // not owned
    std::unique_ptr<SOANM> Anim;
    std::unique_ptr<TMBF> Pack;
};

// One clickable word of the current page.
struct LINKWORDS {
    std::string Word;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class TScnPlay {
public:
    // Event slots. Sender-style slots receive the player, except OnEnd,
    // OnReplayReturn and OnScriptMode, which always receive null.
    using SenderEvent = std::function<void(TScnPlay*)>;
    using IntEvent = std::function<void(int)>;
    using BoolEvent = std::function<void(bool)>;
    using TextEvent = std::function<void(const char*)>;
    using TextQuery = std::function<int(const char*)>;
    using FlagQuery = std::function<std::uint8_t*(int)>;
    using ButtonQuery = std::function<int(tagSBUTTON*)>;
    using SkipReadQuery = std::function<bool(int)>;

    TScnPlay();
    ~TScnPlay();
    TScnPlay(const TScnPlay&) = delete;
    TScnPlay& operator=(const TScnPlay&) = delete;

    // Calls a slot through a copy when it is set; a default result otherwise.
    template <class R, class... P, class... A>
    static R fire(const std::function<R(P...)>& slot, R unset, A&&... args) {
        if (!slot) return unset;
        auto copy = slot;
        return copy(std::forward<A>(args)...);
    }
    template <class... P, class... A>
    static void fire(const std::function<void(P...)>& slot, A&&... args) {
        if (!slot) return;
        auto copy = slot;
        copy(std::forward<A>(args)...);
    }

    // ===== Player object, binding, resets (scnplay.cpp) =====================
    // The services the player runs on; set by the host before the first tick.
    void SetServices(TScnSound* sound, plat::Clock* clock, plat::Random* random);
    void AttachScreen(TDIBBox* box);
    void CreateSurfaces();
    void SetPaused(bool paused);
    void NotifyRedraw();
    void ResetForNewGame();
    void ResetScreenState();

    // ===== Interpreter (interpreter.cpp) ====================================
    bool RunCommands();
    void LoadScenario(const char* entry);
    void StartScenario(const char* entry);
    void JumpTo(const char* target);
    void CmdJump(const std::uint8_t* rec);
    void ReturnFromCall();
    void SkipToElseOrEndif();
    void SkipToEndif();
    char PeekNextKind() const;
    int FindNextWindowId() const;
    void CmdFlag(const std::uint8_t* rec);
    void CmdRegister(const std::uint8_t* rec);
    void CmdWaitFrames(const std::uint8_t* rec);
    int CmdHost(const std::uint8_t* rec);
    void ResetVariables();
    void ClearCallStack();
    void EndScenario();
    void LoadFlagTables();
    void ResetTransient();
    // Flags and registers by index; outside 0..1023 a write is ignored and a read gives 0.
    std::uint8_t FlagAt(int index) const;
    std::int16_t RegisterAt(int index) const;
    void SetFlag(int index, std::uint8_t value);
    void SetRegister(int index, std::int16_t value);

    // ===== System sub-operations (sysops.cpp) ===============================
    bool CmdSystem(const std::uint8_t* rec);

    // ===== Frame tick, input, skip, auto (tick.cpp) =========================
    bool Tick(bool stepFrame);
    void ProcessClick();
    void ProcessMouseMove();
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void KeyDown(int key, TShiftState shift);
    void KeyUp(int key, TShiftState shift);
    void SetSkip(bool on);
    void CtrlSkipOn();
    void CtrlSkipOff();
    void SetSkipRead(bool on);
    void SetAutoMode(bool on);
    // The advance rule: what a click, Enter, Space, the wheel, Ctrl in the waits,
    // a selection or an awaited animation's end does to the text.
    void Advance();

    // ===== Message windows (windows.cpp) ====================================
    void CmdWindow(const char* name);
    void OpenWindow(tagTXTLAYOUT* layout);
    void CloseWindowLayer(tagTXTLAYOUT* layout);
    void CloseSubWindow();
    TScnWindowRec* NewWindowRecord(tagTXTLAYOUT* layout);
    void BeginPage(TScnWindowRec* window);
    void ShowTextWindow();
    void ShowTextWindowQuick();
    void CmdSpeaker(const std::uint8_t* rec);
    void DrawNamePlate();
    void LoadFace(tagTXTLAYOUT* layout, const char* name);
    void ShowEventName(const char* name);
    void LoadUiResources();
    void ToggleWindowHidden();
    void CaptureScreen();
    void NotifyWindowShown();
    std::string GetCurrentWindowName() const;
    void SetTextSpeed(int speed);
    void SetAutoTextSpeed(int speed);
    void SetAutoWait(int wait);
    void SetLineWait(int wait);
    // Redraws every window of the table after a load has restored it.
    void RebuildWindowsAfterLoad();
    // Takes every layout's face, name image and plate text away (a new game, a load).
    void ClearSpeakerPictures();

    // ===== Typed text, markup, waits (typing.cpp) ===========================
    void TypeText();
    void FinishTextLine();
    void ResumeAfterWait();
    void LineWaitStep();
    void PageWaitStep();
    void CornerWaitStep();
    void GetTextCursorPos(tagTXTLAYOUT* layout, int& x, int& y);
    void DrawTextNow(tagTXTLAYOUT* layout, const char* text);
    void DrawStoredLine(tagTXTLAYOUT* layout);
    void RestoreTextLine(TScnWindowRec* window, const std::uint8_t* rec);
    void RedrawWindows();
    void ClearLinkWords();
    // Appends a whole record to the window's TextStore and counts it; false
    // (nothing stored) when the store has no room left for it.
    bool StoreRecord(TScnWindowRec* window, const std::uint8_t* rec);
    // Restores the area under a wait icon and stops it; nothing for none.
    void StopWaitIcon(SOANM* icon);

    // ===== History (history.cpp) ============================================
    void AddHistoryLine(const char* text);
    void AddHistoryName(const char* name);
    void ClearHistory();
    const char* GetHistoryLine(int i) const;
    void LoadHistoryScrollBar(const char* name);
    void ToggleHistory();
    void OpenHistory();
    void CloseHistory();
    void DrawHistoryPage();
    bool HistoryHover(int x, int y);
    void ScrollBarClick(int index);
    void MouseWheelDown();
    void MouseWheelUp();
    // A click on the open view: the hovered voice button's voice becomes the
    // current one and is replayed; false when no button is hovered.
    bool ReplayHoveredHistoryVoice();

    // ===== Sound and voices (soundcmd.cpp) ==================================
    void CmdMusic(const std::uint8_t* rec);
    void CmdSound(const std::uint8_t* rec);
    void CmdVoice(const std::uint8_t* rec);
    void MusicStop();
    void MusicFadeOut();
    void MusicFadeIn(int track, int step);
    void MusicPlay(int track);
    void SoundStopAll();
    void SoundPlay(const char* name, int volume, int loops);
    void SetVoiceArchive(const char* path);
    void VoiceStop();
    bool IsVoicePlaying();
    bool IsVoiceMuted(int id) const;
    void ReplayVoice();
    // Plays an interface sound ("click", "focus") at volume 50.
    void PlayInterfaceSound(const char* name);
    // The current line's voice reference is dropped (its offset becomes 0).
    void DropVoiceReference();

    // ===== Seen records (seen.cpp) ==========================================
    void MarkCgSeen(const char* name, int index);
    void MarkSceneSeen(const char* name, int index);
    bool IsCgSeen(const char* name);
    int FindSceneIndex(const char* name);
    bool IsSceneSeen(const char* name);
    void FilterGalleryMenu();
    void FilterReplayMenu();

    // ===== Overlays (overlays.cpp) ==========================================
    void CmdOverlay(const std::uint8_t* rec);
    void OverlayObject(const std::uint8_t* rec);
    void OverlayAnimation(const std::uint8_t* rec);
    void OverlayPart(const std::uint8_t* rec);
    void StepAnimations();
    void WaitAnimation();
    void ClearAnimations();
    void RedrawWindowBack();

    // ===== Choices, link words, script menus (choices.cpp) ==================
    void CmdButton(const std::uint8_t* rec);
    void CmdSelect(const std::uint8_t* rec);
    void CmdRegisterButton(const std::uint8_t* rec);
    void HoverTest(int x, int y);
    void FocusNextChoice();
    void FocusPrevChoice();
    void SelectFocusedChoice();
    void FocusChoice(tagSBUTTON* button);
    void UnfocusChoice();
    void DrawChoiceNormal(tagSBUTTON* button);
    void ClearChoices();
    void DeleteChoices();
    void RemoveChoice(const char* caption);
    void HighlightLink();
    void UnhighlightLink();
    void ClickArea();
    std::unique_ptr<TMenuMan> LoadMenu(const char* name);
    void MenuAClick(int index);
    void MenuBClick(int index);
    void MenuFocus(int index);
    void MenuUnFocus(int index);
    void MenuClose(TMenuMan& menu);
    void MenuSound(int kind);

    // ===== Pictures and planes (pictures.cpp) ===============================
    void CmdPicture(const std::uint8_t* rec);
    TDIBUnit* LoadPicture(const char* name, int x, int y, int plane);
    void RemovePlane(int plane);
    void ClearPlanes();
    void ShowPicture(const char* name);
    void ScrollPictureStep();
    void WipeInTick();
    void WipeInStep();
    void RestoreSavedState();
    void UnloadImageSets();

    // ===== Transitions and screen effects (transitions.cpp) =================
    void CmdTransition(const std::uint8_t* rec);
    void StartTransition();
    void TransitionStep();
    void FinishTransition();
    void CmdScreenEffect(const std::uint8_t* rec);
    void ScreenEffectStep();
    void FadeRedraw();
    void SetEffectLevel(int level);
    void BuildWaveTable();
    void BuildNoiseTable();
    void ClearWindowDirty();

    // ===== TX0 frame animations (tx0.cpp) ===================================
    void Tx0Play(const char* name, char mode);
    void Tx0Step();
    void Tx0Stop();
    void Tx0Blit(TDIBUnit* surface);
    // Decodes one TX04 stream into output: -1 without the signature, 0 for
    // another version, else the bytes the stream declares (bounded by output).
    static int Tx0Decode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> output);

    // ===== Save image (saveimage.cpp) =======================================
    void SaveToFile(const char* path, const char* preview);
    void BuildSaveImage(const char* preview);
    // A save file read whole and checked, ready to replace the running game.
    struct TSavedGame {
        TSavedGame();
        ~TSavedGame();  // where TScnSaveImage is complete
        std::vector<std::uint8_t> Bytes;
        std::unique_ptr<TScnSaveImage> Image;
    };
    // Reads and checks a save file with the running game untouched: null when
    // it cannot be loaded (missing, damaged, or naming a script the scenario
    // archive lacks).
    std::unique_ptr<TSavedGame> ReadSaveFile(const char* path);
    // Replaces the running game with one ReadSaveFile took, so that nothing
    // read later can refuse it; false only when its script cannot be read.
    bool LoadSaved(TSavedGame&& saved);
    // Both: a file that cannot be loaded is refused before anything is
    // touched, false, and the game goes on as it was.
    bool LoadFromFile(const char* path);
    // Planes 0..7 shown in the restored records, loaded again and drawn into Bg.
    void RestorePlanes();
    // The overlays and the choice buttons again from their restored records
    // (overlays.cpp, choices.cpp).
    void RestoreOverlays();
    void RebuildChoices();

    // ===== Fields: player object ============================================
    bool Paused = false;
    bool Running = false;
    bool WindowHidden = false;
    bool WindowVisible = false;
    bool Instant = false;
    int MouseX = 0;
    int MouseY = 0;
    TShiftState MouseShift;
    TMouseButton MouseButton = TMouseButton::Left;
    bool ClickPending = false;
    bool MovePending = false;
    bool SwallowClick = false;
    bool HistoryOpen = false;
    bool NovelMode = false;
    bool WindowShownMark = false;
    bool CloseSubOnFade = false;
    std::array<std::uint8_t, 253> VoiceRec {};  // one '#' payload
    bool GalleryMode = false;
    bool ReplayMode = false;
    std::vector<std::string> ChoiceCaptions;
    bool ScreenChanged = false;

    // Event slots: when each fires and how often. None fires unless set.
    // After each redraw the player asked for: a tick that left something to
    // show, the history view's page, a script menu's change, a TX0 frame.
    SenderEvent OnRedraw;
    // Right before every OnRedraw.
    SenderEvent OnBeforeRedraw;
    // Each time the text stops for the reader: a page end, a line or page
    // wait in typed or stored text, a menu wait or an animation wait.
    SenderEvent OnWait;
    // Once per event record, with its number.
    IntEvent OnEvent;
    // Once each time the history view closes.
    SenderEvent OnHistoryClose;
    // Each time the first message window is shown while visible (a page
    // begins, a redraw, a window restored), and when a transition ends in
    // novel mode.
    SenderEvent OnWindowShown;
    // In the redraw after a tick that changed the screen, before OnBeforeRedraw.
    SenderEvent OnScreenChange;
    // Each time a message window is drawn: a page begins, a quick show, a
    // window restored, a redraw of the windows.
    SenderEvent OnWindowDraw;
    // The scenario ended, more than once for one end: once at the script's
    // end byte and once in every EndScenario (so twice when a conditional
    // scan runs off the script: its EndScenario, then once more), and on
    // each tick that finds the player running, unpaused and ended (a return
    // with no call left; that tick pauses the player). A handler must act
    // on the first report only.
    SenderEvent OnEnd;
    // Once when a return lands in a replayed script; the slot is then cleared.
    SenderEvent OnReplayReturn;
    // Once per host record with its text (-1 unset; its answer is the
    // record's result), per script-menu focus, unfocus and close
    // ("MenuFocus", "MenuUnFocus", "MenuClose"), and "SetDate" after a load.
    TextQuery OnCommand;
    // A scripted movie with its name (answer 0: wait for it to end), and "0"
    // when a right click ends the wait.
    TextQuery OnMovie;
    // Once per click on a link word, with the word.
    TextEvent OnLinkClick;
    // Each time a flag condition is tested: the flag to read instead of Flags.
    FlagQuery OnGetFlag;
    // Once per flag record, once per register record, with the index written.
    IntEvent OnFlagChange;
    IntEvent OnRegisterChange;
    // With the entry's name on each jump to another entry, when a page
    // begins the window, after a transition and after a load.
    TextQuery OnScriptName;
    // Set by the host per game (a new game clears both). Focus: on each hover
    // test over a text choice; non-zero stops the test. Click: on a click on
    // the focused choice; 0 lets the player select it.
    ButtonQuery OnChoiceFocus;
    ButtonQuery OnChoiceClick;
    // Once per script-mode sub-operation.
    SenderEvent OnScriptMode;
    // Each time the message window's visibility is set, with the new value;
    // the same value may come again.
    BoolEvent OnWindowVisible;
    // The window is hidden (false) or shown again (true): the reader's
    // toggle, the hide and show sub-operations, a new game (false), a load (true).
    BoolEvent OnWindowHide;
    // Each time the host value is set, with the new value: a sub-operation,
    // menu A's close and EndScenario (0), a load.
    IntEvent OnValueChange;
    // Once when a right click turns skip-read off (with skip-read not limited
    // to read text); the answer is not used.
    SkipReadQuery OnSkipReadCancel;

    TScnPlayState PlayState;

    int Countdown = 0;
    TScnState State = psClickWait;
    TScnState ReturnState = psClickWait;
    int TextSpeed = 3;
    int AutoTextSpeed = 1;
    int AutoWait = 0;
    int LineWait = 0;
    int ClickAreaCount = 0;
    bool AutoMode = false;
    int EffectLevel = 0;
    int EffectNumber = 0;
    bool SkipRead = false;
    bool ReadOnlySkip = false;
    bool StepFrame = false;
    int TextColour = colourIndex(TTextColour::Text);
    std::string VoicePackPath;
    std::array<std::int16_t, 4> ChoiceOrigin {};  // origin x, y, step x, y
    TScnWindowRec* CurrentWindow = nullptr;       // into PlayState.Windows
    int ScrollTargetX = 0;
    int ScrollTargetY = 0;
    int ScrollStepX = 0;
    int ScrollStepY = 0;
    std::array<std::uint8_t, 255> TextRecord {};
    std::vector<tagCALLDATA> CallStack;  // top is back()
    tagTXTLAYOUT* CurrentLayout = nullptr;  // not owned
    bool SkipOn = false;
    bool NoTransitions = false;

    // Archive readers, handed in by the host and owned from then on.
    std::unique_ptr<TArcLoad> ScnArchive;
    std::unique_ptr<TArcLoad> DataArchive;
    std::unique_ptr<TArcLoad> ImageArchive;

    // Surfaces, owned by the screen box.
    TDIBUnit* BgSurface = nullptr;
    TDIBUnit* MsgSurface = nullptr;
    TDIBUnit* WinUnitSurface = nullptr;
    TDIBUnit* WorkSurface = nullptr;
    TDIBUnit* FadeSurface = nullptr;
    std::array<TDIBUnit*, 9> Planes {};

    bool NeedRedraw = false;
    bool CurrentMessageRead = false;
    bool HighSkip = false;
    int MusicTrack = 0;
    int HostValue = 0;
    int ThumbWidth = 0;
    int ThumbHeight = 0;
    int ThumbBytes = 0;
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    std::array<int, 2> ChoiceColours {15, 6};
    std::uint32_t TimerBase = 0;
    std::uint32_t TimerDeadline = 0;
    TDIBBox* Box = nullptr;  // not owned
    std::string EntryName;
    std::string ChapterTitle;

    // Persistent tables, copied in by the host.
    std::array<std::uint8_t, 32> VoiceMutes {};
    std::array<std::int16_t, 1024> Registers {};
    std::array<std::uint8_t, 1024> Flags {};
    std::array<std::uint8_t, 512> CgSeen {};
    std::array<std::uint8_t, 512> SceneSeen {};
    std::array<std::uint8_t, 8192> ReadBits {};
    std::vector<std::string> ImageSets;

    // Services (not owned).
    TScnSound* Sound = nullptr;
    plat::Clock* Clock = nullptr;
    plat::Random* Random = nullptr;

    // ===== Fields: interpreter ==============================================
    std::vector<std::uint8_t> ScriptBuffer;  // the script, always ending in a 0 byte
    int ScriptCapacity = 0;
    int ScriptSize = 0;  // bytes of the current script actually read
    int ScriptPos = 0;   // offset of the next record
    // Each label of the current script with the offset of the record after
    // it, the first of equal names; made when the script is read.
    struct TLabelHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view> {}(s); }
    };
    std::unordered_map<std::string, int, TLabelHash, std::equal_to<>> LabelIndex;
    std::vector<std::uint8_t> FlgTbl;
    std::vector<std::uint8_t> RegTbl;
    bool HaveFlgTbl = false;
    bool HaveRegTbl = false;
    // Records run since RunCommands last ended a tick; a script that never
    // stops is cut at RecordBudget and goes on in the next tick.
    // Reading an entry costs as many records, so a loop of jumps between
    // entries is cut after about a thousand file reads.
    static constexpr int kRecordBudget = 1'000'000;
    static constexpr int kEntryReadCost = 1000;
    int RecordBudget = kRecordBudget;
    int RecordsRun = 0;

    // ===== Fields: frame tick ===============================================

    // ===== Fields: windows ==================================================
    TBal* CursorBal = nullptr;  // not owned
    TMBF* NamesPack = nullptr;  // not owned
    std::unique_ptr<SOANM> ClickIcon;
    std::unique_ptr<SOANM> PageIcon;
    std::vector<std::unique_ptr<TDIBUnit>> FacePictures;  // what the layouts' Face point to

    // ===== Fields: typing ===================================================
    int CharDelay = 1;
    int TypingCounter = 0;
    std::vector<std::unique_ptr<LINKWORDS>> Links;
    std::unique_ptr<LINKWORDS> CurrentLink;  // a stored line's word being collected
    std::array<char, 128> LinkWordText {};
    int LinkWordLength = 0;
    std::uint16_t LinkCollecting = 0;  // 'L' while a stored line's word is open

    // ===== Fields: history ==================================================
    std::array<char, 16384> History {};
    std::uint32_t HistoryPos = 0;
    std::uint32_t HistoryCount = 0;
    std::unique_ptr<TMenuMan> ScrollBarMenu;
    struct HistoryVoiceButton {
        int Index = 0;
        int State = 0;  // 0 open, 1 framed, 2 framed while hovered
        int Left = 0;
        int Top = 0;
        int Right = 0;
        int Bottom = 0;
        int VoiceAt = 0;  // offset of the 20-byte voice record in History
    };
    static constexpr int kMaxVoiceButtons = 32;
    std::array<HistoryVoiceButton, kMaxVoiceButtons> VoiceButtons {};
    int VoiceButtonCount = 0;
    int HoveredVoiceButton = -1;
    tagTXTLAYOUT* HistoryLayout = nullptr;  // not owned
    std::array<char, 65> HistoryLineText {};  // the line being drawn, always terminated

    // ===== Fields: sound ====================================================

    // ===== Fields: overlays =================================================
    std::vector<std::unique_ptr<SOANM>> Animations;
    SOANM* AwaitedAnimation = nullptr;

    // ===== Fields: choices and script menus =================================
    std::vector<std::unique_ptr<tagSBUTTON>> Choices;
    std::vector<TRect> ClickAreas;  // numbered click areas; nothing defines one
    int ClickAreaHit = 0;           // the 1-based area the last press hit
    tagSBUTTON* FocusedChoice = nullptr;
    tagSBUTTON* ClickedAnimButton = nullptr;
    LINKWORDS* HoveredLink = nullptr;
    std::unique_ptr<TDIBUnit> LinkUnderImage;
    std::unique_ptr<TMenuMan> MenuA;
    std::unique_ptr<TMenuMan> MenuB;

    // ===== Fields: pictures =================================================
    TDIBUnit* WipeImage = nullptr;  // not owned
    int FxPos = 0;
    char WipeMode = 0;

    // ===== Fields: transitions ==============================================
    // The running value of every transition, of the default cross-fade and of
    // the '.' 25 fade (which runs the current family's step on it): a blend
    // level, zoom factor in 256ths, rule threshold, slide offset or frame count.
    int FxStart = 0;
    int FxTarget = 0;
    int FxStep = 0;
    int FxValue = 0;
    int FxBlendType = 0;  // the default cross-fade's blend type; bit 0: it advances FxValue
    // A second value that a family runs beside FxValue, and its step per
    // frame; each family keeps its own after the effect ('.' 25 runs on it).
    struct TFxRun {
        int Value = 0;
        int Step = 0;
    };
    TFxRun ZoomBlendLevel;   // the zoomed new picture's blend over the old
    TFxRun SlideBlendLevel;  // the new picture's blend over the sliding old one
    TFxRun WaveAmplitude;    // the rows' shift, in 4096ths of the wave table
    TFxRun MosaicBlock;      // the block size of the mosaics
    int TopPlane = 0;
    std::array<std::int32_t, 256> FxTable {};
    std::vector<std::uint8_t> ZoomRow;  // one scaled row of the zoomed top picture
    std::vector<int> ZoomColumns;       // its source byte offsets
    RowGather ZoomGather;               // the plan that scales a row through them

    // ===== Fields: TX0 ======================================================
    std::string Tx0Name;
    bool Tx0Loop = false;
    int Tx0Frame = 0;  // the frame decoded ahead, which the next step shows
    TTx0Header Tx0Header;
    std::int64_t Tx0Start = 0;  // the entry's first byte in the archive file
    int Tx0Width = 0;
    int Tx0Height = 0;
    int Tx0Stride = 0;
    std::vector<std::uint8_t> Tx0Packed;  // one compressed frame
    std::vector<std::uint8_t> Tx0Pixels;  // the decoded frame, bottom row first
    std::uint32_t Tx0LastTime = 0;

    // ===== Fields: save image ===============================================
    std::vector<std::uint8_t> SaveImage;

private:
    // ===== Helpers: interpreter =============================================
    enum class Flow { GoOn, Stop, Redispatch };
    Flow runRecord(std::uint8_t* rec, TScnWindowRec*& window);
    void messageHeader(const std::uint8_t* rec, TScnWindowRec*& window);
    Flow textLine(const std::uint8_t* rec, TScnWindowRec*& window);
    Flow pageEnd(TScnWindowRec* window);
    void endOfScript();
    // The window the message header takes when the loop holds none.
    TScnWindowRec* takeWindowRecord();
    // Length of a whole record at pos inside the script; 0 at the end byte,
    // for a length of 1 and for a record running past the bytes read.
    int recordLengthAt(int pos) const;
    // Reads a scenario entry into the script buffer; false when it is missing.
    bool readScript(const std::string& entry, bool markSeen);
    // Fills LabelIndex from the records of the script read.
    void indexLabels();
    void jumpToLabel(std::string_view label);
    void scanForward(bool stopAtElse);
    int layoutIndexOf(std::string_view name) const;

    // ===== Helpers: frame tick ==============================================
    // One dispatch on State; true when the tick dispatches again at once.
    bool dispatchState();
    bool timerReached() const;
    bool skipRefused() const;
    // Empties the current line's voice reference (its first word and its
    // offset), so the replay button has nothing to replay.
    void clearVoiceReference();
    void historyClick(bool right);
    void linkClick();

    // ===== Helpers: system sub-operations ===================================
    std::uint32_t nowMs() const;
    // The IF forms: nullopt for a form that tests nothing (the block runs).
    std::optional<bool> conditionHolds(const std::uint8_t* rec);
    void loadImageSet(const std::string& arg);
    void unloadImageSet(const std::string& arg);
    // Empties the slot, then deletes the panel (its close handler sees the slot empty).
    static void deleteMenu(std::unique_ptr<TMenuMan>& menu);
    void openMenuA(const std::string& name);
    void closeMenuA();
    // Script menu A's own background: none, part of the screen, or all of it.
    enum class MenuBackdrop { None, Partial, FullScreen };
    // Sets WorkSurface to what closing menu A leaves and the surfaces the
    // menu draws over, as opening it does.
    MenuBackdrop bindMenuASurfaces();
    void openMenuB(const std::string& name);
    void uncheckMenuItems(const std::string& name);
    void eraseMessageWindows();
    // Blits source at its own position into target (never null) or onto the screen.
    void drawInto(TDIBUnit* target, TDIBUnit* source);
    void drawToScreen(TDIBUnit* source);

    // ===== Helpers: windows =================================================
    tagTXTLAYOUT* windowLayout(const TScnWindowRec& window) const;
    TMBF* namesPack();
    void eraseFace(tagTXTLAYOUT* layout);
    void restoreNamePlate(const TScnWindowRec& window, tagTXTLAYOUT& layout);
    void removeWindowRecord(int index);
    // The window records in use: the first WindowCount, as far as there are records.
    std::span<TScnWindowRec> windowsInUse();
    std::string framedSpeaker(std::string_view name) const;

    // ===== Helpers: typing ==================================================
    bool typingStepDue();
    bool typeElement(tagTXTLAYOUT* layout, markup::Reader& in, const markup::Element& element, int& typed);
    void typeMark(tagTXTLAYOUT* layout, markup::Effect does);
    bool typeRubyGroup(tagTXTLAYOUT* layout, markup::Reader& in, const markup::Element& group, int& typed);
    bool typeLinkWord(tagTXTLAYOUT* layout, markup::Reader& in, int count, int& typed);
    bool typeLinkBase(tagTXTLAYOUT* layout, markup::Reader& in, int count, int& typed);
    bool drawRubyGroupNow(tagTXTLAYOUT* layout, markup::Reader& in, const markup::Element& group);
    bool drawElementNow(tagTXTLAYOUT* layout, markup::Reader& in, const markup::Element& element, bool singleBytes);
    bool drawStoredElement(tagTXTLAYOUT* layout, markup::Reader& in, const markup::Element& element);
    void endStoredLine(tagTXTLAYOUT* layout);
    void openStoredLink(tagTXTLAYOUT* layout);
    void closeStoredLink(tagTXTLAYOUT* layout);
    void addLinkChars(const char* chars, int count);
    void appendLinkWord(std::unique_ptr<LINKWORDS> word);
    // singleBytes: also draw single-byte characters (stored text lines).
    void drawTextNow(tagTXTLAYOUT* layout, std::string_view text, bool singleBytes = false);
    // Where a drawn text ended: the cursor before the next row.
    struct TextEnd {
        int X = 0;
        int Y = 0;
    };
    TextEnd drawStoredLinesNow(const TScnWindowRec& window, tagTXTLAYOUT* layout, int lines, bool frameSpeakers);
    std::string_view storedPayload(const TScnWindowRec& window, int at) const;
    void endPageWait(tagTXTLAYOUT* layout);

    // ===== Helpers: history =================================================
    char* historySlot();
    void countHistoryLine();
    int historySliderPos() const;
    void frameVoiceButton(const HistoryVoiceButton& button, std::uint32_t colour);

    // ===== Helpers: sound ===================================================

    // ===== Helpers: overlays ================================================
    // The bytes after a record's kind, cut to its length byte and, for a
    // record of the current script, to the script's end.
    std::span<const std::uint8_t> recordPayload(const std::uint8_t* rec) const;
    // The NUL-terminated string at at (the bytes to the payload's end when no
    // NUL follows); at moves past it.
    static std::string payloadString(std::span<const std::uint8_t> payload, std::size_t& at);
    // Appends an overlay record; a full table takes none.
    void addOverlayRecord(std::string_view set, std::string_view item, int kind);
    // A running overlay animation of sequence seq on bal, named fullName,
    // appended to Animations; it draws its first frame at the next step.
    SOANM* startOverlayAnimation(TBal& bal, std::string_view fullName, int seq);
    // Loads "PAnm\" + set + ".bal" from the main archive into owned, which
    // holds it only until a running animation takes its own reference.
    TBal* loadOverlayFile(const std::string& set, TBalRef& owned);
    // Restores Bg where the image is opaque, at its own position.
    void erasePartImage(TDIBUnit* image);
    TDIBUnit* findPartImage(const std::string& set, const std::string& image) const;

    // ===== Helpers: choices =================================================
    // The next saved choice record, zero-filled and counted; null when all are in use.
    TScnChoiceRec* nextChoiceRecord();
    // What a button or choice record starts with (skip off, the window
    // shown); its payload, or empty when the record ends there: a one-byte
    // payload clears the choices.
    std::span<const std::uint8_t> openChoiceRecord(const std::uint8_t* rec);
    // Gives a text button the area of its frame (also into r, when given),
    // adds it to the choices and shows its normal look over `under`.
    tagSBUTTON* pushTextChoice(std::unique_ptr<tagSBUTTON> b, const TDIBUnit& frame, TScnChoiceRec* r,
                               TDIBUnit* under);
    // Resolves a button's look; false when it cannot be found.
    bool makeBitmapButton(tagSBUTTON& b);
    bool makeAnimationButton(tagSBUTTON& b);
    bool makeObjectButton(tagSBUTTON& b);
    // A text button on the layout named b.Name at its frame plus (x, y), drawn
    // over WorkSurface and appended; null when the layout or its frame is missing.
    tagSBUTTON* addTextButton(std::unique_ptr<tagSBUTTON> b, int x, int y, TScnChoiceRec* rec);
    // Erases a text button from the screen by copying WorkSurface back under it.
    void eraseTextButton(const tagSBUTTON& b);
    // The button's bitmap look: image index of its pack, drawn over the saved backdrop.
    void drawBitmapLook(const tagSBUTTON& b, int image);
    // The still looks (text, object, bitmap) of a button, normal or focused.
    void drawStillLook(const tagSBUTTON& b, bool focused);
    void setRegisterFromButton(const tagSBUTTON& b);

    // ===== Helpers: pictures ================================================
    // The bytes of the record at rec, cut to its length byte and to the script.
    std::span<const std::uint8_t> recordBytes(const std::uint8_t* rec) const;
    // Frees the picture of slot (0..8) and empties its record.
    void freePlane(int slot);

    // ===== Helpers: transitions =============================================
    // One family of transitions: its set-up (after the old picture is drawn)
    // and its frame, true once the transition is done.
    struct TTransitionFamily {
        void (TScnPlay::*Start)();
        bool (TScnPlay::*Step)();
    };
    static const TTransitionFamily& transitionFamily(int effect);
    // The families' set-ups and steps: rows and columns of the new picture
    // (from FxPos), the zoom, the zoom with a blend, the top plane's zoom,
    // the cross-fades, the slide, wave, noise, mosaics, rule wipes and fades.
    void startAtTheEdge();
    bool rowsStep();
    bool columnsStep();
    void startZoom();
    bool zoomStep();
    void startZoomBlend();
    bool zoomBlendStep();
    void startTopShrinks();
    bool topShrinksStep();
    void startNumberedCrossFade();
    void startCrossFade();
    // The default cross-fade's step, which the numbered cross-fades run too.
    bool FxCrossFade();
    void startSlide();
    bool slideStep();
    void startWave();
    bool waveStep();
    void startNoise();
    bool noiseStep();
    void startMosaic();
    bool mosaicStep();
    void startRule();
    bool ruleStep();
    void copyWorkRows(int top, int count);
    void copyWorkColumns(int left, int count);
    void composePlanes(int leaveOut);
    // Advances FxValue by FxStep; true (FxValue := FxTarget) once it reached FxTarget.
    bool advanceToTarget();
    // The rule mask of the rule wipes and fades: an 8-bit picture covering the screen, or null.
    TDIBUnit* ruleMask() const;
    void stretchCentre(TDIBUnit* dst, TDIBUnit* src, int factor);
    void drawZoomedTop(bool aboutScreenCentre);
    void rotateRowsOfBg(bool wave, int random);
    void endScreenEffect();

    // ===== Helpers: TX0 =====================================================
    // Reads and decodes frame index of the open entry; false leaves Tx0Pixels as it was.
    bool tx0LoadFrame(TArcLoad& archive, int index);
    void tx0Show();

    // ===== Helpers: save image ==============================================
    void RestoreScriptMenu(const std::string& name, bool visible, int hitX, int hitY);
};
