// Building, writing and restoring a save image.
#include <algorithm>
#include <cstring>

#include "graphics/arcload.h"
#include "graphics/dibbox.h"
#include "graphics/tmenuman.h"
#include "graphics/txtlayout.h"
#include "platform/files.h"
#include "player/saveformat.h"
#include "player/scnnumbers.h"
#include "player/scnplay.h"
#include "player/strings.h"

namespace {

// States whose running data a save image does not hold resume by running records.
TScnState resumableState(TScnState state) {
    switch (state) {
    case psTransition:
    case psScroll:
    case psWipe:
    case psMovieWait:
    case psTx0:
    case psScreenEffect:
        return psRun;
    default:
        return state;
    }
}

// The 160 x 120 thumbnail of a screen-size 24-bit surface: each thumbnail
// pixel is the average of the source pixels its area covers. Rows bottom-up.
void makeThumbnail(TDIBUnit* src, std::vector<std::uint8_t>& out) {
    constexpr int w = TScnSaveImage::kThumbWidth;
    constexpr int h = TScnSaveImage::kThumbHeight;
    constexpr int stride = w * 3;
    // Filled first, so a missing, empty or below 24-bit surface still yields a black thumbnail of
    // the full 57600 bytes.
    out.assign(TScnSaveImage::kThumbBytes, 0);
    if (src == nullptr || src->Width <= 0 || src->Height <= 0 || src->BytesPerPixel < 3) return;
    for (int ty = 0; ty < h; ++ty) {
        const int y0 = ty * src->Height / h;
        // At least one source row is taken, or a surface lower than 120 rows would give empty
        // ranges and a division by zero below. With 600 rows, ty 1 covers rows 5 to 9; with 60
        // rows, ty 0 and 1 both take row 0.
        const int y1 = std::max(y0 + 1, (ty + 1) * src->Height / h);
        // The top row goes to the end of the buffer: ty 0 starts at byte 119 * 480 = 57120.
        std::uint8_t* row = out.data() + static_cast<std::size_t>(h - 1 - ty) * stride;
        for (int tx = 0; tx < w; ++tx) {
            const int x0 = tx * src->Width / w;
            const int x1 = std::max(x0 + 1, (tx + 1) * src->Width / w);
            unsigned sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = src->ScanLine(y) + x0 * src->BytesPerPixel;
                for (int x = x0; x < x1; ++x, p += src->BytesPerPixel)
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            // Adding n / 2 rounds to the nearest value. For 25 source pixels with a sum of 1013,
            // (1013 + 12) / 25 gives 41, where plain division would give 40.
            for (int c = 0; c < 3; ++c) row[tx * 3 + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
}

// Appends one preview entry [length][9][text][0], cut so that it and a
// closing 0 byte fit the area; false when nothing more fits.
bool putPreviewEntry(TScnSaveHeader& h, std::size_t& at, const std::string& text) {
    // The smallest entry takes three bytes and one more must stay 0 behind it. An entry at 0 can
    // hold 251 text bytes; it then fills bytes 0 to 253 and byte 254 stays 0.
    if (at + 4 > h.Preview.size()) return false;
    const std::size_t room = std::min<std::size_t>(h.Preview.size() - at - 4, 252);
    const std::size_t n = plat::prefixAtCharBoundary(text, room).size();
    // The length counts itself, the 9 and the closing 0, so "Yes" is stored as 6, 9, Y, e, s, 0.
    h.Preview[at] = static_cast<std::uint8_t>(n + 3);
    h.Preview[at + 1] = 9;
    std::memcpy(&h.Preview[at + 2], text.data(), n);
    h.Preview[at + 2 + n] = 0;
    at += n + 3;
    return true;
}

}  // namespace

void TScnPlay::BuildSaveImage(const char* preview) {
    const bool wasPaused = Paused;
    SetPaused(true);

    auto image = std::make_unique<TScnSaveImage>();
    TScnSaveHeader& h = image->Header;
    h.ScenarioDate = ScnArchive != nullptr ? static_cast<std::uint32_t>(ScnArchive->FileDate) : 0;
    if (Box != nullptr) {
        for (std::size_t i = 0; i < 16; ++i) {
            h.TextPalette[i * 4] = Box->Palette16[i].Blue;
            h.TextPalette[i * 4 + 1] = Box->Palette16[i].Green;
            h.TextPalette[i * 4 + 2] = Box->Palette16[i].Red;
        }
    }
    SetFieldText(h.Title, ChapterTitle);

    if (preview != nullptr) {
        // From the preview count on, as much as the area holds.
        const std::size_t n = std::min<std::size_t>(std::strlen(preview), 254);
        h.PreviewCount = n > 0 ? static_cast<std::uint8_t>(preview[0]) : 0;
        if (n > 1) std::memcpy(h.Preview.data(), preview + 1, n - 1);
    } else if (!ChoiceCaptions.empty()) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < ChoiceCaptions.size() && i < 3; ++i) {
            if (!putPreviewEntry(h, at, ChoiceCaptions[i])) break;
            ++h.PreviewCount;
        }
    } else if (PlayState.WindowCount > 0) {
        const TScnWindowRec& w = PlayState.Windows[static_cast<std::size_t>(PlayState.WindowIndex)];
        // The store's first bytes as they are: a line cut at the area's end is
        // counted, and the save screen shows only the entries that are whole.
        std::memcpy(h.Preview.data(), w.TextStore.data(), 254);
        h.PreviewCount = static_cast<std::uint8_t>(std::clamp(w.LineCount, 0, 3));
    }

    makeThumbnail(MsgSurface, image->Thumbnail);

    Registers[registerIndex(TRegister::MusicTrack)] = static_cast<std::int16_t>(MusicTrack);
    image->Registers = Registers;
    image->Flags = Flags;
    image->HistoryPos = HistoryPos;
    image->HistoryCount = HistoryCount;
    image->History = History;

    PlayState.CallDepth = static_cast<std::int32_t>(CallStack.size()) + 1;
    PlayState.ChoiceCount = static_cast<std::int32_t>(std::min<std::size_t>(Choices.size(), TScnPlayState::kChoices));
    PlayState.SavedState = State;
    PlayState.SavedHostValue = HostValue;
    image->PlayState = PlayState;

    SetFieldText(image->Position.EntryName, EntryName);
    image->Position.Position = ScriptPos;
    for (const tagCALLDATA& frame : CallStack) {
        TScnPosRec rec;
        SetFieldText(rec.EntryName, frame.EntryName);
        rec.Position = frame.ReturnPos;
        image->CallStack.push_back(rec);
    }
    if (MenuA != nullptr) {
        SetFieldText(image->ScriptMenu.MbfName, MenuA->MbfName);
        image->ScriptMenu.Visible = MenuA->IsVisible() ? 1 : 0;
        image->ScriptMenu.HitX = MenuA->LastHitX;
        image->ScriptMenu.HitY = MenuA->LastHitY;
    }
    SaveImage = scnsave::Write(*image);

    SetPaused(wasPaused);
}

void TScnPlay::SaveToFile(const char* path, const char* preview) {
    // Runs before the state is collected, so that whatever it changes is in the image.
    FinishTextLine();
    BuildSaveImage(preview);
    // A failed write keeps the old file; failures are not reported.
    plat::writeFileAtomically(path, SaveImage);
}

TScnPlay::TSavedGame::TSavedGame() = default;
TScnPlay::TSavedGame::~TSavedGame() = default;

std::unique_ptr<TScnPlay::TSavedGame> TScnPlay::ReadSaveFile(const char* path) {
    plat::File file = plat::File::openRead(path);
    if (!file) return nullptr;
    const std::int64_t size = file.size();
    if (size < 0 || size > static_cast<std::int64_t>(scnsave::FileSize(4096))) return nullptr;
    auto saved = std::make_unique<TSavedGame>();
    saved->Bytes.assign(static_cast<std::size_t>(size), 0);
    if (!file.readExact(saved->Bytes)) return nullptr;
    saved->Image = std::make_unique<TScnSaveImage>();
    if (!scnsave::Read(saved->Bytes, *saved->Image)) return nullptr;
    // The game goes on in the script the file names; without it there is nothing to load.
    if (FindSceneIndex(FieldText(saved->Image->Position.EntryName).c_str()) < 0) return nullptr;
    return saved;
}

bool TScnPlay::LoadFromFile(const char* path) {
    std::unique_ptr<TSavedGame> saved = ReadSaveFile(path);
    return saved != nullptr && LoadSaved(std::move(*saved));
}

bool TScnPlay::LoadSaved(TSavedGame&& saved) {
    const std::unique_ptr<TScnSaveImage> image = std::move(saved.Image);
    DropVoiceReference();
    MusicStop();
    SoundStopAll();
    ClearAnimations();
    ClearChoices();
    ClearPlanes();
    ClearLinkWords();
    MenuA.reset();
    MenuB.reset();
    ChoiceCaptions.clear();
    SetPaused(true);
    Running = false;
    ClearCallStack();
    ClearHistory();
    VoiceStop();
    ResetTransient();
    SaveImage = std::move(saved.Bytes);

    ChapterTitle = FieldText(image->Header.Title);
    Registers = image->Registers;
    Flags = image->Flags;
    HistoryPos = image->HistoryPos;
    HistoryCount = image->HistoryCount;
    History = image->History;
    ResetScreenState();

    PlayState = image->PlayState;
    HostValue = PlayState.SavedHostValue;
    fire(OnValueChange, HostValue);
    if (Box != nullptr) {
        for (std::size_t i = 0; i < 16; ++i) {
            Box->Palette16[i].Blue = image->Header.TextPalette[i * 4];
            Box->Palette16[i].Green = image->Header.TextPalette[i * 4 + 1];
            Box->Palette16[i].Red = image->Header.TextPalette[i * 4 + 2];
        }
    }

    EntryName = FieldText(image->Position.EntryName);
    if (!readScript(EntryName, false)) return false;
    if (Box != nullptr) {
        if (tagTXTLAYOUT* chapter = Box->FindLayout(scn_text::kChapterLayout)) {
            Box->BeginText(chapter, 0, EntryName.c_str());
        }
    }
    ScriptPos = std::clamp(image->Position.Position, 0, ScriptSize);
    for (const TScnPosRec& frame : image->CallStack) {
        CallStack.push_back(tagCALLDATA {FieldText(frame.EntryName), frame.Position});
    }
    SkipOn = false;
    AutoMode = false;
    Countdown = 0;
    ClickAreaCount = 0;
    LoadUiResources();

    RestorePlanes();
    if (Box != nullptr && BgSurface != nullptr) Box->Blt(nullptr, BgSurface, 0, 0);
    RestoreScriptMenu(FieldText(image->ScriptMenu.MbfName), image->ScriptMenu.Visible != 0, image->ScriptMenu.HitX,
                      image->ScriptMenu.HitY);
    RebuildWindowsAfterLoad();
    fire(OnScriptName, 0, EntryName.c_str());
    // An open script menu A has set Work to what closing it leaves.
    if (Box != nullptr && WorkSurface != nullptr && MenuA == nullptr) Box->CopyImage(WorkSurface, nullptr);
    RestoreOverlays();
    RebuildChoices();

    SkipOn = false;
    WindowHidden = false;
    Countdown = 0;
    ClickAreaCount = 0;
    const int track = Registers[registerIndex(TRegister::MusicTrack)];
    if (track != 0) MusicPlay(track);
    State = resumableState(static_cast<TScnState>(PlayState.SavedState));
    fire(OnCommand, 0, "SetDate");
    NoTransitions = false;
    CloseSubOnFade = false;
    ScreenChanged = true;
    NeedRedraw = true;
    SetPaused(false);
    Running = true;
    HistoryOpen = false;
    fire(OnWindowHide, true);
    SwallowClick = true;
    return true;
}

void TScnPlay::RestoreScriptMenu(const std::string& name, bool visible, int hitX, int hitY) {
    if (name.empty() || DataArchive == nullptr || Box == nullptr) return;
    const std::string entry = std::string(scn_text::kMenuFolder) + name;
    if (!DataArchive->OpenFile(entry)) return;
    MenuA = std::make_unique<TMenuMan>(Box);
    MenuA->Load(DataArchive->FileName, DataArchive->Handle);
    DataArchive->Detach();
    MenuA->MbfName = name;
    TDIBUnit* background = MenuA->GetBackground();
    // Work and the menu's surfaces as opening the menu left them, so that
    // closing it shows the picture without the menu.
    bindMenuASurfaces();
    MenuA->HitTest(hitX, hitY);
    MenuA->Draw();
    if (background != nullptr) {
        drawInto(BgSurface, background);
    } else {
        Box->CopyImage(BgSurface, nullptr);
    }
    if (visible) {
        MenuA->OnClick = [this](int index) { MenuAClick(index); };
    } else {
        MenuA->SetVisible(false);
    }
}

void TScnPlay::RestorePlanes() {
    if (Box == nullptr || ImageArchive == nullptr) return;
    // Going upwards draws higher planes over lower ones. LoadFromFile has cleared the planes by
    // now, so no slot loses a picture when it is filled.
    for (std::size_t i = 0; i < 8; ++i) {
        const TScnPlaneRec& record = PlayState.PlaneRecs[i];
        if (record.State != 1) continue;
        const std::string name = FieldText(record.Name);
        // A missing picture is left out; the archive reader says so.
        if (!ImageArchive->OpenFile(name)) continue;
        TDIBUnit* unit = Box->LoadSurfaceSized(ImageArchive->Handle, ImageArchive->EntrySize, "PIC");
        // Closed before the null check, so a picture that fails to load does not leave the entry
        // open.
        ImageArchive->Close();
        if (unit == nullptr) continue;
        unit->SourceName = name;
        Planes[i] = unit;
        // The record holds an offset from the picture's own position: X 100 with OffsetX -20 draws
        // at 80.
        Box->Blt(BgSurface, unit, unit->X + record.OffsetX, unit->Y + record.OffsetY);
    }
}
