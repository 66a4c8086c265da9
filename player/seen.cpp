// Seen records: which event pictures and scenario entries were seen. A table
// byte holds a tag of the entry's name and index, so it counts only for the
// name that set it.
#include <string_view>

#include "graphics/arcload.h"
#include "graphics/tmenuman.h"
#include "platform/text.h"
#include "player/scnplay.h"

namespace {

constexpr int kSeenEntries = 512;

bool inTable(int index) { return index >= 0 && index < kSeenEntries; }

// The tag byte of name at index: the low byte of index plus the sum of the
// name's bytes taken as signed, or its second byte when the low one is 0.
std::uint8_t seenTag(std::string_view name, int index) {
    std::int32_t t = index;
    for (char c : name) t += static_cast<std::int8_t>(c);
    const auto u = static_cast<std::uint32_t>(t);
    const auto low = static_cast<std::uint8_t>(u & 0xFF);
    return low != 0 ? low : static_cast<std::uint8_t>((u >> 8) & 0xFF);
}

std::uint8_t pictureTag(std::string_view name, int index) { return seenTag(plat::upperTextDbcs(name), index); }

// Event pictures are the entries of the image archive's "EV\" directory.
bool isEventPicture(std::string_view name) {
    const std::size_t cut = plat::lastSeparator(name, "\\");
    return cut != std::string_view::npos && plat::equalBytesNoCase(name.substr(0, cut + 1), "EV\\");
}

// The entry's index in an archive, -1 without the archive or the entry.
int entryIndex(TArcLoad* archive, std::string_view name) {
    if (archive == nullptr) return -1;
    const int index = archive->FindIndex(name);
    archive->Close();
    return index;
}

}  // namespace

void TScnPlay::MarkCgSeen(const char* name, int index) {
    if (name == nullptr || !inTable(index) || !isEventPicture(name)) return;
    CgSeen[static_cast<std::size_t>(index)] = pictureTag(name, index);
}

void TScnPlay::MarkSceneSeen(const char* name, int index) {
    if (name == nullptr || !inTable(index)) return;
    SceneSeen[static_cast<std::size_t>(index)] = seenTag(name, index);
}

bool TScnPlay::IsCgSeen(const char* name) {
    if (name == nullptr) return false;
    const int index = entryIndex(ImageArchive.get(), name);
    return inTable(index) && CgSeen[static_cast<std::size_t>(index)] == pictureTag(name, index);
}

int TScnPlay::FindSceneIndex(const char* name) {
    if (name == nullptr) return -1;
    return entryIndex(ScnArchive.get(), name);
}

bool TScnPlay::IsSceneSeen(const char* name) {
    const int index = FindSceneIndex(name);
    return inTable(index) && SceneSeen[static_cast<std::size_t>(index)] == seenTag(name, index);
}

void TScnPlay::FilterGalleryMenu() {
    if (MenuA == nullptr) return;
    for (int i = 0; i < MenuA->ItemCount(); ++i)
        if (!IsCgSeen(MenuA->GetItemName(i).c_str())) MenuA->SetEnabled(i, false);
}

void TScnPlay::FilterReplayMenu() {
    if (MenuA == nullptr) return;
    for (int i = 0; i < MenuA->ItemCount(); ++i)
        if (!IsSceneSeen(MenuA->GetItemName(i).c_str())) MenuA->SetEnabled(i, false);
}
