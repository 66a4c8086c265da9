// TSystemData: the game's settings and the four tables the player keeps up
// to date during a run. It lives in memory only: every start gives it its
// defaults, and the tables begin empty each time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TSystemData {
    std::array<char, 4> Magic {};
    std::uint8_t TextSpeed = 0;          // 0 (fastest) to 3
    std::uint8_t TextOutline = 0;        // non-zero: outlined text
    std::uint8_t FullScreenSetting = 0;  // 1: full screen
    std::uint8_t SkipAll = 0;            // skip-read setting
    std::uint8_t EffectsOff = 0;         // 1: reduced transitions
    std::array<char, 64> FontName {};    // message font face, NUL-terminated
    std::uint8_t TextEdge = 0;           // non-zero: edge-coloured text
    std::uint8_t SoundOff = 0;           // bit 0 music, bit 1 voice, bit 2 effects off
    std::uint16_t MusicVolume = 0;       // percent
    std::uint16_t SeVolume = 0;
    std::uint16_t VoiceVolume = 0;
    std::uint16_t AutoWait = 0;
    std::uint16_t LineWait = 0;
    std::uint8_t NoGrayGlyphs = 0;        // set when grey glyph outlines are unavailable
    std::uint8_t SystemCursor = 0;        // 0: the platform's default cursor; 1: the arrow
    std::uint8_t StaffRollSkippable = 0;  // a right click ends the staff roll
    std::array<std::uint8_t, 32> VoiceMutes {};
    std::array<std::uint8_t, 512> CgSeen {};
    std::array<std::uint8_t, 512> SceneSeen {};
    std::array<std::uint8_t, 8192> ReadMessages {};

    bool HasMagic() const;
    // Unless the block already has its magic: zero everything, write the
    // magic and the default settings.
    void EnsureDefaults();
    // FontName up to its NUL (at most 63 characters).
    std::string FontNameText() const;
    void SetFontName(const std::string& name);

    bool MusicOn() const { return (SoundOff & 1) == 0; }
    bool VoiceOn() const { return (SoundOff & 2) == 0; }
    bool EffectsOn() const { return (SoundOff & 4) == 0; }
};
