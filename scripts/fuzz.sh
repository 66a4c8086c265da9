#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time: scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
CC=clang CXX=clang++ bash "$root/scripts/build.sh" build-fuzz -DENGINE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Well-formed seed inputs from our writers, for the targets without a committed corpus.
seeds="$root/build-fuzz/seeds"
rm -rf "$seeds"
"$root/build-fuzz/fuzz/write_fuzz_seeds" "$seeds"
# One target's run; its log is printed when it finds something.
run_target() {
  local target=$1 name corpus extra=()
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/${name#fuzz_}" ] && extra+=("$root/fuzz/corpus/${name#fuzz_}")
  [ -d "$seeds/$name" ] && extra+=("$seeds/$name")
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$corpus" "${extra[@]}" \
    > "$root/build-fuzz/$name.log" 2>&1 || { echo "fuzz: $name failed"; tail -50 "$root/build-fuzz/$name.log"; return 1; }
  echo "fuzz: $name ran ${seconds}s clean"
}
export -f run_target
export root seeds seconds
# The targets run side by side, one per core.
find "$root/build-fuzz/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -executable -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" bash -c 'run_target "$1"' _
echo "fuzz: all targets ran clean"
