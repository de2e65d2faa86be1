#!/usr/bin/env bash
# Builds everything and starts the game on the bundled demo data. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
game_args=("$@")
set --
source scripts/build.sh
exec build/src/gloamwick --data build/demo-data "${game_args[@]}"
