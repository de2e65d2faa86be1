#!/usr/bin/env bash
# The README's screenshots of the demo: each location under the game screen's interface and each
# window, drawn by `gloamwick-tool render` from a build's demo data into docs/screenshots/NAME.png.
#
#   scripts/screenshots.sh [BUILD]             renders them all (BUILD: the build folder, "build")
#   scripts/screenshots.sh [BUILD] --check DIR renders them into DIR and compares each with the one
#                                              in docs/screenshots; prints "PASS: screenshots" when
#                                              all match, else names each one that differs or is
#                                              missing, and exits 1
#
# GW_TOOL and GW_DEMO_DATA, when set, name the tool and the data folder instead of BUILD's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="build"
check=""
while [ $# -gt 0 ]; do
  case "$1" in
    --check)
      [ $# -ge 2 ] || { echo "screenshots.sh: --check needs a folder" >&2; exit 2; }
      check="$2"
      shift 2 ;;
    -*) echo "screenshots.sh: unknown option $1" >&2; exit 2 ;;
    *) build="$1"; shift ;;
  esac
done
tool="${GW_TOOL:-$build/tools/gloamwick-tool}"
data="${GW_DEMO_DATA:-$build/demo-data}"
[ -x "$tool" ] || { echo "screenshots.sh: no tool at $tool (build it first)" >&2; exit 1; }
[ -d "$data" ] || { echo "screenshots.sh: no demo data at $data (build it first)" >&2; exit 1; }
shots="$root/docs/screenshots"

# NAME|URL|render options. Locations are played until the fade-in is done and the interface has
# risen; the game's windows are opened by the game itself over what lies beneath them, and taken
# once their show effects are over.
list=(
  'Study|loc\Location_01_01.loc|--at 2500'
  'Hallway|loc\Location_01_02.loc|--at 2500'
  'Conservatory|loc\Location_02_01.loc|--at 2500'
  'SplashScreen|Logos\BrindleLogo.ani|--at 2000 --size 800x600'
  'MainMenuScreen|win\MainMenuScreen.win|--game --player Mira --at 2000'
  'OptionsWindow|win\OptionsWindow.win|--game --player Mira --at 2000'
  'SelectProfileWindow|win\SelectProfileWindow.win|--game --player Tobias --player Mira --at 2000'
  'EnterNameWindow|win\EnterNameWindow.win|--game --player Mira --at 2000'
  'Confirmation|win\Confirmation.win|--game --player Tobias --player Mira --at 2000'
  'LoadingScreen-General|win\LoadingScreen\General.win|--at 1000'
)

out="$shots"
if [ -n "$check" ]; then
  mkdir -p "$check"
  out="$(cd "$check" && pwd)"
else
  mkdir -p "$shots"
fi
failed=0
for entry in "${list[@]}"; do
  IFS='|' read -r name url options <<<"$entry"
  # shellcheck disable=SC2086 # the options are words
  if ! "$tool" render "$url" --data "$data" --out "$out/$name.png" $options; then
    echo "screenshots.sh: $name.png could not be rendered" >&2
    failed=1
    continue
  fi
  [ -n "$check" ] || continue
  committed="$shots/$name.png"
  if [ ! -f "$committed" ]; then
    echo "FAIL: docs/screenshots/$name.png is missing"
    failed=1
  elif ! "$tool" image compare "$out/$name.png" "$committed" --tolerance 4 --max-differing 100 >/dev/null; then
    echo "FAIL: docs/screenshots/$name.png differs from what gloamwick-tool render '$url' $options draws now"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  [ -z "$check" ] || echo "To make them anew: scripts/screenshots.sh BUILD (then look at them and commit them)"
  exit 1
fi
if [ -n "$check" ]; then echo "PASS: screenshots"; fi
