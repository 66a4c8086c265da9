// The settings screen: a full-screen panel over a background picture whose
// buttons, by item name, change the settings block and hand each change to
// the player, the sound library or the display at once. The message font is
// previewed on the screen and given to every layout when the screen closes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "graphics/txtlayout.h"
#include "player/scnnumbers.h"
#include "player/scnsound.h"
#include "shell/mainform.h"
#include "shell/strings.h"

using namespace shell_text;

namespace {

// Groups in which exactly one item is marked.
using Group = std::array<std::string_view, 4>;
constexpr Group kSkipGroup {"skip_01", "skip_02"};
constexpr Group kSpeedGroup {"speed_01", "speed_02", "speed_03", "speed_04"};
constexpr Group kMusicSwitch {"sound_on", "sound_off"};
constexpr Group kEffectSwitch {"effect1_on", "effect1_off"};
constexpr Group kVoiceSwitch {"effect2_on", "effect2_off"};
constexpr Group kEffectsGroup {"effect3_01", "effect3_02"};
constexpr Group kCursorGroup {"CUR_N", "CUR_S"};
constexpr Group kScreenGroup {"screen_01", "screen_02"};

// The ten-item groups are named by a prefix and the numbers 01 to 10.
constexpr int kStepCount = 10;
constexpr const char* kWaitPrefix = "wait_";
constexpr const char* kMusicPrefix = "sound_";
constexpr const char* kEffectPrefix = "effect1_";
constexpr const char* kVoicePrefix = "effect2_";
constexpr int kWaitStep = 10;
constexpr int kVolumeStep = 11;

// SoundOff bits.
constexpr std::uint8_t kMusicOffBit = 1;
constexpr std::uint8_t kVoiceOffBit = 2;
constexpr std::uint8_t kEffectsOffBit = 4;

constexpr std::uint8_t kStandardArrow = 1;
constexpr std::uint8_t kGameCursor = 0;

std::string stepName(const char* prefix, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", prefix, n);
    return name;
}

// Checks name and clears the other items of its group.
void markInGroup(TMenuMan& menu, const Group& group, std::string_view name) {
    for (std::string_view item : group) {
        if (item.empty()) continue;
        menu.SetChecked(menu.IndexOfItem(item), item == name);
    }
}

// The same over a ten-item group; n counts from 1.
void markStep(TMenuMan& menu, const char* prefix, int n) {
    for (int i = 1; i <= kStepCount; ++i) menu.SetChecked(menu.IndexOfItem(stepName(prefix, i)), i == n);
}

// The item number n of a ten-item group's item name, 0 when name is not one of them.
int stepOf(const std::string& name, const char* prefix) {
    for (int i = 1; i <= kStepCount; ++i)
        if (name == stepName(prefix, i)) return i;
    return 0;
}

// The marked step for a value: value / step, kept to the group's ten items.
int stepFor(int value, int step) { return std::clamp(value / step, 0, kStepCount - 1) + 1; }

bool inGroup(const Group& group, std::string_view name) {
    return std::find(group.begin(), group.end(), name) != group.end() && !name.empty();
}

}  // namespace

void TMainForm::OpenSettings() {
    // Without its panel the screen could not be acted on or closed: it then
    // does not open.
    if (!ConfigMenu) ConfigMenu = Player->LoadMenu(kSettingsPack);
    if (!ConfigMenu) return;

    SetBusyCursor();
    SaveScreen(0);
    Player->ShowPicture(kSettingsPicture);
    FontChanged = false;
    PendingFontName = CurrentFontName;
    Player->SetPaused(true);
    if (TitleMenu) {
        TitlePaused = true;
        TitleMenu->SetLocked(true);
    }
    PanelReturnState = ShellState;
    ShellState = ssSettings;
    if (PanelReturnState == ssPlaying) {
        if (WinMenu) WinMenu->SetLocked(true);
        if (SysMenu) SysMenu->SetLocked(true);
    }

    TMenuMan& menu = *ConfigMenu;
    menu.OnSound = [this](int kind) { MenuSound(kind); };
    menu.OnClick = [this](int index) { SettingsClick(index); };
    menu.OnDraw = [this](TMenuMan& panel) { SettingsDrawHook(panel); };
    menu.SetEnabled(menu.IndexOfItem("select_02"), false);
    menu.SetEnabled(menu.IndexOfItem("select_03"), false);

    markInGroup(menu, kSkipGroup, Player->SkipRead ? "skip_01" : "skip_02");
    if (System.TextSpeed <= 3) markInGroup(menu, kSpeedGroup, kSpeedGroup[3 - System.TextSpeed]);
    markStep(menu, kWaitPrefix, stepFor(System.AutoWait, kWaitStep));
    markInGroup(menu, kMusicSwitch, System.MusicOn() ? "sound_on" : "sound_off");
    markInGroup(menu, kEffectSwitch, System.EffectsOn() ? "effect1_on" : "effect1_off");
    markInGroup(menu, kVoiceSwitch, System.VoiceOn() ? "effect2_on" : "effect2_off");
    markStep(menu, kMusicPrefix, stepFor(System.MusicVolume, kVolumeStep));
    markStep(menu, kEffectPrefix, stepFor(System.SeVolume, kVolumeStep));
    markStep(menu, kVoicePrefix, stepFor(System.VoiceVolume, kVolumeStep));
    if (System.EffectsOff == 0) markInGroup(menu, kEffectsGroup, "effect3_02");
    if (System.EffectsOff == 1) markInGroup(menu, kEffectsGroup, "effect3_01");
    markInGroup(menu, kScreenGroup, FullScreen ? "screen_02" : "screen_01");
    markInGroup(menu, kCursorGroup, System.SystemCursor != 0 ? "CUR_S" : "CUR_N");

    menu.Draw();
    if (!ConfigMenu) return;  // the draw hook never deletes it; kept safe all the same
    ConfigMenu->CancelByRightButton = true;
    RequestRedraw();
    RestoreCursor();
}

void TMainForm::SettingsClick(int index) {
    TMenuMan& menu = *ConfigMenu;
    const std::string name = menu.GetItemName(index);
    if (index == TMenuMan::kClickCancel || name == "select_01") {
        // The panel that is calling us is deleted here: nothing after this
        // touches it.
        CloseSettings();
        return;
    }
    if (name == "select_04") {
        DialogKind = dkToTitle;
        OpenDialog(kToTitleDialogPack);
        return;
    }

    if (inGroup(kSkipGroup, name)) {
        markInGroup(menu, kSkipGroup, name);
        Player->SetSkipRead(name == "skip_01");
    } else if (inGroup(kSpeedGroup, name)) {
        // speed_01 is the slowest (3), speed_04 the fastest (0).
        System.TextSpeed = static_cast<std::uint8_t>(3 - (std::find(kSpeedGroup.begin(), kSpeedGroup.end(), name) - kSpeedGroup.begin()));
        markInGroup(menu, kSpeedGroup, name);
        Player->SetTextSpeed(System.TextSpeed);
        Player->SetAutoTextSpeed(System.TextSpeed);
    } else if (name == "font_dw" || name == "font_up") {
        const int next = FontIndex + (name == "font_dw" ? 1 : -1);
        if (next >= 0 && next < static_cast<int>(FontList.size())) {
            FontIndex = next;
            PendingFontName = FontList[static_cast<std::size_t>(FontIndex)];
            Box->SetLayoutFont(Box->FindLayout(kLayoutSettings), PendingFontName);
            FontChanged = true;
        }
    } else if (inGroup(kMusicSwitch, name)) {
        markInGroup(menu, kMusicSwitch, name);
        const bool on = name == "sound_on";
        System.SoundOff = on ? System.SoundOff & ~kMusicOffBit : System.SoundOff | kMusicOffBit;
        Sound->SetWSMEnabled(on ? 1 : 0);
    } else if (inGroup(kEffectSwitch, name)) {
        markInGroup(menu, kEffectSwitch, name);
        const bool on = name == "effect1_on";
        System.SoundOff = on ? System.SoundOff & ~kEffectsOffBit : System.SoundOff | kEffectsOffBit;
        Sound->SetWavEnabled(on ? 1 : 0);
    } else if (inGroup(kVoiceSwitch, name)) {
        markInGroup(menu, kVoiceSwitch, name);
        const bool on = name == "effect2_on";
        System.SoundOff = on ? System.SoundOff & ~kVoiceOffBit : System.SoundOff | kVoiceOffBit;
        Sound->SetVoiceEnabled(on ? 1 : 0);
    } else if (const int n = stepOf(name, kWaitPrefix)) {
        System.AutoWait = static_cast<std::uint16_t>((n - 1) * kWaitStep);
        markStep(menu, kWaitPrefix, n);
        Player->SetAutoWait(System.AutoWait);
    } else if (const int n = stepOf(name, kMusicPrefix)) {
        System.MusicVolume = static_cast<std::uint16_t>((n - 1) * kVolumeStep);
        markStep(menu, kMusicPrefix, n);
        Sound->SetWSMVolume(System.MusicVolume);
    } else if (const int n = stepOf(name, kEffectPrefix)) {
        System.SeVolume = static_cast<std::uint16_t>((n - 1) * kVolumeStep);
        markStep(menu, kEffectPrefix, n);
        Sound->SetWavVolume(System.SeVolume);
    } else if (const int n = stepOf(name, kVoicePrefix)) {
        System.VoiceVolume = static_cast<std::uint16_t>((n - 1) * kVolumeStep);
        markStep(menu, kVoicePrefix, n);
        Sound->SetVoiceVolume(System.VoiceVolume);
    } else if (inGroup(kEffectsGroup, name)) {
        System.EffectsOff = name == "effect3_01" ? 1 : 0;
        markInGroup(menu, kEffectsGroup, name);
        Player->SetEffectLevel(System.EffectsOff);
    } else if (inGroup(kCursorGroup, name)) {
        // CUR_S is the system's standard arrow, CUR_N the game's own cursor;
        // the opening marks them the same way.
        markInGroup(menu, kCursorGroup, name);
        System.SystemCursor = name == "CUR_S" ? kStandardArrow : kGameCursor;
        RestoreCursor();
    } else if (name == "screen_01") {
        markInGroup(menu, kScreenGroup, name);
        if (FullScreen) LeaveFullScreen();
    } else if (name == "screen_02") {
        markInGroup(menu, kScreenGroup, name);
        if (!FullScreen) EnterFullScreen();
    }
    if (!ConfigMenu) return;
    ConfigMenu->Draw();
    RequestRedraw();
}

void TMainForm::SettingsDrawHook(TMenuMan&) { FontNameDraw(); }

void TMainForm::FontNameDraw() {
    tagTXTLAYOUT* layout = Box->FindLayout(kLayoutSettings);
    if (layout == nullptr) return;
    Box->BeginText(layout, 0, PendingFontName.c_str());
    layout->ColorIndex = colourIndex(TTextColour::Text);
    Box->DrawLayoutText(nullptr, layout);
}

void TMainForm::CloseSettings() {
    ConfigMenu.reset();
    if (PendingFontName != CurrentFontName || FontChanged) {
        CurrentFontName = PendingFontName;
        System.SetFontName(CurrentFontName);
        for (int i = 0; i < Box->LayoutCount(); ++i) Box->SetLayoutFont(Box->LayoutAt(i), CurrentFontName);
        Box->MainFont->Name = CurrentFontName;
        Box->ClearGlyphCache();
    }
    RestoreScreen(0);
    ShellState = PanelReturnState;
    if (ShellState == ssPlaying || ShellState == ssRecollection) {
        if (SysMenu) SysMenu->SetLocked(false);
        if (WinMenu) {
            WinMenu->SetLocked(false);
            WinMenu->HitTest(LastX, LastY);
            WinMenu->Draw();
        }
    }
    if (ShellState == ssTitle && TitleMenu) {
        TitleMenu->SetLocked(false);
        TitleMenu->HitTest(LastX, LastY);
        TitleMenu->Draw();
    }
    TitlePaused = false;
    Player->SetPaused(SysMenuPaused);
    Player->NotifyRedraw();
}
