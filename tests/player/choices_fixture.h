// The player with the overlay and choice data installed: the animation file
// loaded in the engine as "obj", the same file in the main archive as
// "PAnm\anm.bal" and "DATA\btn.bal", the image set "parts", the bitmap button
// pack "btn.mbf", a script menu "Data\menua.mbf", and a grey backdrop on
// Bg, Work and the screen.
#pragma once

#include <algorithm>
#include <string>

#include "graphics/tanmr.h"
#include "graphics/tmbf.h"
#include "graphics/tmenuman.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "tests/player/choices_data.h"
#include "tests/player/player_fixture.h"

namespace playertest {

// Gives tests one player loaded with the overlay and choice data, and short calls that turn plain
// arguments into script records. Each command helper encodes through record(), which overwrites
// the start of the player's script buffer, and passes the returned pointer straight to the
// matching handler, so a record is used before the next replaces it. Results are read back as
// pixels through at() and bgAt(), or as recorded sound calls. SetUp paints a flat backdrop last,
// so a pixel of that colour means nothing is drawn there.
class ChoicesFixture : public PlayerFixture {
protected:
    static constexpr choicedata::Bgr kBackdrop {0x20, 0x20, 0x20};

    void SetUp() override {
        const auto anim = choicedata::animationFile();
        {
            plat::File handle = plat::File::openReadReal(scratch.write("obj.bal", anim));
            box.LoadBal(handle, "obj");
        }
        {
            const auto pack = choicedata::partsPack();
            plat::File handle = plat::File::openReadReal(scratch.write("parts.mbf", pack));
            box.LoadMbf(scratch.file("parts.mbf"), handle, "parts");
        }
        // Looks such as "Abtn.bal" and "Mbtn.mbf" name these entries without a folder, after a
        // one-letter prefix.
        data.add("PAnm\\anm.bal", anim);
        data.add("DATA\\btn.bal", anim);
        data.add("btn.mbf", choicedata::buttonPack());
        // The two pictures share the name after the underscore and make one menu item "go": red as
        // N_, blue as F_.
        tools::MbfWriter menu;
        menu.add("N_go", choicedata::picture(600, 500, 40, 20, choicedata::kRed));
        menu.add("F_go", choicedata::picture(600, 500, 40, 20, choicedata::kBlue));
        data.add("DATA\\menua.mbf", menu.build());
        installData();
        host.bindAll(*player);
        player->Running = true;
        paintBackdrop();
    }

    // The colour is stored blue first but Fill takes red first, hence the reversed indexes. A null
    // surface stands for the screen.
    void paintBackdrop() {
        box.Fill(player->BgSurface, kBackdrop[2], kBackdrop[1], kBackdrop[0]);
        box.Blt(nullptr, player->BgSurface, 0, 0);
        box.Blt(player->WorkSurface, player->BgSurface, 0, 0);
    }

    // Puts one record at the start of the script buffer and returns it.
    const std::uint8_t* record(char kind, const tools::RecordPayload& payload = {}) {
        tools::ScriptWriter w;
        w.record(kind, payload);
        const auto bytes = w.build();
        std::copy(bytes.begin(), bytes.end(), player->ScriptBuffer.begin());
        // The last built byte is left out of the script size. The copy does not grow the buffer,
        // so the record must fit it.
        player->ScriptSize = static_cast<int>(bytes.size()) - 1;
        return player->ScriptBuffer.data();
    }
    // A record of exactly three bytes.
    const std::uint8_t* shortRecord(char kind) { return record(kind, tools::RecordPayload().u8(0)); }

    void overlay(char kind, char mode, const std::string& name) {
        player->CmdOverlay(record('P', tools::RecordPayload().ch(kind).u8(static_cast<std::uint8_t>(mode)).cstr(name)));
    }
    void button(int x, int y, const std::string& caption, const std::string& target, const std::string& look) {
        player->CmdButton(record('$', tools::RecordPayload()
                                          .s16(static_cast<std::int16_t>(x))
                                          .s16(static_cast<std::int16_t>(y))
                                          .cstr(caption)
                                          .cstr(target)
                                          .cstr(look)));
    }
    // A payload starting with '[' sets the origin and the step for later text buttons instead of
    // making a button.
    void origin(int x, int y, int sx, int sy) {
        player->CmdButton(record('$', tools::RecordPayload()
                                          .ch('[')
                                          .s16(static_cast<std::int16_t>(x))
                                          .s16(static_cast<std::int16_t>(y))
                                          .s16(static_cast<std::int16_t>(sx))
                                          .s16(static_cast<std::int16_t>(sy))));
    }
    void registerButton(int reg, const std::string& name, const std::string& target = "done") {
        player->CmdRegisterButton(
            record('B', tools::RecordPayload().s16(static_cast<std::int16_t>(reg)).cstr(name).cstr(target).cstr("cap")));
    }

    // Reads three bytes per pixel, blue first, with no range check, so the point must lie on the
    // surface.
    choicedata::Bgr at(int x, int y) {
        const std::uint8_t* p = box.BackBuffer->ScanLine(y) + x * 3;
        return {p[0], p[1], p[2]};
    }
    choicedata::Bgr bgAt(int x, int y) {
        const std::uint8_t* p = player->BgSurface->ScanLine(y) + x * 3;
        return {p[0], p[1], p[2]};
    }
    std::vector<std::string> staticSounds() const {
        std::vector<std::string> out;
        for (const auto& c : sound.Calls)
            if (c.rfind("PlayStaticWav", 0) == 0) out.push_back(c);
        return out;
    }
    void stepFrames(int n) {
        for (int i = 0; i < n; ++i) player->StepAnimations();
    }

    // Declared before dialogScope, which refers to it, so it is built first and destroyed last.
    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs dialogScope {dialogs};
};

}  // namespace playertest
