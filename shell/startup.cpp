// Construction, FormCreate, showing, painting, closing and FormDestroy.
#include <ctime>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tmenuman.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/random.h"
#include "player/scnnumbers.h"
#include "player/scnsound.h"
#include "player/textlayouts.h"
#include "shell/datafiles.h"
#include "shell/mainform.h"
#include "shell/savepanel.h"
#include "shell/strings.h"

using namespace shell_text;

namespace {

// The two sizes serve the smallest desktop the constructor accepts, the back buffer and the Store
// copy. Store is blitted to and from the back buffer at 0, 0, so they must stay equal.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// A directory given as a game path with exactly one trailing separator.
std::string withSeparator(std::string dir) {
    // The emptiness test comes first because back() may not be called on an empty string. "Data"
    // becomes "Data/", "Data\" stays as it is, and an empty dir becomes "/".
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
    return dir;
}

}  // namespace

TMainForm::TMainForm(const TShellServices& services, const TProgramStart& start)
    : Window(services.Window),
      Sound(services.Sound),
      Clock(services.Clock),
      Random(services.Random),
      Drives(services.Drives) {
    // The frame step and the animations draw from the generator seeded here.
    Random->seed(static_cast<std::uint32_t>(std::time(nullptr)));
    InFrame = true;
    NotReady = true;

    readDesktopSize();
    if (DesktopWidth < kScreenWidth || DesktopHeight < kScreenHeight) {
        plat::dialogs().showMessage(kScreenTooSmall);
        Terminated = true;
        return;
    }

    FontList = {kGothic, kMincho};

    // The data directory: the program's own, or the first argument when the
    // main archive lies there.
    BaseDir = withSeparator(start.ProgramDir);
    if (!start.Args.empty()) {
        // A relative directory is taken from where the program was started:
        // it must still name the data once that is the current directory.
        std::string argument = start.Args.front();
        if (!argument.empty() && argument.front() != '/') argument = withSeparator(plat::currentDirectory()) + argument;
        const std::string candidate = withSeparator(argument);
        if (plat::fileExists(candidate + data_files::kMainArchive)) BaseDir = candidate;
    }
    plat::setCurrentDirectory(BaseDir);

    TitlePaused = false;
    SkipQuitConfirm = false;
}

// FormDestroy guards itself with Destroyed, so an earlier explicit call does no harm.
TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::readDesktopSize() {
    const plat::DisplaySize size = Window->desktopSize();
    DesktopWidth = size.width;
    DesktopHeight = size.height;
}

void TMainForm::FormCreate() {
    if (!LocateDataFiles()) {
        Terminated = true;
        return;
    }

    System.EnsureDefaults();
    if (smallDesktop()) System.FullScreenSetting = 1;
    if (System.SystemCursor == 0) Window->setCursor(plat::CursorShape::Default);

    Box = std::make_unique<TDIBBox>();
    Box->CreateScreen(kScreenWidth, kScreenHeight);
    Box->SetUseMMX(true);

    // Sound: every result is ignored; without a device the game runs silent.
    Sound->Init(Window->nativeHandle());
    Sound->LoadWSM(WsmPath.c_str());
    Sound->SetWSMVolume(System.MusicVolume);
    Sound->SetWavVolume(System.SeVolume);
    Sound->SetVoiceVolume(System.VoiceVolume);
    Sound->SetWSMEnabled(System.MusicOn() ? 1 : 0);
    Sound->SetVoiceEnabled(System.VoiceOn() ? 1 : 0);
    Sound->SetWavEnabled(System.EffectsOn() ? 1 : 0);

    Player = std::make_unique<TScnPlay>();
    Player->SetServices(Sound, Clock, Random);
    Player->AttachScreen(Box.get());
    BindPlayerHooks();
    Player->SetTextSpeed(System.TextSpeed);
    Player->SetAutoTextSpeed(System.TextSpeed);
    Player->SetAutoWait(System.AutoWait);
    Player->SetLineWait(System.LineWait);
    Player->SetEffectLevel(System.EffectsOff);

    Player->SetSkipRead(System.SkipAll != 0);
    Player->ReadOnlySkip = true;

    // The archives go to the player, which owns them; the required two were
    // opened when the data files were located above.
    Player->ScnArchive = std::move(FoundScenarioArchive);
    Player->LoadFlagTables();
    auto images = std::make_unique<TArcLoad>();
    images->Open(BmxPath);
    Player->ImageArchive = std::move(images);
    MainArchive = FoundMainArchive.get();
    Player->DataArchive = std::move(FoundMainArchive);

    Player->SetVoiceArchive(VpkPath.c_str());
    Player->LoadHistoryScrollBar("Data\\VscrBar.mbf");

    // The message font: the settings' face when it is offered, else the first.
    CurrentFontName = System.FontNameText();
    auto indexOf = [this](const std::string& face) {
        for (std::size_t i = 0; i < FontList.size(); ++i)
            if (FontList[i] == face) return static_cast<int>(i);
        return -1;
    };
    FontIndex = indexOf(CurrentFontName);
    if (FontIndex < 0) {
        CurrentFontName = kGothic;
        FontIndex = indexOf(CurrentFontName);
        if (FontIndex < 0) {
            FontList.push_back(CurrentFontName);
            FontIndex = static_cast<int>(FontList.size()) - 1;
        }
    }
    Box->MainFont->Name = CurrentFontName;
    Box->MainFont->Height = -28;
    Box->CreateSharedGlyphCache(1024);

    createLayouts();

    if (!Box->CheckGlyphOutline()) System.NoGrayGlyphs = 1;
    Box->AntiAliasText = System.NoGrayGlyphs == 0;
    Box->TextEdgeColour = System.TextEdge != 0;
    Box->TextOutline = System.TextOutline != 0;

    TitleMenu.reset();
    ConfigMenu.reset();
    Dialog.reset();
    Player->VoiceMutes = System.VoiceMutes;
    Player->CgSeen = System.CgSeen;
    Player->SceneSeen = System.SceneSeen;
    Player->ReadBits = System.ReadMessages;

    loadInterfaceSounds();
    loadPanels();
    BindPanelClicks();

    // The message window's click-wait and page-wait icons.
    if (MainArchive->OpenFile("data\\cursor.bal")) {
        Box->LoadBal(MainArchive->Handle, "CURSOR");
        MainArchive->Detach();
    }

    FrameTime = Clock->nowMs();
    FrameDeadline = 0;
    ShellState = ssStartUp;
    SubState = 0;
    ModeSwitching = false;
    NotReady = true;
    InFrame = false;

    SavePanel = std::make_unique<TSavePanel>(*this);
    Store = Box->CreateSurface(kScreenWidth, kScreenHeight, "Store");
    if (WinMenu) WinMenu->SetEnabled(buttonIndex(TWinButton::QuickLoad), plat::fileExists(QuickSavePath()));
}

void TMainForm::createLayouts() {
    for (const TTextLayoutDef& row : TextLayoutTable()) {
        tagTXTLAYOUT* layout = Box->AddTextLayout();
        ApplyLayoutDef(*layout, row, CurrentFontName.c_str());
        if (row.FrameImage != nullptr) {
            // Frame images are loaded once and shared by the layouts naming them.
            TDIBUnit* frame = Box->FindImage(row.FrameImage);
            if (frame == nullptr) {
                const std::string entry = std::string("DATA\\") + row.FrameImage;
                if (MainArchive->OpenFile(entry)) {
                    frame = Box->LoadNamedImage(MainArchive->Handle, row.FrameImage);
                    MainArchive->Detach();
                } else {
                    frame = Box->LoadNamedImageFile(entry);
                }
            }
            layout->Frame = frame;
        }
        Box->CalcLayoutRect(layout);
        Box->AssignGlyphCache(layout, layout->Name == kLayoutSettings ? 32 : 1024);
    }
}

void TMainForm::loadInterfaceSounds() {
    static constexpr const char* kSounds[][2] = {{"SE\\A1_19288", "click"}, {"SE\\A1_19290", "focus"}};
    for (const auto& [entry, name] : kSounds) {
        if (!MainArchive->OpenFile(entry)) continue;
        // Opening served only to find the entry. The sound library is given the archive's file
        // name with the entry's offset and size, so the handle is not needed.
        MainArchive->Close();
        Sound->LoadStaticWav(MainArchive->FileName.c_str(), MainArchive->EntryOffset, MainArchive->EntrySize, name);
    }
}

void TMainForm::loadPanels() {
    SysMenu = Player->LoadMenu("data\\SysMenu.mbf");
    if (SysMenu) {
        SysMenu->SetVisible(false);
        SysMenu->CancelByRightButton = true;
        SysMenu->SetActive(false);
        SysMenu->OnSound = [this](int kind) { MenuSound(kind); };
        if (const TDIBUnit* base = SysMenu->GetBackground()) {
            SysMenuImage = base->Clone();
            SysMenuCanvas = std::make_unique<TDIBUnit>();
            SysMenuCanvas->Create(base->Width, base->Height, 24);
            SysMenuCanvas->X = base->X;
            SysMenuCanvas->Y = base->Y;
            SysMenu->SetBackground(SysMenuCanvas.get());
        }
        SysMenu->SetEnabled(0, false);
        SysMenu->SetEnabled(3, false);
    }

    WinMenu = Player->LoadMenu("data\\WinMenu.mbf");
    if (WinMenu) {
        WinMenu->OnDraw = [this](TMenuMan& menu) { WinMenuDrawHook(menu); };
        WinMenu->SetBackground(nullptr);
        WinMenu->BackSurface = Player->BgSurface;
        WinMenu->SetVisible(false);
        WinMenu->SetToggle(buttonIndex(TWinButton::Skip), true);
        WinMenu->SetToggle(buttonIndex(TWinButton::Auto), true);
        WinMenu->OnSound = [this](int kind) { MenuSound(kind); };
        WinMenu->SetEnabled(buttonIndex(TWinButton::QuickLoad), false);
        WinMenu->SetEnabled(buttonIndex(TWinButton::QuickSave), false);
    }
}

void TMainForm::FormShow() { NotReady = false; }

void TMainForm::FormPaint() {
    if (Box) Box->DrawTo(*Window, nullptr);
}

// Every resize is refused; the back buffer has a fixed size.
void TMainForm::FormCanResize(int, int, bool& resize) { resize = false; }

// Skipping stops even if the user then cancels. With SkipQuitConfirm set, canClose keeps the value
// the caller gave it.
void TMainForm::FormCloseQuery(bool& canClose) {
    if (Player) Player->SetSkip(false);
    if (SkipQuitConfirm) return;
    canClose = plat::dialogs().askOkCancel(kCaption, kQuitQuestion) == plat::Answer::Ok;
}

void TMainForm::FormClose() {
    if (FullScreen) Window->setFullScreen(false);
    SaveDone();
}

// Nothing is kept on closing: the settings live in memory only.
void TMainForm::SaveDone() {}

// Only marks the form as closed; the objects live on until FormDestroy.
void TMainForm::Close() {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) return;
    FormClose();
    Closed = true;
}

// Also runs after a constructor or FormCreate that gave up early, so each step has to cope with
// members that were never filled.
void TMainForm::FormDestroy() {
    if (Destroyed) return;
    Destroyed = true;
    StopMovie();
    Sound->Close();
    Clock->sleepMs(10);
    SavePanel.reset();
    ExtrasMenu.reset();
    ExtrasPageMenu.reset();
    TitleMenu.reset();
    // The menu goes before the canvas it uses as its background.
    SysMenu.reset();
    SysMenuImage.reset();
    SysMenuCanvas.reset();
    WinMenu.reset();
    // The player frees the archives; the engine every surface, image, layout
    // and animation set ("Store" and "CURSOR" among them).
    MainArchive = nullptr;
    // Frees the archives, and has to come before the box whose screen the player is attached to.
    Player.reset();
    Store = nullptr;
    Box.reset();
    ConfigMenu.reset();
    Dialog.reset();
    Clock->sleepMs(200);
}
