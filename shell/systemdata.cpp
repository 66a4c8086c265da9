/*
 * Gives the settings block its defaults once, with the four magic bytes as the mark that this was
 * done, and converts the fixed font name field to and from a string.
 */
#include "shell/systemdata.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::array<char, 4> kMagic {'T', 'V', 'N', '0'};
}  // namespace

bool TSystemData::HasMagic() const { return Magic == kMagic; }

void TSystemData::EnsureDefaults() {
    if (HasMagic()) return;
    *this = TSystemData {};
    Magic = kMagic;
    TextSpeed = 1;
    TextOutline = 1;
    FullScreenSetting = 0;
    MusicVolume = 70;
    SeVolume = 70;
    VoiceVolume = 70;
    EffectsOff = 0;
    SoundOff = 0;
    SkipAll = 0;
    AutoWait = 30;
    LineWait = 30;
}

std::string TSystemData::FontNameText() const {
    // The search ends before the last byte, so a field with no NUL still gives 63 characters.
    const auto end = std::find(FontName.begin(), FontName.end() - 1, '\0');
    return std::string(FontName.begin(), end);
}

void TSystemData::SetFontName(const std::string& name) {
    FontName.fill('\0');
    std::memcpy(FontName.data(), name.data(), std::min(name.size(), FontName.size() - 1));
}
