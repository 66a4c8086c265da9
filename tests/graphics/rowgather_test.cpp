// Gathered rows against a direct reading: output pixel k holds the bytes at
// offsets[k], nothing past the row is written, and the source is read only
// within the bytes it was said to have (the buffers are cut to size, so the
// sanitizers see any step outside).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "graphics/rowgather.h"

namespace {

struct GatherCase {
    const char* what;
    int sourcePixels;
    int count;
    // The source pixel of output pixel k.
    std::function<int(int)> column;
};

// Nearest-neighbour columns of a scale from `from` source pixels to `to` output pixels.
std::function<int(int)> scaled(int from, int to) {
    return [from, to](int k) { return static_cast<int>((2LL * k + 1) * from / (2LL * to)); };
}

// Blocks of n, the first n / 2 + 1 wide, each taking its left pixel.
std::function<int(int)> blocks(int n) {
    return [n](int k) {
        const int first = n / 2 + 1;
        return k < first ? 0 : first + (k - first) / n * n;
    };
}

const std::vector<GatherCase>& cases() {
    static const std::vector<GatherCase> all = {
        {"copy", 50, 50, [](int k) { return k; }},
        {"four_times", 13, 52, scaled(13, 52)},
        {"one_and_a_half", 40, 60, scaled(40, 60)},
        {"slightly_larger", 97, 101, scaled(97, 101)},
        {"slightly_smaller", 101, 97, scaled(101, 97)},
        {"halved", 120, 60, scaled(120, 60)},
        {"blocks_of_two", 61, 61, blocks(2)},
        {"blocks_of_three", 61, 61, blocks(3)},
        {"blocks_of_sixteen", 70, 70, blocks(16)},
        {"backwards", 40, 40, [](int k) { return 39 - k; }},
        {"one_pixel", 1, 1, [](int) { return 0; }},
        {"five_pixels_from_the_last", 9, 5, [](int) { return 8; }},
        {"tail_at_the_row_end", 33, 33, [](int k) { return k; }},
        {"random", 64, 77,
         [](int k) { return static_cast<int>(std::minstd_rand(static_cast<unsigned>(k + 1))() % 64); }},
    };
    return all;
}

class RowGatherCases : public ::testing::TestWithParam<std::tuple<GatherCase, int>> {};

TEST_P(RowGatherCases, EveryPixelFromItsOffsetAndNothingPastTheRow) {
    const auto& [c, bytes] = GetParam();
    std::mt19937 rng(5);
    // Source pixels are `bytes` apart, read `bytes` at a time; the buffer holds exactly the row.
    std::vector<std::uint8_t> in(static_cast<std::size_t>(c.sourcePixels * bytes));
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    std::vector<int> offsets(static_cast<std::size_t>(c.count));
    for (int k = 0; k < c.count; ++k) offsets[static_cast<std::size_t>(k)] = c.column(k) * bytes;

    RowGather gather;
    gather.plan(offsets, bytes, static_cast<int>(in.size()));
    ASSERT_EQ(gather.pixelCount(), c.count);
    const std::size_t rowBytes = static_cast<std::size_t>(c.count * bytes);
    std::vector<std::uint8_t> out(rowBytes);
    // Twice over one plan: a plan serves many rows.
    for (int pass = 0; pass < 2; ++pass) {
        std::fill(out.begin(), out.end(), std::uint8_t {0xEE});
        gather.run(out.data(), in.data());
        for (int k = 0; k < c.count; ++k)
            for (int b = 0; b < bytes; ++b)
                ASSERT_EQ(out[static_cast<std::size_t>(k * bytes + b)],
                          in[static_cast<std::size_t>(offsets[static_cast<std::size_t>(k)] + b)])
                    << c.what << ", " << bytes << "-byte pixels, pixel " << k << " byte " << b;
    }
}

TEST(RowGather, ThreeBytesOutOfFourBytePixels) {
    // Colour bytes of 4-byte source pixels into packed 3-byte ones: neighbours
    // in the source are four bytes apart, so no run may be copied whole.
    std::vector<std::uint8_t> in(4 * 20);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i);
    std::vector<int> offsets(20);
    for (int k = 0; k < 20; ++k) offsets[static_cast<std::size_t>(k)] = k * 4;
    RowGather gather;
    gather.plan(offsets, 3, static_cast<int>(in.size()));
    std::vector<std::uint8_t> out(60);
    gather.run(out.data(), in.data());
    for (int k = 0; k < 20; ++k)
        for (int b = 0; b < 3; ++b) ASSERT_EQ(out[static_cast<std::size_t>(k * 3 + b)], k * 4 + b) << k << "," << b;
}

INSTANTIATE_TEST_SUITE_P(Cases, RowGatherCases,
                         ::testing::Combine(::testing::ValuesIn(cases()), ::testing::Values(3, 4)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "_bytes";
                         });

}  // namespace
