#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and runs each one.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 seconds, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --fuzz

seconds=${1:-60}
shift || true
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGW_FUZZ=ON -DGW_TESTS=OFF -DGW_BENCH=OFF -DGW_DEMO=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in fuzz/Fuzz*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/corpus/$target ]] && seeds=(fuzz/corpus/"$target")
  echo "== $target: ${seconds}s"
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
  # libFuzzer exits non-zero on a crash; pipefail carries it out.
done
