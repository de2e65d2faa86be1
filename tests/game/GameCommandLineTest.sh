#!/usr/bin/env bash
# Checks of the game program that need several processes or a look at the files it leaves.
# Usage: GameCommandLineTest.sh GAME DATA CASE   (DATA: the demo game's data, as the build makes it)
# Each run has a data home of its own (GLOAMWICK_DATA_HOME), removed at the end. Every run of the
# game that starts it uses --strict: a fault in the data fails the check.
set -uo pipefail
game=$1
data=$2
case=$3
home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT
export GLOAMWICK_DATA_HOME=$home
# Under AddressSanitizer these runs of the whole program leave the leak check out: LeakSanitizer's
# own thread tracer crashes on a dynamic TLS block of a library loaded at run time ("Tracer caught
# signal 11") before it reports anything, depending on the memory layout of the run (the working
# folder's name is enough to change it). Every other sanitizer check stays on, and the game's
# in-process tests (the game screen stood up with its profile) keep the leak check.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
app_data="$home/Hollowmere Works/Gloamwick - Tarrow Affair/1.00"
lock="$app_data/Instance.lock"

fail() { echo "FAIL: $*"; exit 1; }

# Starts a headless copy that runs until stopped; answers once it holds the guard.
start_copy() {
  "$game" --data "$data" --headless --strict "$@" &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -s "$lock" && "$(cat "$lock")" == "$!" ]] && return 0
    sleep 0.1
  done
  fail "the first copy never took the guard"
}

case $case in
frames)
  "$game" --data "$data" --headless --strict --frames 60 --screenshot "$home/last.png" || fail "exit code $?"
  for folder in "" /Data /Cache /Temp; do
    [[ -d "$app_data$folder" ]] || fail "no folder $app_data$folder"
  done
  # An 800 x 600 PNG: the signature, then the IHDR chunk with width and height.
  header=$(od -An -tx1 -N24 "$home/last.png" | tr -d ' \n')
  [[ $header == 89504e470d0a1a0a0000000d494844520000032000000258 ]] || fail "not an 800x600 PNG: $header"
  ;;
second-instance)
  start_copy
  first=${pids[0]}
  output=$("$game" --data "$data" --headless --strict 2>&1)
  code=$?
  [[ $code == 0 ]] || fail "the second copy ended with $code"
  grep -q "One instance of application is already running" <<<"$output" || fail "no message: $output"
  kill -0 "$first" 2>/dev/null || fail "the first copy did not survive"
  # SIGTERM is a close request: the first copy runs its exit handling and ends cleanly.
  kill -TERM "$first"
  wait "$first"
  code=$?
  [[ $code == 0 ]] || fail "the first copy ended with $code after SIGTERM"
  # A killed copy leaves no stale guard behind.
  start_copy
  kill -9 "${pids[1]}"
  wait "${pids[1]}" 2>/dev/null
  "$game" --data "$data" --headless --strict --frames 3 || fail "a copy after a killed one ended with $?"
  ;;
broken-version)
  mkdir -p "$home/data"
  cp -r "$data/Resources" "$home/data/"
  printf '<VersionInfo CompanyName="Hollowmere Works" ProductName="Gloamwick - Tarrow Affair"/>' \
    >"$home/data/VersionInfo.xml"
  output=$("$game" --data "$home/data" --headless --strict 2>&1)
  code=$?
  [[ $code != 0 ]] || fail "a broken version file ended with 0"
  grep -q 'Attribute "ProductVersion" not found' <<<"$output" || fail "wrong message: $output"
  printf '<VersionInfo CompanyName=' >"$home/data/VersionInfo.xml"
  output=$("$game" --data "$home/data" --headless --strict 2>&1)
  code=$?
  [[ $code != 0 ]] || fail "an unreadable version file ended with 0"
  grep -q 'VersionInfo.xml' <<<"$output" || fail "the message does not name the file: $output"
  ;;
usage)
  # Options and switches the program does not know end at once with a short usage and code 2.
  for args in "-zzz" "--fullscreen" "-p -ZZZ" "stray" "--frames" "--headless --strict -nosound -x"; do
    # shellcheck disable=SC2086
    "$game" $args >"$home/out" 2>"$home/err"
    code=$?
    [[ $code == 2 ]] || fail "$args: exit code $code"
    [[ ! -s "$home/out" ]] || fail "$args: wrote to stdout: $(cat "$home/out")"
    head -1 "$home/err" | grep -Eq '^gloamwick: (unknown (switch|option) "[^"]+" \(see --help\)|unexpected argument "stray" \(see --help\)|option --frames needs a value)$' ||
      fail "$args: $(cat "$home/err")"
    grep -q '^Usage: gloamwick ' "$home/err" || fail "$args: no usage: $(cat "$home/err")"
    (($(wc -l <"$home/err") <= 5)) || fail "$args: a long message: $(cat "$home/err")"
  done
  # The known switches work in any letter case; "-file" at the end takes nothing.
  "$game" --data "$data" --headless --strict --frames 2 -NOSOUND -file || fail "known switches: exit code $?"
  ;;
data-search)
  # Without --data the data beside the program comes first.
  mkdir -p "$home/bin"
  cp "$game" "$home/bin/gloamwick"
  printf '<VersionInfo CompanyName="C" ProductName="Beside" ProductVersion="9.8.7"/>' >"$home/bin/VersionInfo.xml"
  output=$("$home/bin/gloamwick" --version 2>&1) || fail "--version beside the program: exit code $?"
  [[ $output == "Beside 9.8.7" ]] || fail "--version beside the program: $output"
  # Without any beside it, the build tree's demo data or the installed data, or, when neither
  # is there, the program's own version: --version never needs a data folder.
  rm "$home/bin/VersionInfo.xml"
  output=$("$home/bin/gloamwick" --version 2>&1) || fail "--version without data: exit code $?"
  [[ $output == "Gloamwick - Tarrow Affair 1.0.0" || $output =~ ^gloamwick\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "--version without data: $output"
  ;;
data-errors)
  # A fault in the main menu (reached at once with the switch NoSplash): a misspelt attribute, a missing
  # font, a missing picture, an alignment that does not exist. With --strict the program ends with
  # code 3 after one message naming the document and the line; without it the game runs on and
  # says it once.
  window=Resources/win/MainMenuScreen.win
  mkdir -p "$home/work/configs"
  touch "$home/work/configs/NoSplash.cnf"
  cd "$home/work" || fail "no working folder"
  title=$(grep -n '<Widget Name="Title"' "$data/$window" | cut -d: -f1)
  root=$(grep -n '<Widget Name="MainMenuScreen"' "$data/$window" | cut -d: -f1)
  [[ -n $title && -n $root ]] || fail "the demo's first window has changed"
  text=$((title + 1))
  check() { # NAME LINE SED-SCRIPT MESSAGE-REGEX
    local name=$1 line=$2 edit=$3 message=$4
    rm -rf "$home/$name"
    mkdir -p "$home/$name"
    cp -r "$data/VersionInfo.xml" "$data/Resources" "$home/$name/"
    sed -i "$edit" "$home/$name/$window"
    cmp -s "$data/$window" "$home/$name/$window" && fail "$name: the edit changed nothing"
    local expected="^gloamwick: win\\\\MainMenuScreen\\.win:$line: $message\$"
    GLOAMWICK_DATA_HOME="$home/home-$name" "$game" --data "$home/$name" --headless --strict --frames 30 \
      >"$home/$name.out" 2>"$home/$name.err"
    code=$?
    [[ $code == 3 ]] || fail "$name --strict: exit code $code $(cat "$home/$name.err")"
    [[ $(wc -l <"$home/$name.err") == 1 ]] || fail "$name --strict: $(cat "$home/$name.err")"
    grep -Eq "$expected" "$home/$name.err" || fail "$name --strict: $(cat "$home/$name.err")"
    GLOAMWICK_DATA_HOME="$home/home-$name" "$game" --data "$home/$name" --headless --frames 30 \
      >"$home/$name.out" 2>"$home/$name.err"
    code=$?
    [[ $code == 0 ]] || fail "$name: exit code $code $(cat "$home/$name.err")"
    [[ $(grep -c '^gloamwick: ' "$home/$name.err") == 1 ]] || fail "$name: $(cat "$home/$name.err")"
    grep -Eq "$expected" "$home/$name.err" || fail "$name: $(cat "$home/$name.err")"
  }
  stub='Creating stub for "MainMenuScreen\.win" due to error'
  check misspelt "$title" "${title}s/ Left=\"100\"/ Lef=\"100\"/" "$stub \"Attribute \"Left\" not found\""
  check font "$text" "${text}s/FontURL=\"Title.fnt\"/FontURL=\"Titel.fnt\"/" 'Resource "Titel\.fnt" not found'
  check align "$text" "${text}s/Align=\"Center\"/Align=\"Centre\"/" "$stub \"Unknown text alignment \"Centre\"\""
  check picture "$root" "$((root + 1))s/Hollowmere.jpg/Nowhere.jpg/" \
    "$stub \"Resource \"Backgrounds\\\\Nowhere\\.jpg\" not found\""
  ;;
*)
  fail "unknown case $case"
  ;;
esac
echo "PASS: $case"
