// The play-state records of the scenario player. They live in memory as plain
// members; the save image writes and reads them field by field (their byte
// sizes there are the kBytes constants). A value-initialised record is the
// all-zero record a reset leaves.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

// One picture plane (0..7) or the rule/effect slot (8).
struct TScnPlaneRec {
    static constexpr int kBytes = 86;
    std::array<char, 80> Name {};  // entry name in the image archive, NUL-terminated
    std::int16_t State = 0;        // 0 no picture, 1 shown
    std::int16_t OffsetX = 0;
    std::int16_t OffsetY = 0;
};

// One message window: its layout, speaker, face and the page's stored records.
struct TScnWindowRec {
    static constexpr int kBytes = 2196;
    static constexpr int kTextStoreBytes = 2051;
    static constexpr int kTextStoreOffset = 141;  // WritePos counts from the record's start
    std::int16_t LayoutId = 0;  // index for TDIBBox::LayoutAt; -1 without a layout
    std::int16_t Slot = 0;
    std::array<char, 64> FaceName {};
    std::uint32_t PageFlags = 0;  // TPageFlag bits
    std::int32_t LineCount = 0;
    std::uint8_t NoWait = 0;
    std::array<char, 64> Speaker {};
    std::array<std::uint8_t, kTextStoreBytes> TextStore {};
    std::int32_t WritePos = 0;
};

// One shown overlay.
struct TScnOverlayRec {
    static constexpr int kBytes = 134;
    std::array<char, 64> SetName {};
    std::array<char, 64> ItemName {};
    std::int16_t Reserved1 = 0;
    std::int16_t Reserved2 = 0;
    std::int16_t OverlayKind = 0;  // 0 object, 1 part, 2 animation
};

// The saved description of one choice button.
struct TScnChoiceRec {
    static constexpr int kBytes = 254;
    std::array<char, 48> Name {};
    std::array<char, 64> Caption {};
    std::array<char, 128> Target {};
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Left = 0;
    std::int16_t Top = 0;
    std::int16_t Right = 0;
    std::int16_t Bottom = 0;
    std::int16_t Kind = 0;
};

// The play-state block a save image carries whole.
struct TScnPlayState {
    static constexpr int kBytes = 37452;
    static constexpr int kPlanes = 9;
    static constexpr int kWindows = 8;
    static constexpr int kOverlays = 21;
    static constexpr int kChoices = 64;

    std::int32_t WindowIndex = 0;
    std::int32_t SavedState = 0;
    std::int32_t PlaneCount = 0;
    std::int32_t WindowCount = 0;
    std::int32_t OverlayCount = 0;
    std::int32_t Reserved = 0;
    std::int32_t ChoiceCount = 0;
    std::int32_t CallDepth = 0;
    std::int32_t SavedHostValue = 0;
    std::array<TScnPlaneRec, kPlanes> PlaneRecs {};
    std::array<TScnWindowRec, kWindows> Windows {};
    std::array<TScnOverlayRec, kOverlays> Overlays {};
    std::array<TScnChoiceRec, kChoices> ChoiceRecs {};
};

// One call frame: the calling script's entry and the offset to return to.
// An empty entry name marks a replay frame.
struct tagCALLDATA {
    std::string EntryName;
    std::int32_t ReturnPos = 0;
};

// A NUL-terminated name field as a string (up to its first NUL).
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field) {
    std::size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return std::string(field.data(), n);
}

// Stores text in a name field, cut at a character boundary so that it and its
// NUL fit; the rest of the field is zeroed.
template <std::size_t N>
void SetFieldText(std::array<char, N>& field, std::string_view text) {
    const std::string_view cut = plat::prefixAtCharBoundary(text, N - 1);
    field.fill(0);
    std::copy_n(cut.data(), std::min(cut.size(), N - 1), field.data());
}

// True when the field holds a NUL.
template <std::size_t N>
bool FieldTerminated(const std::array<char, N>& field) {
    for (char c : field)
        if (c == 0) return true;
    return false;
}
