#!/usr/bin/env bash
# Profiles written by the game read with a reader written from the archive format's tables
# (tests/fixtures/profile/read_profile.py), not with the engine's: the profile the game makes at
# its first start, and the sample profile of the fixtures.
# Usage: ProfileReaderTest.sh GAME DATA FIXTURES
set -uo pipefail
game=$1
data=$2
fixtures=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
GLOAMWICK_DATA_HOME=$home "$game" --data "$data" --headless --strict --frames 5 >"$home/out" 2>&1 ||
  fail "the game: exit code $? $(cat "$home/out")"
profile="$home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00/Data/Profiles/Profile01.plr"
[[ -f $profile ]] || fail "the first start made no profile"
python3 "$fixtures/read_profile.py" "$profile" --expect-player Player || fail "the first start's profile"
python3 "$fixtures/read_profile.py" "$fixtures/Profile01.plr" --expect-player Ada || fail "the sample profile"
python3 "$fixtures/read_profile.py" "$fixtures/Profile01-damaged.plr" >/dev/null && fail "a damaged profile read"
echo "PASS: profile-reader"
