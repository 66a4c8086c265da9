// Locating the data files: the two archives that must be installed, the
// image archive and the voice pack on the disk or the game's disc, the music
// file, and the movies.
#include "graphics/arcload.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/paths.h"
#include "shell/datafiles.h"
#include "shell/mainform.h"
#include "shell/strings.h"

using namespace shell_text;
using namespace data_files;

namespace {
constexpr std::uint32_t kDiscRetryMs = 500;

// The installed archive at path; null when its index cannot be read, which is
// as good as missing: not one entry could be found in it.
std::unique_ptr<TArcLoad> openReadable(const char* path) {
    auto archive = std::make_unique<TArcLoad>();
    if (!archive->Open(path)) return nullptr;
    return archive;
}
}  // namespace

bool TMainForm::requestDisc(const char* name, const char* text, std::string& drive) {
    while (drive.empty()) {
        drive = FindOnCdDrives(name);
        if (!drive.empty()) break;
        if (plat::dialogs().askOkCancel(kCaption, text) == plat::Answer::Cancel) return false;
        Clock->sleepMs(kDiscRetryMs);
    }
    return true;
}

bool TMainForm::LocateDataFiles() {
    FoundScenarioArchive = openReadable(kScenarioArchive);
    FoundMainArchive = FoundScenarioArchive ? openReadable(kMainArchive) : nullptr;
    if (!FoundScenarioArchive || !FoundMainArchive) {
        plat::dialogs().showMessage(kMissingFiles);
        return false;
    }

    // The disc's root once the image archive was found there; the voice pack
    // and the music file are then taken from the same disc.
    std::string drive;

    if (plat::fileExists(kImageArchive) || plat::fileExists(BaseDir + kImageArchive)) {
        BmxPath = BaseDir + kImageArchive;
    } else {
        if (!requestDisc(kImageArchive, kInsertDiscImages, drive)) return false;
        BmxPath = drive + kImageArchive;
    }

    if (plat::fileExists(kVoicePack) || plat::fileExists(BaseDir + kVoicePack)) {
        VpkPath = BaseDir + kVoicePack;
    } else {
        // With the images on a disc the voice pack is taken from it untested:
        // the player plays no pack voices when it is not there.
        if (!requestDisc(kVoicePack, kInsertDiscVoices, drive)) return false;
        VpkPath = drive + kVoicePack;
    }

    WsmPath = kMusicFile;
    if (plat::fileExists(kMusicFile)) return true;
    if (plat::fileExists(BaseDir + kMusicFile)) {
        WsmPath = BaseDir + kMusicFile;
        return true;
    }
    if (drive.empty()) drive = FindOnCdDrives(kMusicFile);
    if (!drive.empty() && plat::fileExists(drive + kMusicFile)) {
        WsmPath = drive + kMusicFile;
        return true;
    }
    WsmPath.clear();
    plat::dialogs().showMessage(kMusicMissing);
    return false;
}

std::string TMainForm::FindOnCdDrives(const char* name) {
    for (const std::string& root : Drives->cdRomRoots())
        if (plat::fileExists(root + name)) return root;
    return {};
}

std::string TMainForm::LocateFile(const char* name) {
    if (plat::fileExists(name)) return name;
    if (plat::fileExists(BaseDir + name)) return BaseDir + name;
    const std::string root = FindOnCdDrives(name);
    if (!root.empty()) return root + name;
    return {};
}
