#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [--sanitize|--tsan] [extra cmake -D options]
# The build folder is build/ (build-asan/ with --sanitize, build-tsan/ with --tsan); a script that
# sources this one finds it in $dir. GW_WERROR=ON in the environment
# turns warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."

"scripts/deps.sh"

dir=build
options=()
if [[ "${1:-}" == "--sanitize" ]]; then
  dir=build-asan
  options+=(-DGW_SANITIZE=ON -DGW_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  shift
elif [[ "${1:-}" == "--tsan" ]]; then
  # ThreadSanitizer, for the code that loader threads and the mixer thread run.
  dir=build-tsan
  options+=(-DGW_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread)
  shift
fi
options+=(-DGW_WERROR="${GW_WERROR:-OFF}" "$@")

cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" --parallel "${GW_JOBS:-$(nproc)}"
