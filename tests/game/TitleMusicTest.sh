#!/usr/bin/env bash
# The demo's title music reaches the sound output: the game runs with SDL's disk audio driver and
# the captured output holds sound; "-nosound" and --headless runs write no output and no error; a
# machine whose sound device cannot be opened plays silently and says so in one line.
# Usage: TitleMusicTest.sh GAME DEMO_DATA
set -uo pipefail
game=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export SDL_AUDIODRIVER=disk
# The windowed run goes through SDL's video driver and the system's OpenGL driver; under
# AddressSanitizer, LeakSanitizer reports two 56-byte blocks at exit from a driver library that is
# unloaded by then (it cannot name them). The headless runs, which share all of our code, keep
# the leak check.
asan_windowed="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

# The captured samples are 32-bit floats; the peak shows whether anything sounded.
peak() {
  python3 -c "
import struct, sys
data = open(sys.argv[1], 'rb').read()
n = len(data) // 4
print(max((abs(x) for x in struct.unpack('<%df' % n, data[:n * 4])), default=0))" "$1"
}

# The title music plays in the main menu: the switch NoSplash (a file in the working folder's
# "configs") passes the splash's logos at once.
mkdir -p "$work/configs"
: > "$work/configs/NoSplash.cnf"
cd "$work" || fail "no working folder"

run() { # NAME ARGS...
  local name=$1
  shift
  SDL_DISKAUDIOFILE="$work/$name.raw" GLOAMWICK_DATA_HOME="$work/home-$name" \
    "$game" --data "$demo" --strict --frames 240 "$@" > "$work/$name.out" 2>&1 || fail "$name: exit code $? $(cat "$work/$name.out")"
  # Libraries may complain about the environment; the game itself must not report anything.
  grep -q "Bass error\|Hidden Object\|Exception" "$work/$name.out" && fail "$name: $(cat "$work/$name.out")"
  return 0
}

ASAN_OPTIONS=$asan_windowed run music
[[ -s "$work/music.raw" ]] || fail "no sound output captured"
level=$(peak "$work/music.raw")
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.05 else 1)" "$level" || fail "silent output (peak $level)"

ASAN_OPTIONS=$asan_windowed run nosound -nosound
run headless --headless
for name in nosound headless; do
  [[ ! -s "$work/$name.raw" ]] || fail "$name wrote sound output"
done
# No sound device: SDL's ALSA driver asked for a device that does not exist (ALSA itself prints
# its complaints unless the game quiets them), and SDL's answer to an unknown driver.
for driver in alsa nosuchdriver; do
  SDL_AUDIODRIVER=$driver AUDIODEV=gw-no-such-device ASAN_OPTIONS=$asan_windowed run "silent-$driver"
  output=$(cat "$work/silent-$driver.out")
  [[ $(grep -c '^gloamwick: ' <<<"$output") == 1 ]] || fail "silent-$driver: $output"
  grep -Eq '^gloamwick: no sound output \(.+\): running silent$' <<<"$output" || fail "silent-$driver: $output"
  grep -q '^ALSA lib' <<<"$output" && fail "silent-$driver: ALSA's own lines: $output"
done
echo "PASS: title-music"
