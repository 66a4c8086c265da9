// The player with pictures in its image archive: coordinate-coded pictures
// (every pixel tells where in which picture it came from), 8-bit rule masks,
// records run straight from the script buffer, and a step counter for the
// timed screen states.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphics/dibbox.h"
#include "platform/dialogs.h"
#include "player/scnnumbers.h"
#include "player_fixture.h"
#include "tools/imagerecord.h"

namespace playertest {

struct Bgr {
    std::uint8_t b = 0, g = 0, r = 0;
    bool operator==(const Bgr&) const = default;
};

// The pattern colour of pixel (x, y) of the picture tagged tag (1..15).
inline Bgr patternAt(int x, int y, int tag) {
    return {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
            static_cast<std::uint8_t>(tag * 16 + (x >> 8) + 4 * (y >> 8))};
}

inline Bgr pixelOf(TDIBUnit* unit, int x, int y) {
    const std::uint8_t* p = unit->ScanLine(y) + static_cast<std::size_t>(x) * unit->BytesPerPixel;
    return {p[0], p[1], p[2]};
}

inline std::ostream& operator<<(std::ostream& os, const Bgr& c) {
    return os << "(" << int(c.b) << "," << int(c.g) << "," << int(c.r) << ")";
}

class PicturesFixture : public PlayerFixture {
protected:
    PicturesFixture() { host.bindAll(*player); }

    // A 24-bit (or 32-bit, with alpha) picture in the pattern of tag at header position (x, y).
    void addPattern(const std::string& name, int width, int height, int tag, int x = 0, int y = 0, int bits = 24,
                    std::uint8_t alpha = 255) {
        tools::RecordPicture pic = tools::RecordPicture::blank(width, height, bits);
        pic.X = static_cast<std::int16_t>(x);
        pic.Y = static_cast<std::int16_t>(y);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                const Bgr c = patternAt(px, py, tag);
                std::uint8_t* p = pic.pixel(px, py);
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                if (bits == 32) p[3] = alpha;
            }
        addRecord(name, pic);
    }
    // An 8-bit picture whose value at (x, y) is value(x, y).
    void addRule(const std::string& name, int width, int height, const std::function<int(int, int)>& value) {
        tools::RecordPicture pic = tools::RecordPicture::blank(width, height, 8);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) *pic.pixel(px, py) = static_cast<std::uint8_t>(value(px, py));
        addRecord(name, pic);
    }
    void addRecord(const std::string& name, const tools::RecordPicture& pic) {
        plat::ByteWriter out;
        tools::writeBM(out, pic);
        images.add(name, out.data());
    }

    // Puts one record at the start of the script buffer and returns it.
    const std::uint8_t* record(char kind, const tools::RecordPayload& payload) {
        tools::ScriptWriter script;
        script.record(kind, payload);
        const auto bytes = script.build();
        std::copy(bytes.begin(), bytes.end(), player->ScriptBuffer.begin());
        player->ScriptSize = static_cast<int>(bytes.size()) - 1;
        player->ScriptPos = 0;
        return player->ScriptBuffer.data();
    }
    void picture(int plane, const std::string& name, int x = 0, int y = 0) {
        player->CmdPicture(record('G', tools::RecordPayload().s16(static_cast<std::int16_t>(plane))
                                              .s16(static_cast<std::int16_t>(x))
                                              .s16(static_cast<std::int16_t>(y))
                                              .cstr(name)));
    }
    void transition(int effect) { player->CmdTransition(record('~', tools::RecordPayload().s16(static_cast<std::int16_t>(effect)))); }
    void screenEffect(int effect) {
        player->CmdScreenEffect(record('*', tools::RecordPayload().s16(static_cast<std::int16_t>(effect))));
    }
    void transition(TTransition effect) { transition(effectNumber(effect)); }
    void screenEffect(TScreenEffect effect) { screenEffect(effectNumber(effect)); }

    // One frame of the timed state the player is in; false when it is in none.
    bool stepFrame() {
        switch (player->State) {
            case psTransition: player->TransitionStep(); return true;
            case psScroll: player->ScrollPictureStep(); return true;
            case psWipe: player->WipeInTick(); return true;
            case psTx0: player->Tx0Step(); return true;
            case psScreenEffect: player->ScreenEffectStep(); return true;
            default: return false;
        }
    }
    // Frames until the state the player is in now ends (at most limit).
    int runState(int limit = 2000) {
        const int state = player->State;
        int frames = 0;
        while (player->State == state && frames < limit && stepFrame()) ++frames;
        return frames;
    }

    TDIBUnit* back() { return box.BackBuffer.get(); }

    plat::RecordingDialogs dialogs;
    plat::ScopedDialogs scopedDialogs {dialogs};
};

}  // namespace playertest
