#!/usr/bin/env bash
# Sets up, builds, prepares a data folder with the shipped data and starts the program there.
# run.sh [data-folder]   (default: ~/VelloraData)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$HOME/VelloraData}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
# The shipped data goes into the folder only where it is new to it: the user's own
# files are never touched, and a set the folder has taken already is not offered again.
"$root/scripts/prepare-data.sh" "$root/build/release/shipped" "$data"
cd "$data"
exec "$root/build/release/src/app/vorapp"
