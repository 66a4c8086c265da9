// The save file: its records in memory and their byte layout. Write lays a
// save image out field by field; Read takes one apart and checks every count,
// size and name against the bytes it was given before it hands anything out.
// The player builds and restores images with it (saveimage.cpp), the save
// screen reads headers with it, and tests write damaged files with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "player/scnrecords.h"

// One script position: an entry name and a byte offset into that entry's script.
struct TScnPosRec {
    static constexpr int kBytes = 132;
    std::array<char, 128> EntryName {};
    std::int32_t Position = 0;
};

// Script menu A as a save image keeps it.
struct TScnMenuRec {
    static constexpr int kBytes = 76;
    std::array<char, 64> MbfName {};
    std::uint8_t Visible = 0;
    std::int32_t HitX = 0;
    std::int32_t HitY = 0;
};

// The first 392 bytes of a save file: what the save screen shows of a slot.
struct TScnSaveHeader {
    static constexpr int kBytes = 392;
    static constexpr int kPreviewBytes = 255;
    std::uint32_t ScenarioDate = 0;
    std::array<char, 64> Title {};
    std::uint8_t PreviewCount = 0;
    std::array<std::uint8_t, kPreviewBytes> Preview {};
    std::array<std::uint8_t, 64> TextPalette {};  // 16 x blue, green, red, 0
};

struct TScnSaveImage {
    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbHeight = 120;
    static constexpr int kThumbBytes = 57600;  // 480-byte rows, bottom-up
    static constexpr int kHistoryBytes = 16384;

    TScnSaveHeader Header;
    std::vector<std::uint8_t> Thumbnail = std::vector<std::uint8_t>(kThumbBytes);
    std::array<std::int16_t, 1024> Registers {};
    std::array<std::uint8_t, 1024> Flags {};
    std::uint32_t HistoryPos = 0;
    std::uint32_t HistoryCount = 0;
    std::array<char, kHistoryBytes> History {};
    TScnPlayState PlayState;
    TScnPosRec Position;
    std::vector<TScnPosRec> CallStack;  // bottom of the stack first
    TScnMenuRec ScriptMenu;
};

namespace scnsave {

// Absolute offsets of the layout.
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kScenarioDate = 4;
inline constexpr std::size_t kTitle = 8;
inline constexpr std::size_t kPreviewCount = 72;
inline constexpr std::size_t kPreview = 73;
inline constexpr std::size_t kTextPalette = 328;
inline constexpr std::size_t kThumbnail = 392;
inline constexpr std::size_t kRegisters = 57992;
inline constexpr std::size_t kFlags = 60040;
inline constexpr std::size_t kHistoryPos = 61064;
inline constexpr std::size_t kHistoryCount = 61068;
inline constexpr std::size_t kHistory = 61072;
inline constexpr std::size_t kPlayState = 77456;
inline constexpr std::size_t kPlaneRecs = 77492;
inline constexpr std::size_t kWindows = 78268;
inline constexpr std::size_t kOverlays = 95836;
inline constexpr std::size_t kChoiceRecs = 98652;
inline constexpr std::size_t kPosition = 114908;
inline constexpr std::size_t kCallStack = 115040;
inline constexpr std::size_t kFixedBytes = 115116;  // the size without call frames

inline constexpr char kMagicText[] = "TVN0";

// The file's size for a number of call frames.
constexpr std::size_t FileSize(std::size_t frames) { return kFixedBytes + TScnPosRec::kBytes * frames; }

std::vector<std::uint8_t> Write(const TScnSaveImage& image);

// False, leaving out untouched, when the bytes are no well-formed save image:
// a wrong magic, a size that does not match the call depth, counts beyond
// their tables, stored text records that leave their window's store, or
// names without a NUL inside their field. The windows' WritePos is
// recomputed from their stored records; the preview area is not checked.
bool Read(std::span<const std::uint8_t> bytes, TScnSaveImage& out);

// The header and the thumbnail alone (the save screen's view of a slot);
// false for a wrong magic, a file too short for them, or a title without a NUL.
bool ReadHeader(std::span<const std::uint8_t> bytes, TScnSaveHeader& header, std::vector<std::uint8_t>* thumbnail);

// The texts of the preview entries ([length][9][text][0]) that lie whole in
// the area, at most PreviewCount of them.
std::vector<std::string> PreviewLines(const TScnSaveHeader& header);

}  // namespace scnsave
