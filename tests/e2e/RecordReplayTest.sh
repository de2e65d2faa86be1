#!/usr/bin/env bash
# A recorded run replays exactly: the game records a headless run with "-r", then replays it with
# "-p" at normal speed and at the fastest speed; every replay ends on the recorded run's last frame,
# byte for byte, because game time comes only from the recorded tick counts.
# Usage: RecordReplayTest.sh GAME DEMO_DATA
set -uo pipefail
game=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export GLOAMWICK_DATA_HOME=$work/home

timeout 60 "$game" --data "$demo" --headless --strict -r -file "$work/run.rec" --frames 120 \
  --screenshot "$work/recorded.png" > "$work/record.txt" 2>&1 || fail "recording: $(cat "$work/record.txt")"
[[ -s "$work/run.rec" ]] || fail "no recording written"
head -c 9 "$work/run.rec" | grep -q "RandSeed " || fail "the recording does not start with its seed"
[[ $(grep -c "^Draw " "$work/run.rec") -ge 120 ]] || fail "fewer Draw lines than frames"
for speed in 1 100; do
  timeout 60 "$game" --data "$demo" --headless --strict -p -file "$work/run.rec" --speed $speed \
    --screenshot "$work/replayed-$speed.png" > "$work/replay-$speed.txt" 2>&1 \
    || fail "replay at speed $speed: $(cat "$work/replay-$speed.txt")"
  cmp -s "$work/recorded.png" "$work/replayed-$speed.png" || fail "the replay at speed $speed ends on another frame"
done
echo "PASS: record-replay"
