// TMainForm: the game program's one window and the object that owns the
// game: start-up and shutdown, the data files, the frame loop and the shell's
// states, the display modes and the routing of input to the panels and the
// player. It runs on services handed in by main (the window, the sound
// library, the clock, the random generator, the disc drives), so tests drive
// it with doubles.
//
// The methods are defined by screen:
//   startup.cpp    construction, FormCreate, showing, painting, closing, FormDestroy
//   datafiles.cpp  locating the data files on the disk and on discs
//   frameloop.cpp  the idle handler, the frame step and the shell states
//   display.cpp    full screen and window, activation
//   input.cpp      keys, presses, moves, the wheel
//   hooks.cpp      the player's hooks, panel sounds, scripted movies
// The title sequence, dialogs, window buttons and system menu, settings,
// save/load and extras screens add their own files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "player/scnplay.h"
#include "shell/systemdata.h"

class TArcLoad;
class TDIBBox;
class TDIBUnit;
class TMenuMan;
class TSavePanel;
class TScnSound;
namespace plat {
class Clock;
class Drives;
class Random;
}  // namespace plat

// The shell's screen (TMainForm::ShellState).
enum TShellState : int {
    ssNone = 0,
    ssMovie = 1,
    ssTitle = 2,
    ssPlaying = 6,
    ssExtras = 8,
    ssStartUp = 9,
    ssStaffRoll = 10,
    ssCgView = 12,
    ssSavePanel = 14,
    ssSettings = 15,
    ssDialog = 16,
    ssRecollection = 19,
};

// What the form runs on; none of it is owned.
struct TShellServices {
    plat::GameWindow* Window = nullptr;
    TScnSound* Sound = nullptr;
    plat::Clock* Clock = nullptr;
    plat::Random* Random = nullptr;
    plat::Drives* Drives = nullptr;
};

// What the end of the running scenario leads to (TMainForm::EndMeaning): back
// to the title after a game, back to the recollection after one of its
// scenes, or nothing when no scenario of the shell's runs.
enum class TEndMeaning { Nothing, Game, Recollection };

// Which confirmation dialog is open (TMainForm::DialogKind).
enum TDialogKind : int { dkNone = 0, dkQuit = 1, dkToTitle = 2 };

// A menu item or action of the handlers that no menu binds: its tag number
// and its check mark.
struct TActionItem {
    int Tag = 0;
    bool Checked = false;
};

// Where the program was started from: its own directory and its arguments
// (the first may name the data directory). Both are CP932 game paths.
struct TProgramStart {
    std::string ProgramDir;
    std::vector<std::string> Args;
};

class TMainForm {
public:
    // The constructor's steps; on a desktop below 800 x 600 it shows its
    // message and asks the program to end (Terminated).
    TMainForm(const TShellServices& services, const TProgramStart& start);
    // FormDestroy.
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // ===== Start-up and shutdown (startup.cpp) ==============================
    void FormCreate();
    void FormShow();
    void FormPaint();
    void FormCanResize(int newWidth, int newHeight, bool& resize);
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void FormDestroy();
    void SaveDone();
    // The form's close: the close question, then FormClose; Closed is set
    // when the form closed and the program ends.
    void Close();

    // ===== Data files (datafiles.cpp) =======================================
    bool LocateDataFiles();
    std::string FindOnCdDrives(const char* name);
    std::string LocateFile(const char* name);

    // ===== Frame loop and shell states (frameloop.cpp) ======================
    void AppIdle(bool& done);
    void FrameStep();
    void StartUp();
    void GoToTitle(bool withMovie);
    // False when the entry's script could not be read: the title is back.
    bool StartGame(const char* entry);
    // The player's end slot: acts once on what EndMeaning says, which it
    // clears first, so the end's later reports find nothing to do.
    void ScenarioEnded();
    // Shows the newest picture: at once, or once kPresentIntervalMs has
    // passed since the last present (the screen shows no more in between).
    void PaintHook();
    // Presents the picture a paint left waiting once its time has come.
    void PresentIfDue();
    void RequestRedraw();
    void SetBusyCursor();
    void RestoreCursor();
    void TitleStep();

    // ===== Display modes (display.cpp) ======================================
    void EnterFullScreen();
    void LeaveFullScreen();
    void AppActivate();
    void AppDeactivate();

    // ===== Input (input.cpp) ================================================
    void FormKeyDown(int& key, TShiftState shift);
    void FormKeyUp(int& key, TShiftState shift);
    void FormMouseDown(plat::MouseButton button, TShiftState shift, int x, int y);
    void FormMouseUp(plat::MouseButton button, TShiftState shift, int x, int y);
    void FormMouseMove(TShiftState shift, int x, int y);
    void FormMouseWheel(TShiftState shift, int wheelDelta, int x, int y, bool& handled);
    void FormMouseWheelDown(TShiftState shift, int x, int y, bool& handled);
    void FormMouseWheelUp(TShiftState shift, int x, int y, bool& handled);
    void FormDblClick();
    void FormDeactivate();

    // ===== Player hooks, panel sounds, movies (hooks.cpp) ===================
    // Binds every player event slot the shell handles, once, at start-up.
    void BindPlayerHooks();
    int ScriptCommand(const char* text);
    void PageEndHook();
    bool SkipReadCancelledHook();
    int ScriptNameHook(const char* name);
    void MenuSound(int kind);
    void WinMenuDrawHook(TMenuMan& menu);
    bool PlayMovie(const char* path);
    void StopMovie();

    // ===== Title and dialogs (title.cpp) ====================================
    void TitleMenuClick(int index);
    void DestroyTitleMenu(bool stopMusic);
    void OpenDialog(const char* packName);
    void DialogClick(int index);
    void CloseDialog();
    void QuitGame();

    // ===== Window buttons, system menu, quick save (sysmenu.cpp) ============
    // Binds the two panels' clicks.
    void BindPanelClicks();
    void MessageWindowShown(bool visible);
    void UpdateWinButtons();
    void WindowDrawn();
    void WindowHiddenChanged(bool shown);
    void ToggleHistory();
    void HistoryClosed();
    void WinMenuClick(int index);
    void OpenSysMenu();
    void CloseSysMenu(bool restore);
    void SysMenuClick(int index);
    void SaveScreen(int which);
    void RestoreScreen(int which);
    void OpenSavePanel(bool saveMode);
    void SavePanelClosed();
    void AfterLoad();
    // The save file read and checked; when it cannot be loaded the player is
    // told so in a message box, the game is left as it was, and null.
    std::unique_ptr<TScnPlay::TSavedGame> ReadLoadableSave(const std::string& path);
    // Ends the running game and loads the saved one, once it has been read whole and checked.
    void LoadSavedGame(const std::string& path);
    // "Saves\TovanTrial20.Sav" under the data directory.
    std::string QuickSavePath() const;
    // The handlers that no menu or action binds.
    void ExitItemClick();
    void Exit1Click();
    void SettingActionExecute();
    void JumpToEndItemClick();
    void HighSkipItemClick();
    void ScnSelItemClick();
    void SlowMsgItemClick(TActionItem& item);
    void NormalMsgItemClick(TActionItem& item);
    void FastMsgItemClick(TActionItem& item);
    void TextLowItemClick(TActionItem& item);
    void ScreenChangeItemClick();
    void LoadItemClick(const TActionItem& item);
    void BGMVolItemClick(TActionItem& item);
    void VoiceVolItemClick(TActionItem& item);
    void SEVolItemClick(TActionItem& item);
    void ScreenEffectItemClick(TActionItem& item);
    void SkipModeItemClick(TActionItem& item);

    // ===== Settings screen (settings.cpp) ===================================
    void OpenSettings();
    void SettingsClick(int index);
    void SettingsDrawHook(TMenuMan& menu);
    void FontNameDraw();
    void CloseSettings();

    // ===== Save/load screen (savepanel.cpp) =================================
    // Opens the screen over the state OpenSavePanel left; when a pack is
    // missing it does not open and that state goes on.
    void OpenSaveScreen(bool saveMode);

    // ===== Extras screens (extras.cpp) ======================================
    void OpenCgMode();
    void LoadCgPage();
    void OpenMusicRoom();
    void OpenRecollection();
    void LoadRecollectionPage();
    void MarkRecollectionItems(TMenuMan& menu);
    void ExtrasTabClick(int index);
    void ExtrasPageClick(int index);
    void CgViewerNext();
    bool ExtrasMouseDown(plat::MouseButton button, TShiftState shift, int x, int y);
    bool ExtrasMouseMove(TShiftState shift, int x, int y);
    void RecollectionEnded();
    void CloseExtras();
    void StaffRollStep();
    void StaffRollDraw();

    // ===== Fields ============================================================
    std::unique_ptr<TDIBBox> Box;
    std::unique_ptr<TScnPlay> Player;
    std::unique_ptr<TMenuMan> TitleMenu;
    std::unique_ptr<TMenuMan> SysMenu;
    std::unique_ptr<TMenuMan> WinMenu;
    std::unique_ptr<TMenuMan> ConfigMenu;
    std::unique_ptr<TMenuMan> Dialog;
    std::unique_ptr<TDIBUnit> SysMenuImage;
    std::unique_ptr<TDIBUnit> SysMenuCanvas;
    TDIBUnit* Store = nullptr;          // kept in the engine's surface list
    TArcLoad* MainArchive = nullptr;    // the player owns it
    // The required archives as LocateDataFiles opened them, until start-up
    // hands them to the player.
    std::unique_ptr<TArcLoad> FoundScenarioArchive;
    std::unique_ptr<TArcLoad> FoundMainArchive;
    std::string BaseDir;                // the data directory, ending in '/'
    std::string BmxPath;
    std::string VpkPath;
    std::string WsmPath;
    std::vector<std::string> FontList;  // the message faces offered
    std::string CurrentFontName;
    int FontIndex = 0;
    bool NotReady = false;
    bool InFrame = false;
    TShellState ShellState = ssNone;
    int SubState = 0;
    TEndMeaning EndMeaning = TEndMeaning::Nothing;
    bool FullScreen = false;
    bool ModeSwitching = false;
    int DesktopWidth = 0;
    int DesktopHeight = 0;
    std::uint32_t FrameTime = 0;
    std::uint32_t FrameDeadline = 0;
    static constexpr std::uint32_t kPresentIntervalMs = 16;
    bool PresentPending = false;
    bool Presented = false;
    std::uint32_t LastPresentTime = 0;
    int LastX = 0;
    int LastY = 0;
    TShiftState LastShift;
    bool SkipQuitConfirm = false;
    bool TitlePaused = false;
    TSystemData System;

    // ===== Fields: title and dialogs (title.cpp) ============================
    TDialogKind DialogKind = dkNone;
    TShellState DialogReturnState = ssNone;
    bool DialogPaused = false;
    int TitleFocusUnderDialog = -1;  // the title menu's focus when the dialog opened

    // ===== Fields: window buttons and system menu (sysmenu.cpp) =============
    bool SysMenuPaused = false;
    TShellState PanelReturnState = ssNone;

    // ===== Fields: settings screen (settings.cpp) ===========================
    std::string PendingFontName;
    bool FontChanged = false;

    // ===== Fields: save/load screen (savepanel.cpp) =========================
    std::unique_ptr<TSavePanel> SavePanel;

    // ===== Fields: extras screens (extras.cpp) ==============================
    int ExtrasMode = 0;  // 0 top menu, 1 CG gallery, 2 music room, 3 recollection
    std::unique_ptr<TMenuMan> ExtrasMenu;
    std::unique_ptr<TMenuMan> ExtrasPageMenu;  // the CG gallery's page only
    int CgPage = 1;
    std::vector<std::string> CgViewList;
    int CgViewIndex = 0;
    int RecollectionPage = 1;
    int MusicRoomTrack = -1;
    std::unique_ptr<TDIBUnit> StaffRollImage;  // 8-bit with its palette
    std::uint32_t StaffRollStart = 0;
    int StaffRollOffset = 0;

    // The application's side: the program is asked to end (a failed start),
    // or the form has closed.
    bool Terminated = false;
    bool Closed = false;

private:
    // FormCreate's larger steps.
    void createLayouts();
    void loadInterfaceSounds();
    void loadPanels();
    // Asks for the disc until name is found on one (OK) or the player gives
    // up (Cancel, false).
    bool requestDisc(const char* name, const char* text, std::string& drive);
    // A right click's end of a playing movie: the game goes on at once.
    void stopMovieAndResume();
    // True while nothing covers the player: no dialog, system menu, settings,
    // save/load or extras screen, and the player is not paused.
    bool playerHasKeys() const;
    bool smallDesktop() const { return DesktopWidth <= 800 || DesktopHeight <= 600; }
    void readDesktopSize();

    // The extras screens' steps.
    std::unique_ptr<TMenuMan> loadExtrasMenu(const std::string& pack, void (TMainForm::*click)(int));
    void drawExtras();
    void openCgViewer(const std::string& itemName);
    void showCgViewEntry();
    void startRecollectionScene(const std::string& itemName);

    plat::GameWindow* Window;
    TScnSound* Sound;
    plat::Clock* Clock;
    plat::Random* Random;
    plat::Drives* Drives;
    bool Destroyed = false;
};
