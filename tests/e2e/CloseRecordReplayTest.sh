#!/usr/bin/env bash
# A run that the player ends by closing the window replays to the same end: the game records a
# headless run with "-r" that SIGTERM closes (as the close button and Alt+F4 do: a close request),
# the recording holds the request as its own line, and the replay starts the window's hide effect
# at the same frame and ends on the recorded run's last frame, byte for byte.
# Usage: CloseRecordReplayTest.sh GAME DEMO_DATA
set -uo pipefail
game=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export GLOAMWICK_DATA_HOME=$work/home

# Not under timeout(1), which would pass the signal on to the whole process group: the game must
# get exactly one close request. A watchdog ends it if it hangs.
"$game" --data "$demo" --headless -r -file "$work/run.rec" --screenshot "$work/recorded.png" \
  > "$work/record.txt" 2>&1 &
pid=$!
( for _ in $(seq 1 600); do kill -0 $pid 2>/dev/null || exit 0; sleep 0.1; done; kill -KILL $pid ) \
  > /dev/null 2>&1 &
# Closed once the start window has shown for a while.
for _ in $(seq 1 300); do
  [[ $(grep -c "^Draw " "$work/run.rec" 2>/dev/null) -ge 100 ]] && break
  sleep 0.05
done
kill -TERM $pid
wait $pid
code=$?
[[ $code == 0 ]] || fail "the recorded run ended with $code: $(cat "$work/record.txt")"
[[ $(grep -c "^AppClose" "$work/run.rec") == 1 ]] || fail "the recording holds no close request"
# The request came before the last frames: the hide effect ran after it.
[[ $(sed -n '/^AppClose/,$p' "$work/run.rec" | grep -c "^Draw ") -ge 2 ]] || fail "no frames after the close request"
timeout 60 "$game" --data "$demo" --headless -p -file "$work/run.rec" --screenshot "$work/replayed.png" \
  > "$work/replay.txt" 2>&1 || fail "replay: $(cat "$work/replay.txt")"
[[ ! -s "$work/replay.txt" ]] || fail "the replay reported: $(cat "$work/replay.txt")"
cmp -s "$work/recorded.png" "$work/replayed.png" || fail "the replay ends on another frame"
echo "PASS: close-record-replay"
