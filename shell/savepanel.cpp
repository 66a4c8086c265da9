// The save/load screen: two panels (the mode, execute, back and page buttons,
// and the page of four slots), slot canvases drawn from the files' headers,
// and saving and loading through the player.
#include "shell/savepanel.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/tmenuman.h"
#include "graphics/txtlayout.h"
#include "platform/text.h"
#include "platform/files.h"
#include "shell/mainform.h"
#include "shell/strings.h"

namespace {

constexpr char kMainMenuPack[] = "Data\\SaveMenu.mbf";
// FindLatest stops at this file, so a newer save in files 20 to 48 does not decide the opening
// page.
constexpr int kLatestSearchFiles = 19;
constexpr int kThumbX = 59;
constexpr int kThumbY = 10;
constexpr int kTitleColour = 6;
constexpr int kPreviewColour = 15;
// Pages from this one on cannot be saved into.
constexpr int kFirstLockedSavePage = 5;

// Pages count from 0 but pack names from 1, so page 0 loads the pack numbered 1.
std::string pagePack(int page) { return std::string("Data\\") + shell_text::kSavePageStem + std::to_string(page + 1) + ".mbf"; }

// A DOS date and time as "yyyy/mm/dd hh:nn".
std::string formatDosDate(std::int32_t stamp) {
    // The cast to unsigned comes first so that the shift brings in no sign bits. In the low half,
    // 0x6BC0 gives 0x6BC0 >> 11 = 13 and (0x6BC0 >> 5) & 63 = 30, shown as 13:30; the lowest five
    // bits, the seconds, are dropped.
    const auto date = static_cast<std::uint32_t>(stamp) >> 16;
    const auto time = static_cast<std::uint32_t>(stamp) & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                  time >> 11, (time >> 5) & 63);
    return text;
}

bool isKey(int key, int a, int b) { return key == a || key == b; }

}  // namespace

// Player and Box are borrowed from the form's owning pointers, so the form must have made both
// before the panel and must keep them while it is in use.
TSavePanel::TSavePanel(TMainForm& form) : Player(form.Player.get()), Box(form.Box.get()), Form(form) {}

// Defined here because the header only forward-declares the menu and surface types, and deleting
// them needs the full types.
TSavePanel::~TSavePanel() = default;

// File numbers start at 1. BaseDir already ends in a separator, so none is added.
std::string TSavePanel::SlotPath(int fileNumber) const {
    return Form.BaseDir + "Saves\\Tovan" + std::to_string(fileNumber) + ".Sav";
}

// ----- opening and closing ---------------------------------------------------

bool TSavePanel::Open(bool saveMode) {
    SaveMode = saveMode;
    if (!MainMenu) MainMenu = Player->LoadMenu(kMainMenuPack);
    Latest = FindLatest();
    // File 7 gives (7 - 1) / 4 = page 1, and further down (7 - 1) % 4 = slot 2. With no save
    // found, page 0 opens and no slot is selected.
    const int firstPage = Latest > 0 ? (Latest - 1) / kSlotsPerPage : 0;
    // Without its panels the screen has nothing to show or to leave by.
    if (!MainMenu || !Player->LoadMenu(pagePack(firstPage).c_str())) {
        // The page pack was loaded only to prove that it exists; ShowPage loads it again. Dropping
        // the main menu leaves nothing behind from the failed attempt.
        MainMenu.reset();
        return false;
    }
    MainMenu->OnClick = [this](int index) { MenuSelect(index); };
    MainMenu->OnSound = [this](int kind) { Form.MenuSound(kind); };

    const char* mode = SaveMode ? "SAVE" : "LOAD";
    const char* other = SaveMode ? "LOAD" : "SAVE";
    MainMenu->DrawPart(mode);
    // The other mode's button is disabled, so the mode chosen by the caller holds until the screen
    // is opened again.
    MainMenu->SetEnabled(MainMenu->IndexOfItem(other), false);
    MainMenu->SetToggle(MainMenu->IndexOfItem(mode), true);
    MainMenu->SetChecked(MainMenu->IndexOfItem(mode), true);
    setExec(false);
    MainMenu->OnDraw = [this](TMenuMan&) { RedrawTitle(); };

    // Must exist before ShowPage runs: DrawSlot marks every slot empty while there is no Thumb to
    // read into.
    Thumb = std::make_unique<TDIBUnit>();
    Thumb->Create(TScnSaveImage::kThumbWidth, TScnSaveImage::kThumbHeight, 24);
    // Captured before ShowPage draws any slot, so that each later page can be laid over a clean
    // copy instead of over the previous page.
    Backdrop = std::make_unique<TDIBUnit>();
    Backdrop->Create(Box->BackBuffer->Width, Box->BackBuffer->Height, 24);
    Box->HalfBlt(Backdrop.get(), nullptr, 0, 0);

    Selected = -1;
    SlotEmpty.fill(false);
    Page = firstPage;
    ShowPage();
    // Has to follow ShowPage, which clears the selection.
    if (Latest > 0) SelectSlot((Latest - 1) % kSlotsPerPage);
    Active = true;
    Closed = false;
    return true;
}

// A second call does nothing. The form is not told from here: callers follow up with
// SavePanelClosed or AfterLoad, depending on how the screen was left.
void TSavePanel::Close() {
    if (!Active) return;
    Active = false;
    Closed = true;
    MainMenu.reset();
    PageMenu.reset();
    Thumb.reset();
    Backdrop.reset();
}

int TSavePanel::FindLatest() {
    int latest = 0;
    std::int32_t newest = 0;
    for (int n = 1; n <= kLatestSearchFiles; ++n) {
        plat::File file = plat::File::openRead(SlotPath(n));
        if (!file) continue;
        std::uint8_t magic[4] = {};
        // Only the leading magic is checked here, so a file with a damaged header further on can
        // still be picked.
        if (!file.readExact(magic) || !std::equal(magic, magic + 4, scnsave::kMagicText)) continue;
        const std::int32_t stamp = file.dosDateTime();
        // The first match is taken whatever its stamp, even a negative one. On equal stamps the
        // lower file number stays, since only a greater stamp replaces it.
        if (latest == 0 || stamp > newest) {
            latest = n;
            newest = stamp;
        }
    }
    return latest;
}

// ----- pages and slots -------------------------------------------------------

void TSavePanel::ShowPage() {
    PageMenu = Player->LoadMenu(pagePack(Page).c_str());
    if (PageMenu) {
        PageMenu->ShowFocus = false;
        PageMenu->OnClick = [this](int index) { SlotSelect(index); };
    }
    // Wipes the previous page's slots before the new ones are drawn.
    if (Backdrop) Box->Blt(nullptr, Backdrop.get(), 0, 0);
    if (MainMenu) {
        MainMenu->SetSelected(Page, true);
        MainMenu->SetEnabled(0, !(SaveMode && Page >= kFirstLockedSavePage));
    }
    // Page 2 covers files 9 to 12. The slots are drawn into the menu's item images, so this must
    // come before PageMenu draws them.
    for (int s = 0; s < kSlotsPerPage; ++s) DrawSlot(s, Page * kSlotsPerPage + s + 1);
    // A selection does not survive a page change, so EXEC stays off until a slot is chosen again.
    Selected = -1;
    setExec(false);
    if (MainMenu) MainMenu->Draw();
    if (PageMenu) PageMenu->Draw();
    Player->NeedRedraw = true;
}

bool TSavePanel::readSlot(int fileNumber, std::int32_t& stamp) {
    plat::File file = plat::File::openRead(SlotPath(fileNumber));
    if (!file) return false;
    // Room for the header and thumbnail only; whatever follows them in the file is not read.
    std::vector<std::uint8_t> bytes(scnsave::kThumbnail + TScnSaveImage::kThumbBytes);
    const std::int64_t got = file.read(bytes);
    if (got < 0) return false;
    // Cut to the bytes really read, so that ReadHeader can tell a short file from a full one.
    bytes.resize(static_cast<std::size_t>(got));
    std::vector<std::uint8_t> thumbnail;
    TScnSaveHeader header;
    if (!scnsave::ReadHeader(bytes, header, &thumbnail)) return false;
    // Header is replaced only on success. After a false return it still holds an earlier slot's
    // data and must not be used.
    Header = header;
    stamp = file.dosDateTime();
    const auto pixels = Thumb->PixelBytes();
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun.
    std::copy_n(thumbnail.begin(), std::min(thumbnail.size(), pixels.size()), pixels.begin());
    return true;
}

void TSavePanel::drawLine(int slot, const char* layoutName, int line, int colour, const std::string& text) {
    tagTXTLAYOUT* layout = Box->FindLayout(layoutName);
    if (layout == nullptr) return;
    // The normal and the focused image both get the text, so it stays visible when the item's
    // focus changes. PageMenu must not be null here; DrawSlot checks it.
    for (TDIBUnit* canvas : {PageMenu->GetNormalImage(slot), PageMenu->GetFocusImage(slot)}) {
        if (canvas == nullptr) continue;
        Box->BeginText(layout, line, text.c_str());
        layout->ColorIndex = colour;
        Box->DrawLayoutText(canvas, layout);
    }
}

void TSavePanel::DrawSlot(int slot, int fileNumber) {
    if (slot < 0 || slot >= kSlotsPerPage) return;
    bool& empty = SlotEmpty[static_cast<std::size_t>(slot)];
    std::int32_t stamp = -1;
    // A file that is missing and one that cannot be read end the same way, as an empty slot. The
    // pointer tests come first because readSlot writes into Thumb.
    if (!PageMenu || !Thumb || !readSlot(fileNumber, stamp)) {
        if (PageMenu) drawLine(slot, "FileT", 0, kTitleColour, shell_text::kSlotEmpty);
        empty = true;
        return;
    }
    // Thumb and Header are shared by all slots, so they must be used up before the next slot is
    // read over them.
    for (TDIBUnit* canvas : {PageMenu->GetNormalImage(slot), PageMenu->GetFocusImage(slot)})
        if (canvas != nullptr) Box->Blt(canvas, Thumb.get(), kThumbX, kThumbY);
    // A negative stamp means no usable date, and the line is left blank.
    drawLine(slot, "FileT", 0, kTitleColour, stamp < 0 ? std::string() : formatDosDate(stamp));
    drawLine(slot, "FileT", 1, kTitleColour, "    " + std::string(Header.Title.data()));
    const std::vector<std::string> previews = scnsave::PreviewLines(Header);
    for (std::size_t i = 0; i < previews.size(); ++i)
        drawLine(slot, "FileM", static_cast<int>(i), kPreviewColour, " " + previews[i]);
    empty = false;
}

void TSavePanel::SelectSlot(int slot) {
    if (slot < 0 || slot >= kSlotsPerPage) return;
    if (PageMenu && Selected >= 0) PageMenu->SetChecked(Selected, false);
    Selected = slot;
    if (PageMenu) PageMenu->SetChecked(slot, true);
    // Saving may go into any slot, filled or not; loading needs one whose header could be read.
    setExec(SaveMode || !SlotEmpty[static_cast<std::size_t>(slot)]);
    if (PageMenu) PageMenu->Draw();
    if (MainMenu) MainMenu->Draw();
    Player->NeedRedraw = true;
}

void TSavePanel::setExec(bool enabled) {
    if (MainMenu) MainMenu->SetEnabled(MainMenu->IndexOfItem("EXEC"), enabled);
}

void TSavePanel::RedrawTitle() {
    if (MainMenu) MainMenu->DrawPart(SaveMode ? "SAVE" : "LOAD");
}

// ----- clicks and executing ----------------------------------------------------

void TSavePanel::MenuSelect(int index) {
    if (!MainMenu) return;
    const std::string name = MainMenu->GetItemName(index);
    if (name == "EXEC") {
        Execute();
    } else if (name == "BACK") {
        // Closed first, so IsOpen is already false when the form takes over.
        Close();
        Form.SavePanelClosed();
    } else if (name.size() >= 2 && name[0] == 'P') {
        for (int p = 0; p < kPages; ++p) {
            // Names are compared whole, so an item that merely starts with P changes no page.
            if (name != plat::numberedName("P", p + 1)) continue;
            Page = p;
            ShowPage();
            break;
        }
    }
}

void TSavePanel::SlotSelect(int index) {
    if (!PageMenu || index < 0 || index >= kSlotsPerPage) return;
    // SelectSlot unchecks only the slot it remembers; this clears any other check mark as well.
    for (int s = 0; s < kSlotsPerPage; ++s)
        if (s != index) PageMenu->SetChecked(s, false);
    PageMenu->SetChecked(index, true);
    SelectSlot(index);
}

void TSavePanel::Execute() {
    if (Selected < 0) return;
    const std::string path = SlotPath(Page * kSlotsPerPage + Selected + 1);
    if (SaveMode) {
        Player->SaveToFile(path.c_str(), nullptr);
        Form.SaveDone();
        ShowPage();
    } else if (!SlotEmpty[static_cast<std::size_t>(Selected)]) {
        // A file that cannot be loaded is reported, and the screen stays open.
        std::unique_ptr<TScnPlay::TSavedGame> saved = Form.ReadLoadableSave(path);
        if (saved == nullptr) return;
        Player->LoadSaved(std::move(*saved));
        Close();
        Form.AfterLoad();
    }
}

// ----- input -------------------------------------------------------------------

bool TSavePanel::KeyDown(int key, TShiftState) {
    if (!IsOpen()) return false;
    if (isKey(key, plat::vk::Up, 104)) {
        // With nothing selected (-1), Up starts at slot 3 and Down at slot 0; both wrap at the
        // ends.
        SelectSlot(Selected <= 0 ? kSlotsPerPage - 1 : Selected - 1);
    } else if (isKey(key, plat::vk::Down, 98)) {
        SelectSlot(Selected < 0 || Selected >= kSlotsPerPage - 1 ? 0 : Selected + 1);
    } else if (isKey(key, plat::vk::Right, 102)) {
        Page = (Page + 1) % kPages;
        ShowPage();
    } else if (isKey(key, plat::vk::Left, 100)) {
        // Adding kPages keeps the value from going negative: from page 0, (0 + 12 - 1) % 12 = 11.
        Page = (Page + kPages - 1) % kPages;
        ShowPage();
    } else if (isKey(key, plat::vk::Escape, 105)) {
        Close();
        Form.SavePanelClosed();
    } else if (isKey(key, plat::vk::Return, plat::vk::Numpad0)) {
        // While EXEC is disabled the key is reported as not handled.
        if (!MainMenu || !MainMenu->IsEnabled(MainMenu->IndexOfItem("EXEC"))) return false;
        Execute();
    } else {
        return false;
    }
    return true;
}

bool TSavePanel::MouseDown(plat::MouseButton button, TShiftState, int x, int y) {
    if (!IsOpen()) return false;
    if (button == plat::MouseButton::Right) {
        Close();
        Form.SavePanelClosed();
        return true;
    }
    // A button taken here may close the panel or replace PageMenu, so the press must not be passed
    // on.
    if (MainMenu && MainMenu->MouseDown(button, x, y)) return true;
    return PageMenu && PageMenu->MouseDown(button, x, y);
}

bool TSavePanel::MouseMove(TShiftState, int x, int y) {
    if (!IsOpen()) return false;
    if (MainMenu && MainMenu->MouseMove(x, y)) return true;
    return PageMenu && PageMenu->MouseMove(x, y);
}

void TSavePanel::DblClick() {
    // Runs the slot already selected; without a selection Execute returns at once.
    if (IsOpen() && MainMenu && MainMenu->IsEnabled(0)) Execute();
}

// ----- the form's side ----------------------------------------------------------

void TMainForm::OpenSaveScreen(bool saveMode) {
    if (SavePanel && SavePanel->Open(saveMode)) return;
    // A missing panel or a failed Open ends like the BACK button, through SavePanelClosed, so the
    // form is not left waiting on a screen that never opened.
    SavePanelClosed();
}
