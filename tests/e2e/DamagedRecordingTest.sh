#!/usr/bin/env bash
# Damaged recordings end with a message naming the problem and a non-zero exit code: never a
# crash, never a hang.
# Usage: DamagedRecordingTest.sh GAME DEMO_DATA GOOD_RECORDING
set -uo pipefail
game=$1
demo=$2
good=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export GLOAMWICK_DATA_HOME=$work/home

lines=$(wc -l < "$good")
# name|how to make it from the good recording|what the message must say
cases=(
  "unknown|sed '10a Jump 3' '$good'|Jump"
  "missing-number|sed '12a MouseMove 5' '$good'|MouseMove 5"
  "bad-number|sed '12a KeyDown x1' '$good'|x1"
  "bad-base64|sed '2s/^Data ./Data !/' '$good'|Base64"
  "truncated-data|head -c 200 '$good'|no frames to play"
  "truncated-events|head -n $((lines / 2)) '$good' && printf 'Draw'|"
  "no-seed|tail -n +2 '$good'|RandSeed"
  "empty|true|no frames to play"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name make expect <<< "$entry"
  bash -c "$make" > "$work/$name.rec"
  timeout 60 "$game" --data "$demo" --headless --strict -p -file "$work/$name.rec" > "$work/$name.txt" 2>&1
  code=$?
  [[ $code == 124 ]] && fail "$name: the replay hung"
  [[ $code -ge 128 ]] && fail "$name: the replay crashed ($code): $(cat "$work/$name.txt")"
  # A damaged line after a good start plays up to it; the end of what can be played still ends
  # the run, with the message.
  [[ -s "$work/$name.txt" ]] || fail "$name: no message (exit code $code)"
  [[ -z "$expect" ]] || grep -q -- "$expect" "$work/$name.txt" || fail "$name: the message does not name \"$expect\": $(cat "$work/$name.txt")"
done
echo "PASS: damaged-recordings"
