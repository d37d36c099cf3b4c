#!/usr/bin/env bash
# Plays the demo scenario: the real Glowmender.asi in the stand-in game, under Wine, in a fresh
# game folder (<build>/demo-game, made anew, or DEMO_DIR, which must be new or empty). Everything
# shown happens in the stand-ins, not in the game. The game's output comes through a pipe and is
# printed here (scripts/gamepipe.py): Wine's own console would tear its colour sequences apart on
# a terminal.
#   scripts/demo.sh [--build] [BUILD_TREE]   with --build, first brings the files the demo plays
#   up to date in the tree (make demo), making its Wine prefix meanwhile the first time.
set -euo pipefail
build_first=
if [ "${1:-}" = --build ]; then
    build_first=1
    shift
fi
build=${1:-build/windows}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in
/*) ;;
*) build="$root/$build" ;;
esac

if [ -n "$build_first" ]; then
    prefix=
    if [ ! -f "$build/wineprefix/.glowmender-ready" ]; then
        echo "demo: making this build tree's Wine prefix (once, about 10 s) while the demo's files build"
        prefix_output=$(mktemp)
        # Its output to a file: Wine's own processes, which it starts, hold it until they end.
        "$build/wine-run" cmd /c exit 0 </dev/null >"$prefix_output" 2>&1 &
        prefix=$!
    fi
    # The plugin, the stand-in game and hook, and the checker and sample game folder of the day
    # report, before anything else of the tree; under the tree's lock, as make builds it.
    flock "$build.lock" cmake --build "$build" --target Glowmender GTA5 ScriptHookV GlowmenderCheck \
        sample_game
    if [ -n "$prefix" ]; then
        kill -0 "$prefix" 2>/dev/null && echo "demo: waiting for the Wine prefix"
        if ! wait "$prefix"; then
            cat "$prefix_output" >&2
            rm -f "$prefix_output"
            echo "demo: the Wine prefix could not be made" >&2
            exit 1
        fi
        rm -f "$prefix_output"
    fi
fi
if [ -n "${DEMO_DIR:-}" ]; then
    game=$DEMO_DIR
    if [ -e "$game" ] && [ -n "$(ls -A "$game")" ]; then
        echo "demo: DEMO_DIR $game is not empty; give a new or empty folder" >&2
        exit 2
    fi
else
    game="$build/demo-game"
    rm -rf "$game"
fi
mkdir -p "$game"
cp "$build/bin/GTA5.exe" "$build/bin/ScriptHookV.dll" "$build/bin/Glowmender.asi" "$game/"
# The game's own copies of its files, which the stand-in reads for a game path.
cp -r "$root/sim/samples/originals" "$game/originals"
# The modder's folder: the sample files, the game's timecycles beside them (the reference of the
# shape notes and the day report), and the settings file the release ships, as it ships.
cp -r "$root/sim/samples/Glowmender" "$game/Glowmender"
mkdir -p "$game/Glowmender/originals"
cp -r "$root/sim/samples/originals/common/data/timecycle" "$game/Glowmender/originals/timecycle"
cp "$root/package/Glowmender/Glowmender.ini" "$game/Glowmender/Glowmender.ini"

cat <<INTRO
Glowmender demo: the real Glowmender.asi inside the stand-in game and script hook
(test equipment built from this repository; not the game itself), with the settings
Glowmender ships with. Game folder: $game
The captions say what the modder does; the lines below each are what the game and
the plugin did, the stand-in's checks that found nothing wrong left out (the
transcript keeps every line).
INTRO
colour=never
[ -t 1 ] && colour=always
# DEMO_FRAME_MS: frames that many ms apart instead of the scenario's 50, the pace of the tests.
pace=()
[ -n "${DEMO_FRAME_MS:-}" ] && pace=(--realtime-ms "$DEMO_FRAME_MS")
python3 "$root/scripts/gamepipe.py" --explain --cwd "$game" -- "$build/wine-run" GTA5.exe \
    --scenario "$root/sim/demo/demo.scn" --transcript transcript.txt --echo events \
    --color "$colour" "${pace[@]}"

printf '\n--- %s/Glowmender.log ---\n' "$game"
if [ -f "$game/Glowmender.log" ]; then
    tr -d '\r' < "$game/Glowmender.log"
else
    echo "(the plugin wrote no log)"
fi
printf -- '--- end of log; the whole transcript is in %s/transcript.txt ---\n' "$game"

# The checker's day report of the demo's timecycles, the fog edit too, against the game's copies:
# a page for a browser.
report="$game/Glowmender-day.html"
"$build/wine-run" "$build/bin/GlowmenderCheck.exe" --no-wait --day --out "Z:${report//\//\\}" \
    "Z:${game//\//\\}" >/dev/null
echo "The day report of the demo's timecycles against the game's copies, for a browser: $report"
