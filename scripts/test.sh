#!/usr/bin/env bash
# Sets up, builds and runs every test: scripts/test.sh [dir] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
bash "$root/scripts/build.sh" "$@"
cd "$root/$dir"
# No test plays through a real sound device unless it asks for one.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Sanitizer builds: leaks inside system libraries are not ours to fix.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}"
# Tests that need a real window run under a private X server.
xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
