// The sample game: a small, complete data set with every file the program
// opens (scenario, main and image archives, voice pack, music file), built
// from the writers in tools/. Pictures are simple shapes with labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct SampleGame {
    std::vector<std::uint8_t> Scenario;  // TovanTrial.SCB
    std::vector<std::uint8_t> Main;      // TovanTrial.ARC
    std::vector<std::uint8_t> Images;    // TovanTrial.BMX
    std::vector<std::uint8_t> Voices;    // TovanTrial.VPK
    std::vector<std::uint8_t> Music;     // TovanTrial.WSM
};

// The script of the main road, entry "スタート" of the scenario archive.
std::vector<std::uint8_t> sampleMainRoad(std::uint32_t firstVoiceOffset, std::uint32_t firstVoiceSize,
                                         std::uint32_t secondVoiceOffset, std::uint32_t secondVoiceSize);

SampleGame buildSampleGame();

// Writes the five files into dir (which must exist); false when one cannot be written.
bool writeSampleGame(const std::string& dir);

}  // namespace tools
