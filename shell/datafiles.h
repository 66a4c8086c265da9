// The names of the game's data files, as the data-file search looks for them
// and start-up opens them (found without regard to case).
#pragma once

namespace data_files {
extern const char kScenarioArchive[];
extern const char kMainArchive[];
extern const char kImageArchive[];
extern const char kVoicePack[];
extern const char kMusicFile[];
}  // namespace data_files
