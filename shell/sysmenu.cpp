// The window buttons shown with the main message window, the system menu
// over a saved piece of the screen, quick save and load, the screen copies
// the overlays restore, the save/load screen's opening and closing, and the
// handlers that no menu or action binds.
#include <memory>
#include <string>

#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/geometry.h"
#include "graphics/tmenuman.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "player/scnnumbers.h"
#include "player/scnsound.h"
#include "shell/mainform.h"
#include "shell/strings.h"

namespace {
// System menu items.
constexpr int kSysLoad = 0;
constexpr int kSysQuit = 1;
constexpr int kSysSettings = 2;
constexpr int kSysSave = 3;
constexpr int kSysToTitle = 4;
// SysMenuClick accepts kSysLoad to kSysClose as one unbroken range, so this has to remain the
// highest number.
constexpr int kSysClose = 5;

// Which copy SaveScreen and RestoreScreen use.
constexpr int kStoreCopy = 0;
// Selects the player's FadeSurface, where kStoreCopy selects the form's own Store. The settings
// screen passes 0 for the latter as a plain number.
constexpr int kFadeCopy = 1;

constexpr std::uint32_t kModeSwitchPauseMs = 1000;

// The numbered save files of quick save and of the load items, under the
// data directory; quick save is number 20.
constexpr int kQuickSaveNumber = 20;
std::string numberedSavePath(const std::string& baseDir, int number) {
    return baseDir + "Saves\\TovanTrial" + std::to_string(number) + ".Sav";
}

// A 24-bit copy of the back buffer's area under image, at image's position.
std::unique_ptr<TDIBUnit> grabUnder(TDIBBox& box, const TDIBUnit& image) {
    // The rectangle's right and bottom are position plus size: an image of 200 by 80 at 100, 50
    // grabs 100, 50 to 300, 130. The unit keeps the position, so CloseSysMenu can put it back from
    // the unit alone.
    auto unit = std::make_unique<TDIBUnit>();
    unit->Create(image.Width, image.Height, 24);
    unit->X = image.X;
    unit->Y = image.Y;
    box.Grab(unit.get(), nullptr, TRect {image.X, image.Y, image.X + image.Width, image.Y + image.Height});
    return unit;
}
}  // namespace

// ----- hooks and window buttons ----------------------------------------------

void TMainForm::BindPanelClicks() {
    if (WinMenu) WinMenu->OnClick = [this](int index) { WinMenuClick(index); };
    if (SysMenu) SysMenu->OnClick = [this](int index) { SysMenuClick(index); };
}

namespace {
// The window buttons belong to this one window; the handlers below use the test to leave them
// alone while another window is current.
bool isMainWindow(const TScnPlay& player) { return player.GetCurrentWindowName() == shell_text::kLayoutEvent; }
}  // namespace

// Acts only in ssPlaying. Hiding comes before the window test, so the buttons disappear whichever
// window is current, but they appear only with the main one.
void TMainForm::MessageWindowShown(bool visible) {
    if (ShellState != ssPlaying || !WinMenu) return;
    if (!visible) {
        WinMenu->SetVisible(false);
        return;
    }
    if (!isMainWindow(*Player)) return;
    WinMenu->SetVisible(true);
    WinMenu->SetLocked(false);
    // Replays the last pointer position, so that a button already under the pointer is noticed
    // without waiting for the mouse to move.
    WinMenu->MouseMove(LastX, LastY);
    Player->NeedRedraw = true;
}

void TMainForm::UpdateWinButtons() {
    if (!WinMenu || Player->Paused || !isMainWindow(*Player)) return;
    WinMenu->SetChecked(buttonIndex(TWinButton::Skip), Player->SkipOn);
    WinMenu->SetChecked(buttonIndex(TWinButton::Auto), Player->AutoMode);
    WinMenu->SetVisible(Player->WindowVisible);
    if (Player->WindowVisible) {
        WinMenu->Draw();
        RequestRedraw();
    }
}

void TMainForm::WindowDrawn() {
    if (!WinMenu || !isMainWindow(*Player)) return;
    WinMenu->SetChecked(buttonIndex(TWinButton::Skip), Player->SkipOn);
    WinMenu->SetChecked(buttonIndex(TWinButton::Auto), Player->AutoMode);
    if (Player->WindowVisible) WinMenu->Draw();
}

void TMainForm::WindowHiddenChanged(bool shown) {
    if (!WinMenu || Player->Paused || !isMainWindow(*Player)) return;
    if (!shown) {
        WinMenu->SetVisible(false);
        return;
    }
    // In novel mode the buttons stay hidden when the window comes back.
    if (Player->NovelMode) return;
    WinMenu->SetVisible(true);
    if (Player->WindowVisible) WinMenu->Draw();
}

void TMainForm::ToggleHistory() { Player->ToggleHistory(); }

void TMainForm::HistoryClosed() {
    if (!WinMenu) return;
    WinMenu->SetVisible(true);
    WinMenu->HitTest(LastX, LastY);
    WinMenu->Draw();
    RequestRedraw();
}

std::string TMainForm::QuickSavePath() const { return numberedSavePath(BaseDir, kQuickSaveNumber); }

void TMainForm::WinMenuClick(int index) {
    switch (static_cast<TWinButton>(index)) {
    case TWinButton::History: ToggleHistory(); break;
    case TWinButton::Skip: Player->SetSkip(WinMenu->IsChecked(buttonIndex(TWinButton::Skip))); break;
    case TWinButton::Auto:
        Player->SetAutoMode(WinMenu->IsChecked(buttonIndex(TWinButton::Auto)));
        WinMenu->Draw();
        RequestRedraw();
        break;
    case TWinButton::Voice: Player->ReplayVoice(); break;
    case TWinButton::QuickLoad:
        if (ShellState == ssRecollection) break;
        LoadSavedGame(QuickSavePath());
        break;
    case TWinButton::QuickSave: {
        if (ShellState == ssRecollection) break;
        const std::string path = QuickSavePath();
        Player->SaveToFile(path.c_str(), nullptr);
        // Only a file that is there can be loaded: a save that failed
        // without an earlier one leaves the button as it was.
        if (WinMenu && plat::fileExists(path)) WinMenu->SetEnabled(buttonIndex(TWinButton::QuickLoad), true);
        break;
    }
    case TWinButton::SysMenu: OpenSysMenu(); break;
    default: break;
    }
}

// ----- system menu -------------------------------------------------------------

void TMainForm::OpenSysMenu() {
    if (!SysMenu) return;
    if (WinMenu) WinMenu->SetVisible(false);
    if (ShellState == ssRecollection) SysMenu->SetEnabled(kSysSave, false);
    if (!SysMenuImage) {
        // No base image: part 0 is drawn straight onto the screen.
        if (TDIBUnit* part = SysMenu->GetPartImage(0)) {
            // The copy is taken before the part is drawn; otherwise closing would put the menu's
            // own picture back.
            SysMenu->UnderImage = grabUnder(*Box, *part);
            Box->Blt(nullptr, part, part->X, part->Y);
        }
    } else {
        // The panel's background becomes the menu image over the current screen.
        SysMenu->UnderImage = grabUnder(*Box, *SysMenuImage);
        // The canvas is filled with the screen piece first and the menu image goes over it at 0,
        // 0, because the canvas has its own coordinates. Doing this at each opening replaces the
        // piece left from the last one.
        Box->CopyImage(SysMenuCanvas.get(), SysMenu->UnderImage.get());
        Box->Blt(SysMenuCanvas.get(), SysMenuImage.get(), 0, 0);
    }
    SysMenu->SetVisible(true);
    SysMenu->SetActive(true);
    SysMenu->SetLocked(false);
    SysMenu->Draw();
    Player->NeedRedraw = true;
    // The earlier state has to be read before the player is paused below. CloseSysMenu,
    // CloseSettings and SavePanelClosed return to it, and a value read later would leave the game
    // paused for good.
    SysMenuPaused = Player->Paused;
    Player->SetPaused(true);
}

// Takes the menu off the screen and gives control back to the window buttons. With restore false
// the picture is left as it is.
void TMainForm::CloseSysMenu(bool restore) {
    if (!SysMenu || !SysMenu->IsVisible()) return;
    if (restore) {
        if (const TDIBUnit* under = SysMenu->UnderImage.get()) {
            Box->Blt(nullptr, SysMenu->UnderImage.get(), under->X, under->Y);
        } else {
            SysMenu->DrawBackground();
        }
    }
    if (ShellState == ssPlaying || ShellState == ssRecollection) {
        // The pause is lifted only while the buttons are brought back. SetPaused(SysMenuPaused)
        // below has the last word, so a player paused before the menu opened ends up paused again.
        Player->SetPaused(false);
        if (Player->WindowVisible && WinMenu) {
            WinMenu->SetVisible(true);
            WinMenu->HitTest(LastX, LastY);
            WinMenu->Draw();
        }
    }
    Player->SetPaused(SysMenuPaused);
    SysMenu->SetActive(false);
    RequestRedraw();
}

void TMainForm::SysMenuClick(int index) {
    const bool listed = (index >= kSysLoad && index <= kSysClose) || index == TMenuMan::kClickCancel;
    if (!listed) return;
    CloseSysMenu(true);
    switch (index) {
    case kSysLoad:
        Player->FinishTextLine();
        OpenSavePanel(false);
        break;
    case kSysQuit:
        DialogKind = dkQuit;
        OpenDialog(shell_text::kQuitDialogPack);
        break;
    case kSysSettings: OpenSettings(); break;
    case kSysSave:
        Player->FinishTextLine();
        OpenSavePanel(true);
        break;
    case kSysToTitle:
        if (ShellState == ssRecollection) {
            RecollectionEnded();
        } else {
            DialogKind = dkToTitle;
            OpenDialog(shell_text::kToTitleDialogPack);
        }
        break;
    default: break;  // close: nothing more
    }
}

// ----- screen copies -------------------------------------------------------------

void TMainForm::SaveScreen(int which) {
    // A null unit in Blt stands for the back buffer, as target or as source. An unknown number
    // selects nothing and the call does nothing. There is a single Store, so a second overlay
    // saving to it would overwrite the copy the first one still needs.
    TDIBUnit* copy = which == kStoreCopy ? Store : which == kFadeCopy ? Player->FadeSurface : nullptr;
    if (copy != nullptr) Box->Blt(copy, nullptr, 0, 0);
}

void TMainForm::RestoreScreen(int which) {
    TDIBUnit* copy = which == kStoreCopy ? Store : which == kFadeCopy ? Player->FadeSurface : nullptr;
    if (copy != nullptr) Box->Blt(nullptr, copy, 0, 0);
}

// ----- the save/load screen's opening and closing -----------------------------------

void TMainForm::OpenSavePanel(bool saveMode) {
    SetBusyCursor();
    if (ShellState == ssPlaying) {
        Player->SetPaused(true);
        // Both this capture and SaveScreen have to run before OpenSaveScreen draws over the
        // picture.
        Player->CaptureScreen();
    }
    SaveScreen(kStoreCopy);
    // The state to return to is noted before ShellState is overwritten. SavePanelClosed chooses
    // what to unlock by it.
    PanelReturnState = ShellState;
    ShellState = ssSavePanel;
    if (PanelReturnState == ssPlaying || PanelReturnState == ssRecollection) {
        if (WinMenu) WinMenu->SetLocked(true);
        if (SysMenu) SysMenu->SetLocked(true);
    }
    if (TitleMenu) TitleMenu->SetLocked(true);
    OpenSaveScreen(saveMode);
    RestoreCursor();
}

// Undoes OpenSavePanel according to the state it was opened from. A game or recollection gets back
// the pause state noted by OpenSysMenu; the title resumes at SubState 3 and the remaining states
// at 0.
void TMainForm::SavePanelClosed() {
    RestoreScreen(kStoreCopy);
    if (PanelReturnState == ssPlaying || PanelReturnState == ssRecollection) {
        if (WinMenu) WinMenu->SetLocked(false);
        if (SysMenu) SysMenu->SetLocked(false);
        Player->SetPaused(SysMenuPaused);
    } else if (PanelReturnState == ssTitle) {
        if (TitleMenu) {
            TitleMenu->SetLocked(false);
            TitleMenu->HitTest(LastX, LastY);
            TitleMenu->Draw();
        }
        SubState = 3;
    } else {
        SubState = 0;
    }
    ShellState = PanelReturnState;
    RequestRedraw();
}

void TMainForm::AfterLoad() {
    EndMeaning = TEndMeaning::Game;
    ShellState = ssPlaying;
    if (TitleMenu) TitleMenu->SetLocked(true);
    Player->SetPaused(false);
    if (WinMenu) WinMenu->SetLocked(false);
    if (SysMenu) SysMenu->SetLocked(false);
    if (Player->WindowVisible && WinMenu) {
        WinMenu->SetVisible(true);
        WinMenu->HitTest(LastX, LastY);
        WinMenu->Draw();
        RequestRedraw();
    }
}

std::unique_ptr<TScnPlay::TSavedGame> TMainForm::ReadLoadableSave(const std::string& path) {
    std::unique_ptr<TScnPlay::TSavedGame> saved = Player->ReadSaveFile(path.c_str());
    if (saved == nullptr) plat::dialogs().showMessage(shell_text::kLoadFailed);
    return saved;
}

void TMainForm::LoadSavedGame(const std::string& path) {
    std::unique_ptr<TScnPlay::TSavedGame> saved = ReadLoadableSave(path);
    if (saved == nullptr) return;
    EndMeaning = TEndMeaning::Nothing;
    Player->EndScenario();
    Player->LoadSaved(std::move(*saved));
    AfterLoad();
}

// ----- handlers that no menu or action binds -------------------------------------

void TMainForm::ExitItemClick() { QuitGame(); }

void TMainForm::Exit1Click() { QuitGame(); }

void TMainForm::SettingActionExecute() { OpenSettings(); }

void TMainForm::JumpToEndItemClick() { Player->HighSkip = true; }

void TMainForm::HighSkipItemClick() { Player->HighSkip = true; }

// The scene-select item has no action in this game.
void TMainForm::ScnSelItemClick() {}

// Lower numbers are faster: 2 here, 1 for normal, 0 for fast. These three change the player only,
// while TextLowItemClick also stores the speed in the settings.
void TMainForm::SlowMsgItemClick(TActionItem& item) {
    Player->SetTextSpeed(2);
    item.Checked = true;
}

void TMainForm::NormalMsgItemClick(TActionItem& item) {
    Player->SetTextSpeed(1);
    item.Checked = true;
}

void TMainForm::FastMsgItemClick(TActionItem& item) {
    Player->SetTextSpeed(0);
    item.Checked = true;
}

void TMainForm::TextLowItemClick(TActionItem& item) {
    Player->SetTextSpeed(item.Tag);
    item.Checked = true;
    // Read back from the player instead of from Tag, so the settings hold the value the player
    // ended up with.
    System.TextSpeed = static_cast<std::uint8_t>(Player->TextSpeed);
}

void TMainForm::ScreenChangeItemClick() {
    if (FullScreen) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
    // Blocks the program for a full second after a switch in either direction.
    Clock->sleepMs(kModeSwitchPauseMs);
}

void TMainForm::LoadItemClick(const TActionItem& item) {
    const std::string path = numberedSavePath(BaseDir, item.Tag);
    if (!plat::fileExists(path)) return;
    LoadSavedGame(path);
}

// Tag is the volume itself, not a step number. The settings screen would show 55 as step 6, from
// 55 / 11 + 1.
void TMainForm::BGMVolItemClick(TActionItem& item) {
    System.MusicVolume = static_cast<std::uint16_t>(item.Tag);
    Sound->SetWSMVolume(item.Tag);
    item.Checked = true;
}

void TMainForm::VoiceVolItemClick(TActionItem& item) {
    System.VoiceVolume = static_cast<std::uint16_t>(item.Tag);
    Sound->SetVoiceVolume(item.Tag);
    item.Checked = true;
}

void TMainForm::SEVolItemClick(TActionItem& item) {
    System.SeVolume = static_cast<std::uint16_t>(item.Tag);
    Sound->SetWavVolume(item.Tag);
    item.Checked = true;
}

void TMainForm::ScreenEffectItemClick(TActionItem& item) {
    item.Checked = !item.Checked;
    // The level counts the other way round from the mark: a checked item means effects on, which
    // is EffectsOff 0.
    const int level = item.Checked ? 0 : 1;
    Player->SetEffectLevel(level);
    System.EffectsOff = static_cast<std::uint8_t>(level);
}

void TMainForm::SkipModeItemClick(TActionItem& item) {
    item.Checked = !item.Checked;
    Player->SetSkipRead(item.Checked);
    // FormCreate sets the player's skip mode from SkipAll, so the setting is changed along with
    // the player.
    System.SkipAll = item.Checked ? 1 : 0;
    Player->ReadOnlySkip = true;
}
