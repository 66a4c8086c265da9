// Processor features the pixel kernels choose between at run time.
#pragma once

namespace plat {

struct CpuFeatures {
    bool mmx = false;    // every x86 processor the game runs on has it
    bool sse2 = false;
    bool ssse3 = false;
    bool avx2 = false;
    bool avx512bw = false;    // with AVX-512F
    bool avx512vbmi = false;  // with AVX-512F and BW
};

// Detected once, on first use.
const CpuFeatures& cpuFeatures();

// The "MMX" flag the engine's blend formula choice is offered: true on x86.
inline bool cpuHasMMX() { return cpuFeatures().mmx; }

}  // namespace plat
