#!/usr/bin/env bash
# Sets up and builds everything, then starts the game on the given data
# directory, or on the sample game the build writes when none is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" build
data=${1:-$root/build/sample}
exec "$root/build/shell/TovanTrial" "$data"
