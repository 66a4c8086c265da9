// Result codes of the sound library's operations.
#pragma once

#include <cstdint>

namespace ondari {

// Each code is negative as a signed 32-bit integer; 0 is success.
enum TSoundResult : std::int32_t {
    // Callers compare against this value to detect failure, so it must stay the one code that is
    // zero.
    srOk = 0,
    // The literals have the top bit set and do not fit a signed 32-bit integer, so they are
    // written unsigned and cast: 0x80000001 becomes -2147483647.
    srAlreadyInitialized = static_cast<std::int32_t>(0x80000001u),
    srNotInitialized = static_cast<std::int32_t>(0x80000002u),
    srOpenFailed = static_cast<std::int32_t>(0x80000003u),
    srReadFailed = static_cast<std::int32_t>(0x80000004u),
    srBadWave = static_cast<std::int32_t>(0x80000005u),
    srBadFadeRange = static_cast<std::int32_t>(0x80000006u),
    srUnsupportedFormat = static_cast<std::int32_t>(0x80000007u),
    srDeviceFailed = static_cast<std::int32_t>(0x80000008u),
    srNoDevice = static_cast<std::int32_t>(0x80000009u),
    srNoBuffer = static_cast<std::int32_t>(0x8000000au),
    srCreateBufferFailed = static_cast<std::int32_t>(0x8000000bu),
    srLockFailed = static_cast<std::int32_t>(0x8000000cu),
    srBadTrack = static_cast<std::int32_t>(0x8000000du),
    srNotifyFailed = static_cast<std::int32_t>(0x8000000eu),
    srAlreadyPlaying = static_cast<std::int32_t>(0x8000000fu),
    // The volume setters return the accepted percent, 0 to 100, on success, so a caller tells a
    // refusal by its sign.
    srBadVolume = static_cast<std::int32_t>(0x80000010u),
    srNoFreeChannel = static_cast<std::int32_t>(0x80000011u),
    srTagNotFound = static_cast<std::int32_t>(0x80000012u),
    srOggReopenFailed = static_cast<std::int32_t>(0x80000013u),
    srConvertFailed = static_cast<std::int32_t>(0x80000014u),
    srNoMusic = static_cast<std::int32_t>(0x80000015u),
    // The numbering jumps from 0x80000015 to 0x80000017, so the values cannot be left to automatic
    // counting.
    srNoFreeSlot = static_cast<std::int32_t>(0x80000017u),
    srNameNotFound = static_cast<std::int32_t>(0x80000018u),
};

}  // namespace ondari
