#!/usr/bin/env bash
# Runs every benchmark program of a build once, for a minimal time each, so
# that one that fails or reports an error fails the run: scripts/bench.sh [dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-release}
out="$root/$dir/bench-results"
mkdir -p "$out"
# Benchmarks open windows and sound devices of SDL's dummy drivers.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
failed=0
for program in "$root/$dir"/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=$(basename "$program")
  if ! "$program" --benchmark_min_time=0.01 --benchmark_out="$out/$name.json" --benchmark_out_format=json \
      > "$out/$name.log" 2>&1; then
    echo "bench: $name failed"; tail -20 "$out/$name.log"; failed=1; continue
  fi
  if grep -q '"error_occurred": true' "$out/$name.json"; then
    echo "bench: $name reported an error"; grep -B2 -A2 '"error_message"' "$out/$name.json"; failed=1; continue
  fi
  echo "bench: $name ran"
done
exit "$failed"
