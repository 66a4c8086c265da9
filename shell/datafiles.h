// The names of the game's data files, as the data-file search looks for them
// (found without regard to case).
#pragma once

namespace data_files {
inline constexpr char kScenarioArchive[] = "TovanTrial.SCB";
inline constexpr char kMainArchive[] = "TovanTrial.ARC";
inline constexpr char kImageArchive[] = "TovanTrial.BMX";
inline constexpr char kVoicePack[] = "TovanTrial.VPK";
inline constexpr char kMusicFile[] = "TovanTrial.WSM";
}  // namespace data_files
