#!/usr/bin/env bash
# Sets up and builds everything, then starts the game on the given data directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" build
game="$root/build/shell/TovanTrial"
if [ ! -x "$game" ]; then
  echo "run: the game program is not built yet (see README: what the system does not do yet)" >&2
  exit 1
fi
exec "$game" "$@"
