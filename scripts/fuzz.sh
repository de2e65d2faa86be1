#!/usr/bin/env bash
# Builds the libFuzzer targets (only them) with clang-14 and runs them, two at a time.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 seconds, every target)
# GW_WERROR=ON makes warnings errors; GW_FUZZ_JOBS sets how many targets run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --fuzz

seconds=${1:-60}
shift || true
CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGW_FUZZ=ON -DGW_TESTS=OFF -DGW_BENCH=OFF -DGW_DEMO=OFF -DGW_WERROR="${GW_WERROR:-OFF}" >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target gw_fuzz_targets

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in fuzz/Fuzz*.cpp; do
    name=$(basename "$source" .cpp)
    [[ $name == FuzzReplayMain ]] || targets+=("$name")
  done
fi

# Runs one target into its own log; libFuzzer exits non-zero on a crash, a leak or a time-out.
run_target() {
  local target=$1 corpus=build-fuzz/corpus/$1 seeds=()
  mkdir -p "$corpus"
  [[ -d fuzz/corpus/$target ]] && seeds=(fuzz/corpus/"$target")
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" >"build-fuzz/$target.log" 2>&1
}

jobs=${GW_FUZZ_JOBS:-2}
failed=()
pids=() names=()
flush() {
  local i
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed+=("${names[$i]}"); fi
    echo "== ${names[$i]}: ${seconds}s, $status"
    tail -n 12 "build-fuzz/${names[$i]}.log"
  done
  pids=() names=()
}
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!) names+=("$target")
  if (( ${#pids[@]} >= jobs )); then flush; fi
done
flush
if (( ${#failed[@]} )); then
  echo "Fuzz targets that found a fault: ${failed[*]} (see build-fuzz/TARGET.log)" >&2
  exit 1
fi
