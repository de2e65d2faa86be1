#!/usr/bin/env bash
# A player's two sessions, from the recordings in the folder NAME: the first (NAME/First.rec,
# which must be what NAME/First.script makes) plays from a fresh start and leaves the game through
# the menu; the second starts from the data the first left (its recording is made here from
# NAME/Second.script over that data) and goes on with the same profile. Both replay with
# --strict. The saved profile (the one written last) holds the lines of NAME/First.profile after
# the first session and those of NAME/Second.profile (NAME/First.profile when there is none)
# after the second, which ends on NAME/Second.png.
# Usage: RestartTest.sh GAME TOOL DEMO_DATA RECORDINGS_DIR NAME
set -uo pipefail
game=$1
tool=$2
demo=$3
name=$5
dir=$4/$name
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export GLOAMWICK_DATA_HOME=$work/home
playback="$work/home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/PlaybackData"

"$tool" rec make "$dir/First.script" --out "$work/First.rec" || fail "rec make First"
cmp -s "$work/First.rec" "$dir/First.rec" || fail "$name/First.rec is not what its script makes"

replay() { # RECORDING SCREENSHOT
  timeout "${GW_REPLAY_TIMEOUT:-120}" "$game" --data "$demo" --headless --strict -p -file "$1" --screenshot "$2" \
    > "$work/out.txt" 2>&1
  local code=$?
  [[ $code == 0 ]] || fail "$(basename "$1"): exit code $code: $(cat "$work/out.txt")"
  [[ ! -s "$work/out.txt" ]] || fail "$(basename "$1"): the replay reported: $(cat "$work/out.txt")"
}
check_profile() { # WHEN EXPECTED
  local profile
  profile=$(ls -t "$playback"/Profiles/Profile*.plr 2>/dev/null | head -n 1)
  [[ -n "$profile" ]] || fail "$1: no profile was saved"
  "$tool" profile check "$profile" > /dev/null || fail "$1: the saved profile does not read"
  "$tool" profile show "$profile" > "$work/profile.txt" || fail "$1: profile show failed"
  while IFS= read -r line; do
    [[ -z "$line" ]] && continue
    grep -qF -- "$line" "$work/profile.txt" || fail "$1: the saved profile lacks: $line"
  done < "$2"
}

replay "$dir/First.rec" "$work/first.png"
check_profile "after the first session" "$dir/First.profile"
# The second session starts from what the first left on disk.
cp -r "$playback" "$work/saved"
"$tool" rec make "$dir/Second.script" --data "$work/saved" --out "$work/Second.rec" || fail "rec make Second"
replay "$work/Second.rec" "$work/second.png"
second_profile="$dir/Second.profile"
[[ -f "$second_profile" ]] || second_profile="$dir/First.profile"
check_profile "after the second session" "$second_profile"
"$tool" image compare "$work/second.png" "$dir/Second.png" --tolerance 3 --max-differing 100 \
  || { cp "$work/second.png" "${TMPDIR:-/tmp}/$name-Second-actual.png"
       fail "the second session's last frame differs (kept as ${TMPDIR:-/tmp}/$name-Second-actual.png)"; }
echo "PASS: restart $name"
