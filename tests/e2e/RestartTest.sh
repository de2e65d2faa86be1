#!/usr/bin/env bash
# A player's two sessions: the first (restart/NewPlayer.rec) makes a profile with a typed name,
# changes the volumes, plays into the hallway, goes back to the menu and quits; the second starts
# from the data the first left (its recording is made here from restart/Continue.script over that
# data) and continues the same profile. Both replay with --strict; the saved profile holds the
# lines of restart/NewPlayer.profile after each, and the second ends on restart/Continue.png.
# Usage: RestartTest.sh GAME TOOL DEMO_DATA RECORDINGS_DIR
set -uo pipefail
game=$1
tool=$2
demo=$3
dir=$4/restart
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export GLOAMWICK_DATA_HOME=$work/home
playback="$work/home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/PlaybackData"

"$tool" rec make "$dir/NewPlayer.script" --out "$work/NewPlayer.rec" || fail "rec make NewPlayer"
cmp -s "$work/NewPlayer.rec" "$dir/NewPlayer.rec" || fail "restart/NewPlayer.rec is not what its script makes"

replay() { # RECORDING SCREENSHOT
  timeout 120 "$game" --data "$demo" --headless --strict -p -file "$1" --screenshot "$2" > "$work/out.txt" 2>&1
  local code=$?
  [[ $code == 0 ]] || fail "$(basename "$1"): exit code $code: $(cat "$work/out.txt")"
  [[ ! -s "$work/out.txt" ]] || fail "$(basename "$1"): the replay reported: $(cat "$work/out.txt")"
}
check_profile() { # WHEN
  local profile="$playback/Profiles/Profile02.plr"
  "$tool" profile check "$profile" > /dev/null || fail "$1: the saved profile does not read"
  "$tool" profile show "$profile" > "$work/profile.txt" || fail "$1: profile show failed"
  while IFS= read -r line; do
    [[ -z "$line" ]] && continue
    grep -qF -- "$line" "$work/profile.txt" || fail "$1: the saved profile lacks: $line"
  done < "$dir/NewPlayer.profile"
}

replay "$dir/NewPlayer.rec" "$work/first.png"
check_profile "after the first session"
# The second session starts from what the first left on disk.
cp -r "$playback" "$work/saved"
"$tool" rec make "$dir/Continue.script" --data "$work/saved" --out "$work/Continue.rec" || fail "rec make Continue"
replay "$work/Continue.rec" "$work/second.png"
check_profile "after the second session"
"$tool" image compare "$work/second.png" "$dir/Continue.png" --tolerance 3 --max-differing 100 \
  || { cp "$work/second.png" "${TMPDIR:-/tmp}/Continue-actual.png"; fail "the second session's last frame differs (kept as ${TMPDIR:-/tmp}/Continue-actual.png)"; }
echo "PASS: restart"
