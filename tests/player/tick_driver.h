// Drives the player frame by frame the way the shell's frame loop does: input
// handed in between frames (presses and moves latched, keys at once), the
// manual clock moved one 33 ms frame, one tick with a frame step, and extra
// ticks without one where asked. Each frame leaves a trace: the state after
// its ticks and the host events fired meanwhile.
//
// Input letters of one frame (applied in order, before its tick):
//   L R M   left, right, middle press at the pointer
//   >       a pointer move to the pointer position
//   E S     Enter, Space;  ^ v  Ctrl down, Ctrl up
//   U D     cursor Up, Down;  0 2 8  numeric pad 0, 2, 8
//   W       mouse wheel turned down
//   +       after the frame's tick, one extra tick without a frame step
//   .       nothing (a frame without input)
// A script of frames is a space-separated list of such groups: "L . E+ .".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "player/scnplay.h"
#include "tests/player/player_fixture.h"

namespace playertest {

class TickDriver {
public:
    struct FrameTrace {
        int State = 0;
        bool Result = false;  // the frame tick's result
        std::vector<std::string> Events;
    };

    TickDriver(TScnPlay& player, plat::ManualClock& clock, RecordingHost& host)
        : player_(player), clock_(clock), host_(host) {}

    int FrameMs = 33;
    // Event names left out of the traces (the repaint path fires on most frames).
    std::vector<std::string> Quiet {"OnRedraw", "OnBeforeRedraw", "OnScreenChange"};
    std::vector<FrameTrace> Trace;

    void pointer(int x, int y) {
        x_ = x;
        y_ = y;
    }

    // One frame; returns the state after it.
    int frame(std::string_view inputs = ".") {
        const std::size_t seen = host_.Events.size();
        int extra = 0;
        for (const char c : inputs) {
            if (c == '+') {
                ++extra;
            } else {
                apply(c);
            }
        }
        clock_.advance(static_cast<std::uint32_t>(FrameMs));
        FrameTrace t;
        t.Result = player_.Tick(true);
        for (int i = 0; i < extra; ++i) player_.Tick(false);
        t.State = player_.State;
        for (std::size_t i = seen; i < host_.Events.size(); ++i) {
            if (!isQuiet(host_.Events[i])) t.Events.push_back(host_.Events[i]);
        }
        Trace.push_back(t);
        return t.State;
    }

    // Frames separated by spaces; the states after each, space-separated ("1 2 11").
    std::string run(std::string_view frames) {
        std::string states;
        std::size_t at = 0;
        while (at < frames.size()) {
            const std::size_t end = std::min(frames.find(' ', at), frames.size());
            if (end > at) {
                if (!states.empty()) states += ' ';
                states += std::to_string(frame(frames.substr(at, end - at)));
            }
            at = end + 1;
        }
        return states;
    }

    // Runs plain frames until the state is want or limit frames have passed;
    // the number of frames run, or -1 when the state never came.
    int runUntil(int want, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            if (frame() == want) return i;
        }
        return -1;
    }

    // The events of every frame since the last call, in order.
    std::vector<std::string> takeEvents() {
        std::vector<std::string> all;
        for (std::size_t i = taken_; i < Trace.size(); ++i) {
            all.insert(all.end(), Trace[i].Events.begin(), Trace[i].Events.end());
        }
        taken_ = Trace.size();
        return all;
    }

    // Input outside a frame, as the shell hands it in.
    void apply(char c) {
        const TShiftState none;
        switch (c) {
        case 'L': player_.MouseDown(TMouseButton::Left, none, x_, y_); break;
        case 'R': player_.MouseDown(TMouseButton::Right, none, x_, y_); break;
        case 'M': player_.MouseDown(TMouseButton::Middle, none, x_, y_); break;
        case '>': player_.MouseMove(none, x_, y_); break;
        case 'E': key(plat::vk::Return); break;
        case 'S': key(plat::vk::Space); break;
        case '^': player_.KeyDown(plat::vk::Control, ctrl()); break;
        case 'v': player_.KeyUp(plat::vk::Control, none); break;
        case 'U': key(plat::vk::Up); break;
        case 'D': key(plat::vk::Down); break;
        case '0': key(plat::vk::Numpad0); break;
        case '2': key(plat::vk::Numpad0 + 2); break;
        case '8': key(plat::vk::Numpad0 + 8); break;
        case 'W': player_.MouseWheelDown(); break;
        default: break;  // '.' and anything else: no input
        }
    }

private:
    static TShiftState ctrl() {
        TShiftState s;
        s.Ctrl = true;
        return s;
    }
    void key(int code) {
        player_.KeyDown(code, {});
        player_.KeyUp(code, {});
    }
    bool isQuiet(const std::string& event) const {
        for (const auto& q : Quiet) {
            if (event == q || event.rfind(q + " ", 0) == 0) return true;
        }
        return false;
    }

    TScnPlay& player_;
    plat::ManualClock& clock_;
    RecordingHost& host_;
    int x_ = 0;
    int y_ = 0;
    std::size_t taken_ = 0;
};

// The player fixture with a driver bound to it and the host's slots bound.
class TickFixture : public PlayerFixture {
protected:
    TickFixture() { host.bindAll(*player); }

    // Writes the script as entry into the scenario archive, hands the archive
    // over and starts a game there. Call once per test, after adding any
    // other entries with addScript.
    void startScript(const tools::ScriptWriter& script, const std::string& entry = "main") {
        addScript(entry, script);
        installScenario();
        player->StartScenario(entry.c_str());
    }

    plat::RecordingDialogs dialogs;  // archive messages land here, never in a box
    plat::ScopedDialogs scopedDialogs {dialogs};
    TickDriver driver {*player, clock, host};
};

}  // namespace playertest
