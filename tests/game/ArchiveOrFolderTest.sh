#!/usr/bin/env bash
# The game runs the same from the resource archive and from the plain folder it was packed from.
# Usage: ArchiveOrFolderTest.sh GAME DEMO_DATA   (DEMO_DATA holds Resources/ and Resources.sfs)
set -uo pipefail
game=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

[[ -f "$demo/Resources.sfs" ]] || fail "no $demo/Resources.sfs"
mkdir -p "$work/archive" "$work/folder"
cp "$demo/VersionInfo.xml" "$demo/Resources.sfs" "$work/archive/"
cp -r "$demo/VersionInfo.xml" "$demo/Resources" "$work/folder/"

# Enough frames for the first window's fade and show effects to end, so that both last frames are
# the window at rest whatever the timing of the frames.
for kind in archive folder; do
  GLOAMWICK_DATA_HOME="$work/home-$kind" "$game" --data "$work/$kind" --headless --strict --frames 200 \
    --screenshot "$work/$kind.png" > "$work/$kind.out" 2>&1 || fail "$kind: exit code $? $(cat "$work/$kind.out")"
done
cmp -s "$work/archive.png" "$work/folder.png" || fail "the last frames differ"
cmp -s "$work/archive.out" "$work/folder.out" || fail "the outputs differ"
echo "PASS: archive-or-folder"
