#!/usr/bin/env bash
# Replays a stored recording of the demo game headless to its end and compares the last frame with
# the expected one; the replay must end cleanly and leave the player's real data folder alone.
# Usage: ReplayTest.sh GAME TOOL DEMO_DATA RECORDINGS_DIR NAME
set -uo pipefail
game=$1
tool=$2
demo=$3
dir=$4
name=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export GLOAMWICK_DATA_HOME=$work/home
app_data="$work/home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00"

# A saved game in the real data folder, which the replay must not see or change.
mkdir -p "$app_data/Data/Profiles"
echo "the player's own" > "$app_data/Data/Profiles/Profile01.plr"
before=$(cd "$app_data/Data" && find . -type f -exec md5sum {} + | sort)

timeout "${GW_REPLAY_TIMEOUT:-120}" "$game" --data "$demo" --headless --strict -p -file "$dir/$name.rec" --screenshot "$work/last.png" \
  > "$work/out.txt" 2>&1
code=$?
[[ $code == 0 ]] || fail "exit code $code: $(cat "$work/out.txt")"
[[ ! -s "$work/out.txt" ]] || fail "the replay reported: $(cat "$work/out.txt")"
after=$(cd "$app_data/Data" && find . -type f -exec md5sum {} + | sort)
[[ "$before" == "$after" ]] || fail "the real data folder changed"
# The renderer may round a channel differently on another processor; the frame must still match
# but for a few pixels' worth of rounding.
"$tool" image compare "$work/last.png" "$dir/$name.png" --tolerance 3 --max-differing 100 \
  || { cp "$work/last.png" "${TMPDIR:-/tmp}/$name-actual.png"; fail "the last frame differs (kept as ${TMPDIR:-/tmp}/$name-actual.png)"; }
# A play that saved the game: what the saved profile must hold, a fixed text per line of NAME.profile.
if [[ -f "$dir/$name.profile" ]]; then
  profile="$work/home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/PlaybackData/Profiles/Profile01.plr"
  "$tool" profile check "$profile" > /dev/null || fail "the saved profile does not read: $("$tool" profile check "$profile" 2>&1)"
  "$tool" profile show "$profile" > "$work/profile.txt" || fail "profile show failed"
  while IFS= read -r line; do
    [[ -z "$line" ]] && continue
    grep -qF -- "$line" "$work/profile.txt" || fail "the saved profile lacks: $line"
  done < "$dir/$name.profile"
fi
echo "PASS: replay $name"
