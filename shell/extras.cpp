// The extras screens: the CG gallery with its full-screen viewer, the music
// room, the recollection of seen scenes, and the staff roll that scrolls a
// credits picture beside the running scenario. Nothing in the program opens
// them; they are the screens such an entry opens.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "graphics/dibbox.h"
#include "graphics/dibunit.h"
#include "graphics/geometry.h"
#include "graphics/tmenuman.h"
#include "player/scnsound.h"
#include "shell/mainform.h"
#include "shell/strings.h"

namespace {

using namespace shell_text;

constexpr char kCgModePack[] = "Data\\CGmode.mbf";
// ExtrasTabClick reads a single digit from a tab name such as P3, so a count above 9 would need a
// change there too.
constexpr int kCgPages = 9;
constexpr int kRecollectionPages = 5;
constexpr int kMusicTracks = 13;
// The CG page's background lies this far down the screen.
constexpr int kCgPageTop = 144;

// The credits strip covers x 320 to 639 and y 0 to 479. StaffRollStep clips the scenario to the
// 320 columns left of it, so the two do not paint over each other.
constexpr int kRollTop = 0;
constexpr int kRollRows = 480;
constexpr int kRollLeft = 320;
constexpr int kRollColumns = 320;
constexpr std::int64_t kRollMs = 85000;

// The whole text as a decimal number; 0 when it is none.
int numberOf(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must reach the end of the text, so "07" gives 7 but "7a" gives 0. Empty text and
    // a value too large for int also end as 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The characters from position 1 (the second) on, at most count of them, as a number.
int numberAfterFirst(const std::string& name, std::size_t count) {
    // "m07" with count 2 gives 7. The length test matters for an empty name, where substr from
    // position 1 would throw.
    return name.size() < 2 ? 0 : numberOf(std::string_view(name).substr(1, count));
}

std::string cgPagePack(int page) { return plat::numberedName("Data\\CG_P", page, ".mbf"); }

std::string trackItem(int track) {
    char name[8];
    std::snprintf(name, sizeof name, "m%02d", track);
    return name;
}

// A CG item's pictures: "EV\" base, then "EV\" base "_" c for each suffix character c.
std::vector<std::string> cgPictures(const std::string& itemName) {
    // An item "ev01,ab" gives ev01, ev01_a and ev01_b; text after a second comma is ignored. The
    // names come back without the folder, which the callers put in front. The base is added in
    // every case, so the list is never empty.
    const std::size_t comma = itemName.find(',');
    const std::string base = itemName.substr(0, comma);
    std::vector<std::string> out = {base};
    if (comma != std::string::npos) {
        const std::size_t next = itemName.find(',', comma + 1);
        const std::string suffixes = itemName.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
        for (char c : suffixes) out.push_back(base + "_" + c);
    }
    return out;
}

// An item the panel does not have is passed over, so callers can run through P1 to P9 or m01 to
// m13 whatever the pack contains.
void check(TMenuMan& menu, std::string_view item, bool value) {
    const int index = menu.IndexOfItem(item);
    if (index >= 0) menu.SetChecked(index, value);
}

}  // namespace

// ----- common ----------------------------------------------------------------

std::unique_ptr<TMenuMan> TMainForm::loadExtrasMenu(const std::string& pack, void (TMainForm::*click)(int)) {
    std::unique_ptr<TMenuMan> menu = Player->LoadMenu(pack.c_str());
    if (!menu) return menu;
    menu->OnClick = [this, click](int index) { (this->*click)(index); };
    menu->OnSound = [this](int kind) { MenuSound(kind); };
    menu->CancelByRightButton = true;
    return menu;
}

// The page goes first and the tabs are painted over it. The mouse handlers ask the two in the
// opposite order, so the panel on top gets the first chance at a press.
void TMainForm::drawExtras() {
    if (ExtrasPageMenu) ExtrasPageMenu->Draw();
    if (ExtrasMenu) ExtrasMenu->Draw();
    RequestRedraw();
}

bool TMainForm::ExtrasMouseDown(plat::MouseButton button, TShiftState, int x, int y) {
    if (ExtrasMenu && ExtrasMenu->MouseDown(button, x, y)) return true;
    return ExtrasPageMenu && ExtrasPageMenu->MouseDown(button, x, y);
}

bool TMainForm::ExtrasMouseMove(TShiftState, int x, int y) {
    if (ExtrasMenu && ExtrasMenu->MouseMove(x, y)) return true;
    return ExtrasPageMenu && ExtrasPageMenu->MouseMove(x, y);
}

// GoToTitle also ends the scenario and puts the music back to the setting, which matters after the
// music room has forced it on.
void TMainForm::CloseExtras() {
    ExtrasMenu.reset();
    ExtrasPageMenu.reset();
    GoToTitle(false);
}

// ----- the CG gallery ----------------------------------------------------------

void TMainForm::OpenCgMode() {
    // Both panels first: without them the screen cannot be shown or left.
    std::unique_ptr<TMenuMan> menu = loadExtrasMenu(kCgModePack, &TMainForm::ExtrasTabClick);
    // The page pack is loaded here just to learn whether it can be; the result is dropped and
    // LoadCgPage loads it again. No state has changed yet, so a failure leaves the current screen
    // as it was.
    if (!menu || !Player->LoadMenu(cgPagePack(CgPage).c_str())) return;
    ExtrasMode = 1;
    ExtrasMenu = std::move(menu);
    check(*ExtrasMenu, "CG", true);
    LoadCgPage();
}

// Builds the new page beside the old one and swaps it in once it has loaded. A page number out of
// range or a failed load leaves ExtrasPageMenu untouched, and ExtrasTabClick relies on that to
// notice the failure.
void TMainForm::LoadCgPage() {
    std::unique_ptr<TMenuMan> page;
    if (CgPage >= 1 && CgPage <= kCgPages) page = loadExtrasMenu(cgPagePack(CgPage), &TMainForm::ExtrasPageClick);
    if (!page) return;
    ExtrasPageMenu = std::move(page);
    if (ExtrasMenu) {
        for (int n = 1; n <= kCgPages; ++n) check(*ExtrasMenu, plat::numberedName("P", n), n == CgPage);
        check(*ExtrasMenu, "CG", true);
    }
    if (ExtrasPageMenu) {
        TDIBUnit* cover = ExtrasMenu ? ExtrasMenu->GetPartImage(0) : nullptr;
        for (int i = 0; i < ExtrasPageMenu->ItemCount(); ++i) {
            const std::string name = ExtrasPageMenu->GetItemName(i);
            if (name.rfind("ev", 0) != 0) continue;
            // One seen picture of the set is enough to keep the item enabled.
            bool seen = false;
            for (const std::string& picture : cgPictures(name)) {
                if (Player->IsCgSeen(("EV\\" + picture).c_str())) {
                    seen = true;
                    break;
                }
            }
            if (seen) continue;
            ExtrasPageMenu->SetEnabled(i, false);
            // The item's position counts from the top of the screen, while the background starts
            // kCgPageTop rows down: a place at Y 200 is covered at row 56 of the background.
            const TDIBUnit* place = ExtrasPageMenu->GetPackImage(i);
            TDIBUnit* background = ExtrasPageMenu->GetBackground();
            if (cover != nullptr && place != nullptr && background != nullptr)
                Box->Blt(background, cover, place->X, place->Y - kCgPageTop);
        }
    }
    drawExtras();
}

void TMainForm::ExtrasPageClick(int index) {
    const std::string name = ExtrasPageMenu ? ExtrasPageMenu->GetItemName(index) : std::string();
    if (index == TMenuMan::kClickCancel || name == kTabTitle) {
        CloseExtras();
    } else if (name == "CG") {
        OpenCgMode();
    } else if (name == "BGM") {
        OpenMusicRoom();
    } else if (name == kTabRecollection) {
        OpenRecollection();
    } else {
        openCgViewer(name);
    }
}

// ----- the CG viewer ---------------------------------------------------------------

void TMainForm::openCgViewer(const std::string& itemName) {
    CgViewList = cgPictures(itemName);
    CgViewIndex = 0;
    // The panels are locked, not dropped, so CgViewerNext can return to the same gallery page.
    // Until then FormMouseDown sends presses to CgViewerNext by way of ssCgView.
    if (ExtrasPageMenu) ExtrasPageMenu->SetLocked(true);
    if (ExtrasMenu) ExtrasMenu->SetLocked(true);
    ShellState = ssCgView;
    showCgViewEntry();
}

void TMainForm::showCgViewEntry() {
    Player->LoadPicture(("EV\\" + CgViewList[static_cast<std::size_t>(CgViewIndex)]).c_str(), 0, 0, 0);
    if (Player->Planes[0] != nullptr) Box->Blt(nullptr, Player->Planes[0], 0, 0);
    RequestRedraw();
}

// Each press moves on by one picture, and the press after the last one returns to the gallery, so
// an item with two variants takes three presses to leave. Variants are shown without asking
// whether they were seen.
void TMainForm::CgViewerNext() {
    ++CgViewIndex;
    if (CgViewIndex < static_cast<int>(CgViewList.size())) {
        showCgViewEntry();
        return;
    }
    ShellState = ssExtras;
    if (ExtrasPageMenu) ExtrasPageMenu->SetLocked(false);
    if (ExtrasMenu) ExtrasMenu->SetLocked(false);
    // FormMouseMove kept LastX and LastY current during the viewer but passed no moves to these
    // panels, so the item under the pointer has to be found anew.
    if (ExtrasPageMenu) ExtrasPageMenu->HitTest(LastX, LastY);
    if (ExtrasMenu) ExtrasMenu->HitTest(LastX, LastY);
    drawExtras();
}

// ----- the music room ----------------------------------------------------------------

void TMainForm::OpenMusicRoom() {
    std::unique_ptr<TMenuMan> menu = loadExtrasMenu(kMusicRoomPack, &TMainForm::ExtrasTabClick);
    if (!menu) return;
    ExtrasMode = 2;
    MusicRoomTrack = -1;
    Sound->StopWSM();
    // Music is switched on here whatever the setting says; startRecollectionScene and GoToTitle go
    // back to System.MusicOn.
    Sound->SetWSMEnabled(1);
    ExtrasMenu = std::move(menu);
    ExtrasPageMenu.reset();
    check(*ExtrasMenu, "BGM", true);
    drawExtras();
}

// ----- the recollection ----------------------------------------------------------------

void TMainForm::OpenRecollection() {
    if (RecollectionPage < 1 || RecollectionPage > kRecollectionPages) return;
    std::unique_ptr<TMenuMan> menu = loadExtrasMenu(
        std::string("Data\\") + kRecollectionPacks[RecollectionPage - 1], &TMainForm::ExtrasTabClick);
    if (!menu) {
        // The screen shown before (the recollection itself after a scene) stays.
        drawExtras();
        return;
    }
    ExtrasMode = 3;
    ExtrasPageMenu.reset();
    ExtrasMenu = std::move(menu);
    check(*ExtrasMenu, kTabRecollection, true);
    MarkRecollectionItems(*ExtrasMenu);
    drawExtras();
}

void TMainForm::LoadRecollectionPage() { OpenRecollection(); }

void TMainForm::MarkRecollectionItems(TMenuMan& menu) {
    // Page 1 has its own prefix for the seen marks, and startRecollectionScene makes the same
    // split for the scene entries, so the two must change together.
    const char* seenPrefix = RecollectionPage == 1 ? kSceneSeenA : kSceneSeenB;
    for (int i = 0; i < menu.ItemCount(); ++i) {
        const std::string name = menu.GetItemName(i);
        // Scene items have plain numbers as names; the tabs, NEXT and PREV convert to 0 and are
        // left enabled.
        if (numberOf(name) == 0) continue;
        if (!Player->IsSceneSeen((seenPrefix + name).c_str())) menu.SetEnabled(i, false);
    }
}

void TMainForm::startRecollectionScene(const std::string& itemName) {
    ShellState = ssRecollection;
    Sound->SetWSMEnabled(System.MusicOn() ? 1 : 0);
    EndMeaning = TEndMeaning::Recollection;
    if (WinMenu) WinMenu->SetLocked(false);
    if (SysMenu) SysMenu->SetLocked(false);
    const std::string entry = (RecollectionPage == 1 ? kSceneEntryA : kSceneEntryB) + itemName;
    Player->StartScenario(entry.c_str());
}

void TMainForm::RecollectionEnded() {
    if (WinMenu) WinMenu->SetLocked(true);
    if (SysMenu) SysMenu->SetLocked(true);
    EndMeaning = TEndMeaning::Nothing;
    Player->EndScenario();
    SubState = 0;
    ShellState = ssExtras;
    OpenRecollection();
}

// ----- the tabs and the screens' own items ------------------------------------------------

void TMainForm::ExtrasTabClick(int index) {
    const std::string name =
        index == TMenuMan::kClickCancel || !ExtrasMenu ? std::string() : ExtrasMenu->GetItemName(index);
    const bool cancel = index == TMenuMan::kClickCancel;
    // Answers true when the click has been dealt with; the screen's own tab counts as dealt with
    // and does nothing. The panels may have been replaced by then, so the callers stop at true.
    const auto tabs = [&](std::string_view own) {
        if (name == own) return true;
        if (name == "CG") {
            OpenCgMode();
        } else if (name == "BGM") {
            OpenMusicRoom();
        } else if (name == kTabRecollection) {
            OpenRecollection();
        } else if (name == kTabTitle) {
            CloseExtras();
        } else {
            return false;
        }
        return true;
    };
    switch (ExtrasMode) {
    case 0:
        if (index == 0) OpenCgMode();
        if (index == 1) OpenMusicRoom();
        if (index == 2) OpenRecollection();
        if (cancel) CloseExtras();
        break;
    case 1:
        if (cancel) {
            CloseExtras();
        } else if (!tabs("CG") && name.rfind('P', 0) == 0) {
            // "P3" gives 3; a name without a digit in second place gives 0, which LoadCgPage
            // refuses.
            const int page = name.size() >= 2 && name[1] >= '0' && name[1] <= '9' ? name[1] - '0' : 0;
            if (page != CgPage) {
                // A page without its pack leaves the page shown as it is.
                const int shown = CgPage;
                // The old page is still owned while the new one is built, so an equal address
                // afterwards proves that no page was swapped in. CgPage then goes back, to stay in
                // step with the panel shown.
                const TMenuMan* before = ExtrasPageMenu.get();
                CgPage = page;
                LoadCgPage();
                if (ExtrasPageMenu.get() == before) CgPage = shown;
            }
        }
        break;
    case 2:
        if (tabs("BGM")) break;
        if (name == "STOP") {
            if (MusicRoomTrack > 0) {
                Sound->StopWSM();
                check(*ExtrasMenu, trackItem(MusicRoomTrack), false);
                drawExtras();
            }
            break;
        }
        MusicRoomTrack = numberAfterFirst(name, 2);
        if (MusicRoomTrack > 0) {
            Sound->PlayWSM(MusicRoomTrack);
            // Ticks the chosen track and clears the mark of the one played before.
            for (int i = 1; i <= kMusicTracks; ++i) check(*ExtrasMenu, trackItem(i), i == MusicRoomTrack);
        }
        drawExtras();
        break;
    case 3:
        if (cancel) {
            CloseExtras();
        } else if (tabs(kTabRecollection)) {
            break;
        } else if (name == "NEXT" || name == "PREV") {
            RecollectionPage = name == "NEXT" ? 2 : 1;
            LoadRecollectionPage();
        } else {
            startRecollectionScene(name);
        }
        break;
    default: break;
    }
}

// ----- the staff roll -------------------------------------------------------------------------

void TMainForm::StaffRollStep() {
    // FormMouseDown sets 99 on a right press; the jump itself is made here, within the frame step.
    if (SubState == 99) {
        Player->JumpTo("exit");
        SubState = 0;
        return;
    }
    // State 1 asks for a start. Taking the start from FrameTime makes the first offset 0, and the
    // same call goes on into state 2.
    if (SubState == 1) {
        StaffRollStart = FrameTime;
        StaffRollOffset = 0;
        SubState = 2;
        Box->ScreenClip = TRect {0, 0, kRollColumns, kRollRows};
        Box->ScreenClipOn = true;
    }
    if (SubState != 2 || !StaffRollImage) return;
    const int height = StaffRollImage->Height;
    // The unsigned difference stays right when the millisecond clock wraps, and 64 bits keep the
    // product below from overflowing. For a picture 4880 rows high, 42500 ms gives 42500 * 4400 /
    // 85000 = 2200.
    const std::int64_t elapsed = static_cast<std::uint32_t>(FrameTime - StaffRollStart);
    int offset = static_cast<int>(elapsed * (height - kRollRows) / kRollMs);
    if (offset == StaffRollOffset) return;
    // A late frame can overshoot: at 85100 ms a picture of 4880 rows gives 4405, which is cut to
    // 4400 so that the last 480 rows are shown. State 0 stops the scroll, but the final position
    // is still drawn below.
    if (offset + kRollRows >= height) {
        offset = height - kRollRows;
        Box->ScreenClipOn = false;
        SubState = 0;
    }
    StaffRollOffset = offset;
    StaffRollDraw();
}

void TMainForm::StaffRollDraw() {
    TDIBUnit* screen = Box->BackBuffer.get();
    TDIBUnit* image = StaffRollImage.get();
    screen->AddDirty(kRollLeft, kRollTop, kRollColumns, kRollRows);
    // The picture's rows are 8-bit palette indices, at least 320 of them.
    const bool drawable = image != nullptr && image->BitCount() == 8 && image->Width >= kRollColumns;
    if (drawable) {
        const std::uint8_t* palette = image->Palette();
        for (int y = 0; y < kRollRows; ++y) {
            const std::uint8_t* row = image->ScanLine(StaffRollOffset + y);
            std::uint8_t* out = screen->ScanLine(kRollTop + y);
            if (row == nullptr || out == nullptr) continue;
            out += kRollLeft * 3;
            // The first index of a row serves as a flag, not as a pixel: 0 blackens the whole row
            // without looking at the rest.
            if (row[0] == 0) {
                std::fill(out, out + kRollColumns * 3, std::uint8_t {0});
                continue;
            }
            for (int x = 1; x < kRollColumns; ++x) {
                // Palette entries take 4 bytes and screen pixels 3, so the fourth byte is dropped.
                // Since column 0 is the flag, picture column 1 lands on screen column 320.
                const std::uint8_t* colour = palette + row[x] * 4;
                std::uint8_t* px = out + (x - 1) * 3;
                px[0] = colour[0];
                px[1] = colour[1];
                px[2] = colour[2];
            }
        }
    }
    Player->NeedRedraw = true;
}
