// The one pseudo-random generator of the program; seedable so tests repeat.
#pragma once

#include <cstdint>
#include <random>

namespace plat {

class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void seed(std::uint32_t s) { engine_.seed(s); }
    // A number in 0 .. range - 1; 0 when range is 0 or less.
    int below(int range) {
        if (range <= 0) return 0;
        return static_cast<int>(engine_() % static_cast<std::uint32_t>(range));
    }
    std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }

private:
    std::minstd_rand engine_;
};

}  // namespace plat
