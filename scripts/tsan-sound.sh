#!/usr/bin/env bash
# Builds the sound library's tests under ThreadSanitizer and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DENGINE_SANITIZE=thread -DENGINE_BENCH=OFF
cmake --build "$root/build-tsan" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target sound_tests
cd "$root/build-tsan"
ctest -L sound --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
