// Music, sound effects, voices and the interface sounds, all through the
// player's sound port.
#include <algorithm>
#include <cstring>

#include "graphics/arcload.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "player/scnplay.h"
#include "player/scnsound.h"

namespace {

// Fields of the voice record.
constexpr std::size_t kCharacterIdAt = 8;
constexpr std::size_t kModeAt = 10;
constexpr std::size_t kSizeAt = 12;
// The bytes from 16 on have two readings, chosen by the byte at kModeAt: with kLooseFile there a
// path starts at 16, otherwise 16..19 hold the position in the voice pack. Code must check the
// mode before it reads either.
constexpr std::size_t kOffsetAt = 16;
constexpr std::size_t kLoosePathAt = 16;
constexpr std::uint8_t kLooseFile = 0xFF;

// The payload of a record, bounded by its length byte.
std::span<const std::uint8_t> payloadOf(const std::uint8_t* rec) {
    // The length byte counts itself and the byte after it, so a length of 10 leaves 8 payload
    // bytes. A length below 2 would make the subtraction negative and the cast size enormous,
    // hence the empty span.
    if (rec == nullptr || rec[0] < 2) return {};
    return {rec + 2, static_cast<std::size_t>(rec[0] - 2)};
}

// The name without its extension (a final dot that is a character of its own).
std::string withoutExtension(std::string_view name) {
    // The backslash is searched for as well so that a dot in a folder name does not count: in
    // "a.b\c" the last separator is the backslash and the name stays whole.
    const std::size_t cut = plat::lastSeparator(name, ".\\");
    if (cut != std::string_view::npos && name[cut] == '.') name = name.substr(0, cut);
    return std::string(name);
}

}  // namespace

// Zeroes the pack position that ReplayVoice() reads, and 0 there means nothing to replay. In a
// loose-file record the same four bytes are the start of the path.
void TScnPlay::DropVoiceReference() { std::memset(VoiceRec.data() + kOffsetAt, 0, 4); }

// --- records -----------------------------------------------------------------

void TScnPlay::CmdMusic(const std::uint8_t* rec) {
    plat::ByteReader in(payloadOf(rec));
    const char mode = static_cast<char>(in.u8());
    const int track = in.i16();
    // One test after both reads covers either of them running past the payload, so no music call
    // is made with half-read fields.
    if (!in.ok()) return;  // a record too short for its fields
    // Track 0 is tested before the mode, so it stops the music at once even when the mode asks for
    // a fade. With '>' and a nonzero track the number only has to differ from 0; it is not used.
    if (track == 0)
        MusicStop();
    else if (mode == '>')
        MusicFadeOut();
    else if (mode == '<')
        MusicFadeIn(track, 2);
    else
        MusicPlay(track);
}

// The payload is a 16-bit volume, a loop byte, one skipped byte and then the name, which therefore
// starts at payload offset 4. Volume 0 stops all effects whatever the name says; a negative volume
// goes on to SoundPlay() as a fade-out.
void TScnPlay::CmdSound(const std::uint8_t* rec) {
    plat::ByteReader in(payloadOf(rec));
    const int volume = in.i16();
    const int loops = in.i8();
    in.skip(1);
    if (!in.ok()) return;
    const std::string name = in.cstr(in.remaining());
    if (volume == 0)
        SoundStopAll();
    else
        SoundPlay(name.c_str(), volume, loops);
}

void TScnPlay::CmdVoice(const std::uint8_t* rec) {
    const auto payload = payloadOf(rec);
    // The record is stored before the tests below, so ReplayVoice() can play a line that was
    // passed over while skipping. Clearing first leaves zeros in the fields a short record lacks,
    // not the values of the previous voice.
    VoiceRec.fill(0);
    std::copy_n(payload.begin(), std::min(payload.size(), VoiceRec.size()), VoiceRec.begin());
    if (Instant || Sound == nullptr || Sound->GetVoiceEnabled() == 0) return;
    if (VoiceRec[kModeAt] == kLooseFile) {
        // The path runs from offset 16 to its NUL inside the payload.
        const std::size_t room = payload.size() > kLoosePathAt ? payload.size() - kLoosePathAt : 0;
        const char* start = reinterpret_cast<const char*>(VoiceRec.data() + kLoosePathAt);
        const std::string path(start, strnlen(start, room));
        // Opened only to learn the length. The whole file is then played like a pack entry that
        // starts at offset 0.
        plat::File file = plat::File::openRead(path);
        if (!file) return;  // a file that cannot be opened plays nothing
        const std::int64_t length = file.size();
        file.close();
        if (length < 0) return;
        Sound->PlayVoice(path.c_str(), 0, static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX)), 100);
        return;
    }
    const std::uint32_t size = plat::loadU32(VoiceRec.data() + kSizeAt);
    const std::uint32_t offset = plat::loadU32(VoiceRec.data() + kOffsetAt);
    // The id comes from a single byte, so it lies within the 0..255 that IsVoiceMuted() accepts.
    // Loose files have returned above, so mutes apply to pack voices only.
    if (VoicePackPath.empty() || size == 0 || IsVoiceMuted(VoiceRec[kCharacterIdAt])) return;
    Sound->PlayVoice(VoicePackPath.c_str(), static_cast<std::int32_t>(offset), static_cast<std::int32_t>(size), 100);
}

// --- music and effects ----------------------------------------------------------

void TScnPlay::MusicStop() {
    if (Sound != nullptr) Sound->StopWSM();
    // Set even without a sound port, so MusicTrack follows the script whether or not anything is
    // heard. The fades and MusicPlay() do the same; 0 stands for no music.
    MusicTrack = 0;
}

void TScnPlay::MusicFadeOut() {
    if (Sound != nullptr) Sound->FadeWSM(100, 0, -5);
    MusicTrack = 0;
}

void TScnPlay::MusicFadeIn(int track, int step) {
    if (Sound != nullptr) Sound->FadeInWSM(track, step);
    MusicTrack = track;
}

void TScnPlay::MusicPlay(int track) {
    if (Sound != nullptr) Sound->PlayWSM(track);
    MusicTrack = track;
}

void TScnPlay::SoundStopAll() {
    if (Sound != nullptr) Sound->StopWavAll();
}

void TScnPlay::SoundPlay(const char* name, int volume, int loops) {
    if (Sound == nullptr || name == nullptr || Sound->GetWavEnabled() == 0) return;
    // A negative volume is the fade step: -5 fades the named effect from 100 to 0 in steps of -5.
    // This comes before the Instant test, so a running effect can still be faded while the text is
    // skipped.
    if (volume < 0) {
        Sound->FadeOutWav(name, 100, 0, volume);
        return;
    }
    if (volume == 0 || Instant || DataArchive == nullptr) return;
    volume = std::min(volume, 100);
    // The entry is opened only to find its place: "bell.wav" is looked up as "SE\bell", and offset
    // and size are copied before Close(). The sound port gets the archive's file name with that
    // range, and the script's full name, the one a later fade-out will use.
    if (!DataArchive->OpenFile("SE\\" + withoutExtension(name))) return;
    const int offset = DataArchive->EntryOffset;
    const int size = DataArchive->EntrySize;
    DataArchive->Close();
    Sound->PlayWav(DataArchive->FileName.c_str(), name, offset, size, volume, loops);
}

// --- voices ------------------------------------------------------------------------

void TScnPlay::SetVoiceArchive(const char* path) {
    // An empty path means no pack, which CmdVoice() and ReplayVoice() both test before they play
    // from it.
    VoicePackPath = path != nullptr && plat::fileExists(path) ? path : "";
}

void TScnPlay::VoiceStop() {
    if (Sound != nullptr && Sound->GetVoiceEnabled() != 0) Sound->StopVoice();
}

bool TScnPlay::IsVoicePlaying() {
    if (Sound == nullptr || Sound->GetVoiceEnabled() == 0) return false;
    return Sound->IsVoicePlaying() != 0;
}

bool TScnPlay::IsVoiceMuted(int id) const {
    if (id < 0 || id > 255) return false;
    // One bit per id, eight to a byte: id 10 is bit 2 of byte 1.
    return (VoiceMutes[static_cast<std::size_t>(id / 8)] >> (id % 8) & 1) != 0;
}

// Works from the record that CmdVoice() stored last. Position 0 is refused because that is what
// DropVoiceReference() leaves behind.
void TScnPlay::ReplayVoice() {
    const std::uint32_t offset = plat::loadU32(VoiceRec.data() + kOffsetAt);
    // A loose-file record holds a path, not a place in the pack.
    if (Sound == nullptr || VoicePackPath.empty() || offset == 0 || VoiceRec[kModeAt] == kLooseFile) return;
    const std::uint32_t size = plat::loadU32(VoiceRec.data() + kSizeAt);
    Sound->PlayVoice(VoicePackPath.c_str(), static_cast<std::int32_t>(offset), static_cast<std::int32_t>(size), 100);
}

// Instant is not tested here, so unlike SoundPlay() this still sounds while text is being skipped.
void TScnPlay::PlayInterfaceSound(const char* name) {
    if (Sound != nullptr && name != nullptr) Sound->PlayStaticWav(name, 50);
}
