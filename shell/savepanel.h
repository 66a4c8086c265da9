// TSavePanel: the screen of 48 save slots, 12 pages of 4, on which the
// player saves the game into a slot file or loads it from one. A slot shows
// its save's thumbnail, date, chapter title and preview lines, read from the
// file's header alone. The main form creates it once and routes input to it
// while it is open; it reports back through the form's hooks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"
#include "player/saveformat.h"
#include "player/scnplay.h"

class TDIBBox;
class TDIBUnit;
class TMainForm;
class TMenuMan;

class TSavePanel {
public:
    explicit TSavePanel(TMainForm& form);
    ~TSavePanel();
    TSavePanel(const TSavePanel&) = delete;
    TSavePanel& operator=(const TSavePanel&) = delete;

    // Builds the menus, surfaces and backdrop and shows the page of the
    // newest save. False, with nothing open, when a pack it needs is missing.
    bool Open(bool saveMode);
    void Close();
    void Tick() {}
    bool IsOpen() const { return Active && !Closed; }

    bool KeyDown(int key, TShiftState shift);
    bool MouseDown(plat::MouseButton button, TShiftState shift, int x, int y);
    bool MouseMove(TShiftState shift, int x, int y);
    void DblClick();

    // The newest valid save among files 1 to 19; 0 for none.
    int FindLatest();
    void ShowPage();
    void DrawSlot(int slot, int fileNumber);
    void SelectSlot(int slot);
    void Execute();
    void MenuSelect(int index);
    void SlotSelect(int index);
    void RedrawTitle();

    // "Saves\Tovan<n>.Sav" under the data directory.
    std::string SlotPath(int fileNumber) const;

    static constexpr int kPages = 12;
    static constexpr int kSlotsPerPage = 4;

    TScnPlay* Player;
    TDIBBox* Box;
    std::unique_ptr<TDIBUnit> Thumb;
    std::unique_ptr<TMenuMan> MainMenu;
    std::unique_ptr<TMenuMan> PageMenu;
    bool Closed = true;
    bool Active = false;
    bool SaveMode = false;
    TScnSaveHeader Header;
    int Latest = 0;
    int Page = 0;
    int Selected = -1;
    std::array<bool, kSlotsPerPage> SlotEmpty {};
    std::unique_ptr<TDIBUnit> Backdrop;

private:
    // Reads the header and thumbnail of file n into Header and Thumb, and the
    // file's date; false when the file is missing, short or damaged.
    bool readSlot(int fileNumber, std::int32_t& stamp);
    void setExec(bool enabled);
    // One line of a layout on both canvases of the slot's item.
    void drawLine(int slot, const char* layoutName, int line, int colour, const std::string& text);

    TMainForm& Form;
};
