// Time in milliseconds (a wrapping 32-bit count, as frame timing expects) and sleeping.
#pragma once

#include <cstdint>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint32_t nowMs() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;
};

// The steady system clock.
class SystemClock : public Clock {
public:
    std::uint32_t nowMs() override;
    void sleepMs(std::uint32_t ms) override;
};

// A clock that moves only when told to; sleeping advances it.
class ManualClock : public Clock {
public:
    std::uint32_t nowMs() override { return now_; }
    void sleepMs(std::uint32_t ms) override { now_ += ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_ = 0;
};

}  // namespace plat
