// Shared helpers of the sound tests: scratch files, an engine over the
// manual audio device, and measurements of the rendered mix.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "sound/soundsystem.h"
#include "tools/scratch.h"

namespace soundtest {

// Fixture files in a private directory: write(name, bytes) returns the path.
using ScratchFiles = tools::ScratchDir;

inline ondari::SoundOptions fastOptions() {
    ondari::SoundOptions o;
    o.fadeStepMs = 100;
    o.trackChangeWaitMs = 0;
    return o;
}

// An engine over a manual device.
class ManualEngine {
public:
    explicit ManualEngine(ondari::SoundOptions options = fastOptions()) {
        engine = std::make_unique<ondari::TSoundSystem>(
            [this] {
                auto d = std::make_unique<plat::ManualAudioDevice>();
                device = d.get();
                return d;
            },
            options);
        engine->Init(nullptr);
    }
    std::vector<std::int16_t> render(double seconds) {
        return device->render(static_cast<int>(std::lround(seconds * plat::AudioMixer::kRate)));
    }
    ondari::TSoundSystem* operator->() { return engine.get(); }

    plat::ManualAudioDevice* device = nullptr;
    std::unique_ptr<ondari::TSoundSystem> engine;
};

// Amplitude (1 = full scale) of the frequency in one channel of a stereo mix
// over [from, from + frames) frames.
inline double toneLevel(const std::vector<std::int16_t>& mix, int channel, double freq, std::size_t from,
                        std::size_t frames) {
    const std::size_t total = mix.size() / 2;
    if (from >= total) return 0.0;
    frames = std::min(frames, total - from);
    const double w = 2 * std::numbers::pi * freq / plat::AudioMixer::kRate;
    double re = 0, im = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = mix[2 * (from + i) + static_cast<std::size_t>(channel)] / 32768.0;
        re += s * std::cos(w * static_cast<double>(i));
        im += s * std::sin(w * static_cast<double>(i));
    }
    return frames ? 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(frames) : 0.0;
}

// Largest absolute sample of one channel (-1: both) over a frame range.
inline int peak(const std::vector<std::int16_t>& mix, std::size_t from, std::size_t frames, int channel = -1) {
    int m = 0;
    const std::size_t total = mix.size() / 2;
    for (std::size_t f = from; f < std::min(total, from + frames); ++f)
        for (int c = 0; c < 2; ++c)
            if (channel < 0 || channel == c) m = std::max(m, std::abs(int{mix[2 * f + static_cast<std::size_t>(c)]}));
    return m;
}

inline std::size_t frames(double seconds) { return static_cast<std::size_t>(seconds * plat::AudioMixer::kRate); }

}  // namespace soundtest
