#!/usr/bin/env bash
# Checks of the game program that need several processes or a look at the files it leaves.
# Usage: GameCommandLineTest.sh GAME DATA CASE
# Each run has a data home of its own (GLOAMWICK_DATA_HOME), removed at the end.
set -uo pipefail
game=$1
data=$2
case=$3
home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT
export GLOAMWICK_DATA_HOME=$home
app_data="$home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00"
lock="$app_data/Instance.lock"

fail() { echo "FAIL: $*"; exit 1; }

# Starts a headless copy that runs until stopped; answers once it holds the guard.
start_copy() {
  "$game" --data "$data" --headless "$@" &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -s "$lock" && "$(cat "$lock")" == "$!" ]] && return 0
    sleep 0.1
  done
  fail "the first copy never took the guard"
}

case $case in
frames)
  "$game" --data "$data" --headless --frames 60 --screenshot "$home/last.png" || fail "exit code $?"
  for folder in "" /Data /Cache /Temp; do
    [[ -d "$app_data$folder" ]] || fail "no folder $app_data$folder"
  done
  # An 800 x 600 PNG: the signature, then the IHDR chunk with width and height.
  header=$(od -An -tx1 -N24 "$home/last.png" | tr -d ' \n')
  [[ $header == 89504e470d0a1a0a0000000d494844520000032000000258 ]] || fail "not an 800x600 PNG: $header"
  ;;
second-instance)
  start_copy
  first=${pids[0]}
  output=$("$game" --data "$data" --headless 2>&1)
  code=$?
  [[ $code == 0 ]] || fail "the second copy ended with $code"
  grep -q "One instance of application is already running" <<<"$output" || fail "no message: $output"
  kill -0 "$first" 2>/dev/null || fail "the first copy did not survive"
  # SIGTERM is a close request: the first copy runs its exit handling and ends cleanly.
  kill -TERM "$first"
  wait "$first"
  code=$?
  [[ $code == 0 ]] || fail "the first copy ended with $code after SIGTERM"
  # A killed copy leaves no stale guard behind.
  start_copy
  kill -9 "${pids[1]}"
  wait "${pids[1]}" 2>/dev/null
  "$game" --data "$data" --headless --frames 3 || fail "a copy after a killed one ended with $?"
  ;;
broken-version)
  mkdir -p "$home/data"
  cp -r "$data/Resources" "$home/data/"
  printf '<VersionInfo CompanyName="Hollowmere Works" ProductName="Gloamwick - Tarrow Affair"/>' \
    >"$home/data/VersionInfo.xml"
  output=$("$game" --data "$home/data" --headless 2>&1)
  code=$?
  [[ $code != 0 ]] || fail "a broken version file ended with 0"
  grep -q 'Attribute "ProductVersion" not found' <<<"$output" || fail "wrong message: $output"
  printf '<VersionInfo CompanyName=' >"$home/data/VersionInfo.xml"
  output=$("$game" --data "$home/data" --headless 2>&1)
  code=$?
  [[ $code != 0 ]] || fail "an unreadable version file ended with 0"
  grep -q 'VersionInfo.xml' <<<"$output" || fail "the message does not name the file: $output"
  ;;
*)
  fail "unknown case $case"
  ;;
esac
echo "PASS: $case"
