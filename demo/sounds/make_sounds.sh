#!/usr/bin/env bash
# Makes the demo game's sounds with sox into the resource folder given (build/demo-data/Resources):
# interface clicks (short: played as samples), looped ambiences (long: streamed), the title music,
# three play-list tracks, the rooms' event sounds (the study's clock chime, the hallway's creaking
# board, the conservatory's dripping tap and its finale's chime), and the "Audio" attributes of
# Attributes.xml.
# Usage: make_sounds.sh RESOURCES_FOLDER [SOX]
# Every sound is synthesised from fixed parameters with sox's repeatable random numbers (-R) and
# without dither (-D), so the files are the same on every run.
set -euo pipefail
out=${1:?usage: make_sounds.sh RESOURCES_FOLDER [SOX]}
sox=${2:-sox}
here=$(cd "$(dirname "$0")" && pwd)
# Sounds live under sfx; their URLs leave that folder out ("Music\Track01.ogg" is
# sfx/Music/Track01.ogg). The play list takes every .ogg of sfx/Music as a music track.
mkdir -p "$out/sfx/UI" "$out/sfx/UI/GameScreen" "$out/sfx/UI/Journal" "$out/sfx/Game" "$out/sfx/Music"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

make() { "$sox" -R -D -q -n -r 44100 "$@"; }

# Interface sounds: a few hundredths of a second each, well under 32 KiB.
make -c 1 "$out/sfx/UI/Click.ogg" synth 0.06 sine 1800 fade q 0.002 0.06 0.04 gain -3
make -c 1 "$out/sfx/UI/Hover.ogg" synth 0.05 sine 900 fade q 0.004 0.05 0.03 gain -9
make -c 1 "$out/sfx/UI/Page.ogg" synth 0.18 pinknoise highpass 2000 fade q 0.02 0.18 0.12 gain -12

# The game screen's sounds: a dull knock for a click on nothing (low and short, so that many
# misses do not grate), a soft rising two-note chime when an object is picked up, the leather
# flap of the tools bag (a muffled thump of low noise), and the item book's page turning (a
# swish of paper that rises and falls).
make -c 1 "$out/sfx/UI/GameScreen/click.ogg" synth 0.07 sine 220 synth 0.07 brownnoise mix \
  lowpass 900 fade q 0.002 0.07 0.06 gain -6
make -c 1 "$tmp/chime1.wav" synth 0.5 sine 1318.5 synth 0.5 sine mix 2637 fade q 0.004 0.5 0.46 gain -10
make -c 1 "$tmp/chime2.wav" synth 0.6 sine 1760 synth 0.6 sine mix 3520 fade q 0.004 0.6 0.56 gain -10 pad 0.09 0
"$sox" -R -D -q -m "$tmp/chime1.wav" "$tmp/chime2.wav" "$out/sfx/UI/GameScreen/PickupObj.ogg" reverb 30 \
  fade t 0 0.69 0.2 norm -6
make -c 1 "$out/sfx/UI/GameScreen/bagOpenClose.ogg" synth 0.22 brownnoise lowpass 500 \
  fade q 0.01 0.22 0.16 tremolo 18 60 gain -4
# A locked hot spot tried with an empty hand: a short wooden rattle of two knocks.
make -c 1 "$tmp/knock.wav" synth 0.05 sine 180 synth 0.05 brownnoise mix lowpass 700 fade q 0.002 0.05 0.04 pad 0 0.06
"$sox" -R -D -q "$tmp/knock.wav" "$tmp/knock.wav" "$out/sfx/UI/GameScreen/Hidden.ogg" gain -5
# The name box: a soft quill tick for each letter taken, and a firmer double tick when the name is
# taken.
make -c 1 "$out/sfx/UI/GameScreen/Typing.ogg" synth 0.03 pinknoise highpass 2500 lowpass 7000 \
  fade q 0.001 0.03 0.025 gain -10
make -c 1 "$tmp/tick.wav" synth 0.04 sine 1200 synth 0.04 pinknoise mix highpass 800 fade q 0.001 0.04 0.035 pad 0 0.03
"$sox" -R -D -q "$tmp/tick.wav" "$tmp/tick.wav" "$out/sfx/UI/GameScreen/TypingEnter.ogg" gain -6
make -c 1 "$out/sfx/UI/Journal/page.ogg" synth 0.35 pinknoise highpass 1200 lowpass 6000 \
  fade h 0.12 0.35 0.2 tremolo 9 40 norm -9

# The ambience: a slowly breathing wind, long enough to be streamed and looped.
make -c 2 "$out/sfx/Game/Ambience.ogg" synth 8 brownnoise synth 8 brownnoise mix \
  lowpass 600 tremolo 0.25 60 fade t 0.05 8 0.05 gain -6

# Music: sustained chords with a slow swell, long enough to be streamed.
chord() { # FILE SECONDS NOTE...
  local file=$1 seconds=$2
  shift 2
  local voices=()
  for note in "$@"; do voices+=(sine "$note"); done
  make -c 2 "$file" synth "$seconds" "${voices[@]}" remix - - tremolo 3 20 fade t 0.3 "$seconds" 1.5 norm -6
}
chord "$out/sfx/Music/TitleTrack.ogg" 16 A2 E3 A3 C4 E4

# The play-list tracks: quiet, slow progressions of soft chords, each chord swelling in and dying
# away into the next. Every track has its own key, pace and pulse, and starts and ends in silence.
# progression FILE SECONDS_PER_CHORD PULSE_HZ "CHORD" ... (a chord is a list of notes)
progression() {
  local file=$1 seconds=$2 pulse=$3
  shift 3
  local parts=() n=0
  for chord in "$@"; do
    local voices=()
    for note in $chord; do voices+=(sine "$note"); done
    n=$((n + 1))
    make -c 1 "$tmp/part$n.wav" synth "$seconds" "${voices[@]}" tremolo "$pulse" 15 \
      fade q "$(awk "BEGIN { print $seconds / 3 }")" "$seconds" "$(awk "BEGIN { print $seconds / 2 }")"
    parts+=("$tmp/part$n.wav")
  done
  local total
  total=$(awk "BEGIN { print $seconds * $n }")
  "$sox" -R -D -q "${parts[@]}" -c 2 "$file" lowpass 1800 reverb 40 fade t 0.5 "$total" 2 norm -12
  rm -f "${parts[@]}"
}
progression "$out/sfx/Music/Track01.ogg" 4 0.5 "D3 A3 D4 F4" "A#2 F3 A#3 D4" "F3 C4 F4 A4" "C3 G3 C4 E4"
progression "$out/sfx/Music/Track02.ogg" 5 0.3 "G2 D3 G3 B3" "E2 B2 E3 G3" "C3 G3 C4 E4" "D3 A3 D4 F#4"
progression "$out/sfx/Music/Track03.ogg" 4.5 0.4 "F2 C3 F3 A3" "D3 A3 D4 F4" "A#2 F3 A#3 D4" "C3 G3 C4 E4"

# The study's ambience (Location_01_01): the mantel clock ticking once a second over the fire's
# low roar and its crackle: eight seconds of whole ticks and whole tremolo cycles, without fades,
# so that the loop has no audible seam.
make -c 1 "$tmp/tick.wav" synth 0.012 sine 2400 fade q 0.001 0.012 0.008 pad 0 0.488
make -c 1 "$tmp/tock.wav" synth 0.012 sine 1900 fade q 0.001 0.012 0.008 pad 0 0.488
"$sox" -R -D -q "$tmp/tick.wav" "$tmp/tock.wav" "$tmp/clock.wav" repeat 7 gain -4
make -c 1 "$tmp/roar.wav" synth 8 brownnoise lowpass 380 tremolo 0.75 25 gain -9
make -c 1 "$tmp/crackle.wav" synth 8 whitenoise gain -12 highpass 1800 tremolo 11 95 tremolo 3.75 90 tremolo 0.875 70 gain -9
"$sox" -R -D -q -m "$tmp/clock.wav" "$tmp/roar.wav" "$tmp/crackle.wav" -c 2 "$out/sfx/Game/StudyAmbience.ogg" \
  norm -8
# The mantel clock's chime when the study is first entered: three strokes of a small bell.
make -c 2 "$out/sfx/Game/ClockChime.ogg" synth 1.2 sine 880 synth 1.2 sine mix 2210 fade q 0.005 1.2 1.1 \
  pad 0 0.1 repeat 2 gain -8

# The hallway's floorboard when the player first steps onto the landing (Location_01_02): a board
# groaning under a weight, down and up again, in a little room.
make -c 1 "$tmp/creak1.wav" synth 0.55 sawtooth 62:96 gain -14 lowpass 1400 highpass 180 tremolo 27 85 \
  fade q 0.06 0.55 0.25
make -c 1 "$tmp/creak2.wav" synth 0.4 sawtooth 88:70 gain -16 lowpass 1200 highpass 180 tremolo 31 85 \
  fade q 0.04 0.4 0.2 pad 0.08 0
"$sox" -R -D -q "$tmp/creak1.wav" "$tmp/creak2.wav" -c 2 "$out/sfx/Game/FloorCreak.ogg" reverb 20 norm -7
# The conservatory's tap when the player first comes down (Location_02_01): three drops falling
# into a water butt, each a quick rising plink, ringing in the glasshouse.
make -c 1 "$tmp/drop1.wav" synth 0.07 sine 900:2000 fade q 0.001 0.07 0.065 gain -6 pad 0 0.5
make -c 1 "$tmp/drop2.wav" synth 0.06 sine 1000:2100 fade q 0.001 0.06 0.055 gain -8 pad 0 0.62
"$sox" -R -D -q "$tmp/drop1.wav" "$tmp/drop2.wav" "$tmp/drop1.wav" -c 2 "$out/sfx/Game/TapDrip.ogg" reverb 45 norm -9
# The finale's chime as the moonlight comes down on the plant case: a soft, shimmering E major
# chord of high bells dying away.
make -c 2 "$out/sfx/Game/FinaleChime.ogg" synth 3.2 sine 1318.5 synth 3.2 sine mix 1975.5 synth 3.2 sine mix 2637 \
  tremolo 5 30 fade q 0.02 3.2 2.6 reverb 60 norm -10

# The hint raven: its croak (a rough caw, two calls falling in pitch), the beat of its wings as it
# rises or lands (bursts of low rushing air), its cry as the cat chases it off (one long call,
# falling), the shimmer of the spark that marks an object, the soft ring when it comes back with
# a hint, and the cat's hiss as it pounces (Game\Chapter_01\Location_01\cat01.ogg).
mkdir -p "$out/sfx/Game/Intro" "$out/sfx/Game/Chapter_01/Location_01"
make -c 1 "$tmp/caw.wav" synth 0.22 sawtooth 620:430 synth 0.22 brownnoise mix bandpass 900 700 \
  tremolo 38 60 fade q 0.02 0.22 0.1 pad 0 0.08
"$sox" -R -D -q "$tmp/caw.wav" "$tmp/caw.wav" "$out/sfx/Game/Intro/RavenCrow.ogg" pitch -60 reverb 15 norm -6
make -c 1 "$tmp/flap.wav" synth 0.09 brownnoise lowpass 700 fade q 0.01 0.09 0.07 pad 0 0.05
"$sox" -R -D -q "$tmp/flap.wav" "$tmp/flap.wav" "$tmp/flap.wav" "$tmp/flap.wav" "$tmp/flap.wav" "$tmp/flap.wav" \
  "$out/sfx/Game/Intro/flap6.ogg" norm -6
"$sox" -R -D -q "$tmp/flap.wav" "$tmp/flap.wav" "$tmp/flap.wav" "$out/sfx/UI/GameScreen/RavenFlap.ogg" norm -6
make -c 1 "$out/sfx/UI/GameScreen/ravenAway.ogg" synth 0.45 sawtooth 700:380 synth 0.45 brownnoise mix \
  bandpass 900 700 tremolo 34 60 fade q 0.02 0.45 0.25 reverb 20 norm -6
make -c 1 "$out/sfx/UI/GameScreen/HintGlowAppear.ogg" synth 0.9 sine 1760:2637 synth 0.9 sine mix 3520:5274 \
  tremolo 14 50 fade q 0.05 0.9 0.6 reverb 40 norm -10
make -c 1 "$out/sfx/UI/GameScreen/HintReady.ogg" synth 0.7 sine 1046.5 synth 0.7 sine mix 1568 \
  fade q 0.005 0.7 0.6 reverb 30 norm -9
make -c 1 "$out/sfx/Game/Chapter_01/Location_01/cat01.ogg" synth 0.6 pinknoise highpass 2500 \
  fade q 0.05 0.6 0.3 tremolo 6 30 norm -8

cp "$here/Attributes.xml" "$out/Attributes.xml"
