#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/rowdelta.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every level adds the bytes back as the scalar kernel does, for widths around
// the vector block sizes, and leaves the row filler bytes and the rows outside
// the range alone.
TEST(RowDelta, EveryLevelGivesTheScalarBytes) {
    std::mt19937 rng(5);
    for (const rowdelta::Level level : rowdelta::availableLevels())
        for (int bytesPerPixel : {1, 2, 3, 4})
            for (int width = 1; width <= 70; ++width) {
                SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", " << bytesPerPixel
                                                << " bytes, width " << width);
                const int stride = (width * bytesPerPixel + 3) & ~3;
                Bytes rows(static_cast<std::size_t>(stride) * 5);
                for (auto& b : rows) b = static_cast<std::uint8_t>(rng());
                Bytes expected = rows;
                for (int y = 1; y < 4; ++y) {
                    std::uint8_t* row = expected.data() + y * stride;
                    for (int i = bytesPerPixel; i < width * bytesPerPixel && bytesPerPixel > 1; ++i)
                        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bytesPerPixel]);
                }
                rowdelta::undo(level, rows.data(), width, 1, 4, stride, bytesPerPixel);
                ASSERT_EQ(rows, expected);
            }
}

}  // namespace
