/*
 * Cuts the steady clock's milliseconds to 32 bits, so the count wraps after about 49.7 days and
 * elapsed time needs unsigned subtraction.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {

std::uint32_t SystemClock::nowMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SystemClock::sleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace plat
