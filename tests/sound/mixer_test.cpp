// The software mixer under the manual device: buffers of any rate, read
// within their own bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"

namespace {

// A looping buffer whose length is not a whole number of output steps: the
// resampler's position, summed step by step, can land on the buffer's end.
TEST(Mixer, ResampledLoopsReadOnlyTheirOwnFrames) {
    struct Case {
        int rate;
        std::size_t frames;
    };
    const Case cases[] = {{8000, 352}, {8000, 1000}, {11025, 777}, {22050, 351}, {48000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames");
        plat::ManualAudioDevice device;
        const plat::AudioFormat format{1, c.rate, 16};
        auto buffer = device.createBuffer(format, c.frames * 2);
        ASSERT_TRUE(buffer);
        // A constant level: any read past the frames would show as another value.
        std::vector<std::uint8_t> level(c.frames * 2);
        for (std::size_t i = 0; i < c.frames; ++i) level[2 * i + 1] = 0x10;  // 0x1000
        buffer->write(0, level);
        buffer->play(true);
        const auto mix = device.render(44100);
        for (std::size_t i = 0; i < mix.size(); ++i) ASSERT_EQ(mix[i], 0x1000) << "sample " << i;
    }
}

}  // namespace
