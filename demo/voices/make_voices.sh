#!/usr/bin/env bash
# Speaks the demo's voice lines with espeak-ng into the resource folder given
# (build/demo-data/Resources): every line that the cat and the player say in the three rooms
# (locations/Study.js, Hallway.js, Conservatory.js) and the player's two remarks about the hint
# raven and the cat (any room), as sfx/Voices/ROOM/NAME.ogg (Raven/NAME.ogg for those), and
# cfg/Voiceovers.cfg, which binds each line's text key (the cue the script says, "$#SPEECH#...$")
# to its recording.
# Usage: make_voices.sh RESOURCES_FOLDER DICTIONARY_CSV [ESPEAK_NG] [SOX]
# The spoken words are the line's English text from Dictionary.csv, so the voice says what the
# player reads. espeak-ng and sox are deterministic: the files are the same on every run.
set -euo pipefail
out=${1:?usage: make_voices.sh RESOURCES_FOLDER DICTIONARY_CSV [ESPEAK_NG] [SOX]}
dictionary=${2:?usage: make_voices.sh RESOURCES_FOLDER DICTIONARY_CSV [ESPEAK_NG] [SOX]}
espeak=${3:-espeak-ng}
sox=${4:-sox}
mkdir -p "$out/sfx/Voices/Study" "$out/sfx/Voices/Hallway" "$out/sfx/Voices/Conservatory" "$out/sfx/Voices/Raven" \
  "$out/cfg"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The speakers: espeak-ng voice, pitch (0..99) and words per minute.
declare -A voice=([Cat]="en+f4 78 150" [Player]="en+m3 40 160")

# ROOM/NAME SPEAKER KEY: the recording, who says it, and the line's dictionary key.
lines=(
  "Study/CatWelcome|Cat|#SPEECH#Mrrow. Another visitor in the master's study."
  "Study/CatCabinet|Cat|#SPEECH#The master kept his secrets in that cabinet. Screwed shut, like his mouth."
  "Study/CatFender|Cat|#SPEECH#Something small and shiny always ends up behind the fender."
  "Study/CatCoins|Cat|#SPEECH#Three coins, and not one of them spent on fish."
  "Study/CatOpened|Cat|#SPEECH#Now the whole house will know what he hid. Purr."
  "Study/PlayerScrews|Player|#SPEECH#The lock plate is held by four screws."
  "Study/CatHandy|Cat|#SPEECH#Well, well. You are handier than the last one."
  "Hallway/PlayerLanding|Player|#SPEECH#A draughty landing. Someone left in a hurry."
  "Conservatory/PlayerWarm|Player|#SPEECH#Warm and damp, and something has been growing wild in here."
  "Conservatory/PlayerRusted|Player|#SPEECH#The lid is rusted fast. A drop of oil might free it."
  "Conservatory/PlayerHinges|Player|#SPEECH#The hinges give. Someone grew orchids in secret here."
  "Conservatory/PlayerMoon|Player|#SPEECH#The moon is up, and something pale stirs among the ferns."
  "Conservatory/CatLetter|Cat|#SPEECH#Mrrow. So that is where the master hid his last letter."
  "Conservatory/PlayerSealed|Player|#SPEECH#Sealed with a T. The Tarrow affair is only beginning."
  "Raven/PlayerOutOfHints|Player|#SPEECH#I should not forget to search the areas for ravens. They are a big help in locating clues."
  "Raven/PlayerCat|Player|#SPEECH#Ahhh! That cat spooked me. I'll be careful with wrong clicks so that cat doesn't show up again."
)

# The English text of a dictionary key (the file is UTF-8 with CR LF line ends, "KEY;ENG;FRA...";
# the spoken lines hold no separator, so the English cell is the second field).
text_of() {
  awk -v key="$1" 'BEGIN { FS = ";" } { sub(/\r$/, ""); sub(/^\xef\xbb\xbf/, "") }
    $1 == key { print $2; found = 1; exit } END { exit !found }' "$dictionary"
}
xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

cfg="$tmp/Voiceovers.cfg"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<Voiceovers>\n' >"$cfg"
for line in "${lines[@]}"; do
  IFS='|' read -r name speaker key <<<"$line"
  text=$(text_of "$key") || { echo "make_voices.sh: $key is not in $dictionary" >&2; exit 1; }
  read -r variant pitch speed <<<"${voice[$speaker]}"
  "$espeak" -v "$variant" -p "$pitch" -s "$speed" -w "$tmp/voice.wav" -- "$text"
  # Mono at 22050 Hz, a little room at either end, levelled.
  "$sox" -R -D -q "$tmp/voice.wav" -r 22050 -c 1 "$out/sfx/Voices/$name.ogg" pad 0.05 0.15 norm -3
  # The sound's URL: its path under sfx, with backslashes.
  printf '  <Item Text="%s" URL="%s"/>\n' "$(xml_escape "\$$key\$")" "Voices\\${name//\//\\}.ogg" >>"$cfg"
done
printf '</Voiceovers>\n' >>"$cfg"
cp "$cfg" "$out/cfg/Voiceovers.cfg"
