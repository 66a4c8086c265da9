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
shopt -s nullglob
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  extra=()
  [ -d "$root/fuzz/corpus/${name#fuzz_}" ] && extra+=("$root/fuzz/corpus/${name#fuzz_}")
  [ -d "$seeds/$name" ] && extra+=("$seeds/$name")
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$corpus" "${extra[@]}" \
    > "$root/build-fuzz/$name.log" 2>&1 || { tail -50 "$root/build-fuzz/$name.log"; exit 1; }
done
echo "fuzz: all targets ran clean"
