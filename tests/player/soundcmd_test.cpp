// Music, effect and voice records against the recorded library calls.
#include "tests/player/player_fixture.h"

#include <cstring>

namespace {

using playertest::PlayerFixture;

// Feeds hand-built music, effect and voice records to the player and compares the sound library
// calls they cause, recorded as strings in sound.Calls. The list is cleared before each case, so a
// comparison covers the calls of one command and also shows when there were none. The library's
// enabled flags, the player's Instant flag and the mute bits decide whether a record leads to a
// call. Voices from the pack need SetVoiceArchive first, and ReplayVoice depends on the voice
// record the last CmdVoice kept.
class SoundCommands : public PlayerFixture {
protected:
    static std::vector<std::uint8_t> record(char kind, const tools::RecordPayload& payload) {
        return tools::recordBytes(static_cast<std::uint8_t>(kind), payload);
    }
    // The arguments after the two header bytes are two 32-bit numbers, four single bytes with the
    // id first and the mode third, then size and offset.
    static std::vector<std::uint8_t> voice(std::uint8_t id, std::uint8_t mode, std::uint32_t size, std::uint32_t offset) {
        return record('#', tools::RecordPayload().u32(7).u32(0).u8(id).u8(0).u8(mode).u8(0).u32(size).u32(offset));
    }
    void setUpPack() {
        // The file has to exist, because SetVoiceArchive leaves the pack path empty for a missing
        // one.
        const std::string pack = scratch.write("Voice.VPK", std::vector<std::uint8_t>(64, 1));
        player->SetVoiceArchive(pack.c_str());
        ASSERT_EQ(player->VoicePackPath, pack);
    }
};

TEST_F(SoundCommands, MusicForms) {
    struct Case {
        char mode;
        std::int16_t track;
        const char* call;
        int trackAfter;
    };
    // A space starts the track and '<' fades it in; both keep its number in MusicTrack. '>' fades
    // out and resets it to 0. Track 0 stops the music even with a fade mode, and so does an
    // unknown mode.
    const Case cases[] = {
        {' ', 3, "PlayWSM 3", 3},  {'<', 5, "FadeInWSM 5 2", 5}, {'>', 4, "FadeWSM 100 0 -5", 0},
        {'<', 0, "StopWSM", 0},    {'>', 0, "StopWSM", 0},      {'x', 0, "StopWSM", 0},
    };
    for (const Case& c : cases) {
        sound.Calls.clear();
        // No case expects 9, so a MusicTrack of 0 afterwards must have been written by the
        // command.
        player->MusicTrack = 9;
        player->CmdMusic(record('M', tools::RecordPayload().ch(c.mode).s16(c.track)).data());
        EXPECT_EQ(sound.Calls, (std::vector<std::string> {c.call})) << c.mode << c.track;
        EXPECT_EQ(player->MusicTrack, c.trackAfter);
    }
    sound.Calls.clear();
    // The record holds a mode but no track number. It is ignored and must not be read as track 0,
    // which would stop the music.
    player->CmdMusic(record('M', tools::RecordPayload().ch(' ')).data());  // too short
    EXPECT_TRUE(sound.Calls.empty());
}

TEST_F(SoundCommands, EffectForms) {
    data.add("SE\\door", std::vector<std::uint8_t>(10, 0));
    installData();
    const std::string arc = player->DataArchive->FileName;
    struct Case {
        std::int16_t volume;
        std::int8_t loops;
        const char* name;
        bool wavOn;
        bool instant;
        std::string call;  // empty: nothing
    };
    const Case cases[] = {
        {250, 1, "door.wav", true, false, "PlayWav " + arc + " door.wav 32 10 100 1"},
        {60, 99, "door", true, false, "PlayWav " + arc + " door 32 10 60 99"},
        {-10, 1, "door", true, false, "FadeOutWav door 100 0 -10"},
        {0, 1, "door", true, false, "StopWavAll"},
        {0, 1, "door", false, false, "StopWavAll"},
        {-10, 1, "door", false, false, ""},
        {60, 1, "door", false, false, ""},
        {60, 1, "door", true, true, ""},
        {-10, 1, "door", true, true, "FadeOutWav door 100 0 -10"},
        {60, 1, "missing", true, false, ""},
    };
    for (const Case& c : cases) {
        sound.Calls.clear();
        sound.WavEnabled = c.wavOn ? 1 : 0;
        player->Instant = c.instant;
        player->CmdSound(record('W', tools::RecordPayload().s16(c.volume).s8(c.loops).u8(0).cstr(c.name)).data());
        const std::vector<std::string> want = c.call.empty() ? std::vector<std::string> {} : std::vector<std::string> {c.call};
        EXPECT_EQ(sound.Calls, want) << c.volume << " " << c.name;
    }
}

TEST_F(SoundCommands, EntryOffsetIsThatOfTheEntry) {
    data.add("SE\\a", std::vector<std::uint8_t>(5, 0));
    installData();
    player->SoundPlay("a", 50, 1);
    // Must stop the test when the count is wrong, since the next line reads the first call.
    ASSERT_EQ(sound.Calls.size(), 1u);
    // 32 is where the entry's data starts in the archive and 5 is its size.
    EXPECT_NE(sound.Calls[0].find(" a 32 5 50 1"), std::string::npos);
}

TEST_F(SoundCommands, VoiceFromThePack) {
    setUpPack();
    const std::string pack = player->VoicePackPath;
    // Each character has one bit, counted from the lowest of byte 0, so 0x04 is id 2.
    player->VoiceMutes[0] = 0x04;  // character 2 muted
    struct Case {
        std::uint8_t id;
        std::uint32_t size;
        bool instant;
        bool voiceOn;
        bool played;
    };
    // Only the first case plays. The others each change one thing: size 0, a muted character,
    // Instant, and voices switched off.
    const Case cases[] = {
        {1, 20, false, true, true},  {1, 0, false, true, false}, {2, 20, false, true, false},
        {1, 20, true, true, false},  {1, 20, false, false, false},
    };
    for (const Case& c : cases) {
        sound.Calls.clear();
        player->Instant = c.instant;
        sound.VoiceEnabled = c.voiceOn ? 1 : 0;
        player->CmdVoice(voice(c.id, 0, c.size, 100).data());
        const std::vector<std::string> want =
            c.played ? std::vector<std::string> {"PlayVoice " + pack + " 100 20 100"} : std::vector<std::string> {};
        EXPECT_EQ(sound.Calls, want) << int(c.id) << " " << c.size;
        // The record stays the line's voice reference.
        std::uint32_t offset = 0;
        // The kept record starts after the length and kind bytes, so the offset lies at 4 + 4 + 4
        // + 4 = 16. The check runs in every case, so the record is kept even when nothing was
        // played.
        std::memcpy(&offset, player->VoiceRec.data() + 16, 4);
        EXPECT_EQ(offset, 100u);
    }
    // A muted character's voice replays.
    sound.Calls.clear();
    sound.VoiceEnabled = 1;
    // Id 2 is still muted, so the command itself plays nothing and the single call expected below
    // comes from the replay.
    player->CmdVoice(voice(2, 0, 20, 100).data());
    player->ReplayVoice();
    EXPECT_EQ(sound.Calls, (std::vector<std::string> {"PlayVoice " + pack + " 100 20 100"}));
    player->DropVoiceReference();
    sound.Calls.clear();
    player->ReplayVoice();
    EXPECT_TRUE(sound.Calls.empty());
}

TEST_F(SoundCommands, WithoutAPackNothingPlays) {
    // The path is only named here, never written, so no such file exists.
    player->SetVoiceArchive(scratch.file("none.vpk").c_str());
    EXPECT_TRUE(player->VoicePackPath.empty());
    player->CmdVoice(voice(1, 0, 20, 100).data());
    player->ReplayVoice();
    EXPECT_TRUE(sound.Calls.empty());
}

TEST_F(SoundCommands, LooseVoiceFiles) {
    const std::string path = scratch.write("loose.ogg", std::vector<std::uint8_t>(33, 0));
    player->VoiceMutes.fill(0xFF);  // mutes do not apply to loose files
    auto loose = [](const std::string& p) {
        // Mode 0xFF marks a loose file, and the path takes the place where a pack record has its
        // offset. The size field is 0; the 33 in the expected call is the size of the file itself.
        return record('#', tools::RecordPayload().u32(0).u32(0).u8(3).u8(0).u8(0xFF).u8(0).u32(0).cstr(p));
    };
    player->CmdVoice(loose(path).data());
    EXPECT_EQ(sound.Calls, (std::vector<std::string> {"PlayVoice " + path + " 0 33 100"}));
    sound.Calls.clear();
    player->CmdVoice(loose(scratch.file("nope.ogg")).data());
    EXPECT_TRUE(sound.Calls.empty());
    // Replay does not take a path for a place in the pack.
    setUpPack();
    player->CmdVoice(loose(path).data());
    sound.Calls.clear();
    player->ReplayVoice();
    EXPECT_TRUE(sound.Calls.empty());
}

TEST_F(SoundCommands, QueriesAndStops) {
    sound.VoiceEnabled = 0;
    // The library reports a playing voice, but with voices disabled the player answers no and
    // sends no stop.
    sound.VoicePlaying = 1;
    EXPECT_FALSE(player->IsVoicePlaying());
    player->VoiceStop();
    EXPECT_TRUE(sound.Calls.empty());
    sound.VoiceEnabled = 1;
    EXPECT_TRUE(player->IsVoicePlaying());
    player->VoiceStop();
    EXPECT_EQ(sound.Calls, (std::vector<std::string> {"StopVoice"}));
    // Bit 7 of byte 31 is id 31 * 8 + 7 = 255, the last one the table holds. 256 and -1 lie
    // outside it and count as not muted.
    player->VoiceMutes[31] = 0x80;
    EXPECT_TRUE(player->IsVoiceMuted(255));
    EXPECT_FALSE(player->IsVoiceMuted(256));
    EXPECT_FALSE(player->IsVoiceMuted(-1));
    sound.Calls.clear();
    player->PlayInterfaceSound("click");
    player->PlayInterfaceSound("focus");
    EXPECT_EQ(sound.Calls, (std::vector<std::string> {"PlayStaticWav click 50", "PlayStaticWav focus 50"}));
}

}  // namespace
