#!/usr/bin/env bash
# scripts/screenshot on the probe window and on commands without a window.
#   screenshot_test.sh <scripts/screenshot> <screenshot_probe>
# Exits 77 (skipped) without Xvfb and the X tools.
set -euo pipefail
script=$(realpath "$1") probe=$(realpath "$2")
for tool in Xvfb xwininfo import compare identify; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
failures=0
check() {  # check <what> <expected> <actual>
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
field() { sed -n "s/^$1=//p" "$2" || true; }
pixel() { identify -format "%[pixel:p{$2}]" "$1"; }
settled=srgb\(32,96,192\)

# A window: the picture has the screen's size and the settled colour; the
# arguments arrive as given, never read by a shell; the homes are fresh and
# gone afterwards, and neither the program nor the server is left running.
odd="$work/a b \$(touch ran) 'q' \"d\" *.txt"
status=0
"$script" --out "$work/out/shot.png" --size 640x480 --dpi 144 -- "$probe" --record "$odd" || status=$?
check "status with a window" 0 "$status"
check "picture size" 640x480 "$(identify -format %wx%h "$work/out/shot.png")"
check "settled window colour" "$settled" "$(pixel "$work/out/shot.png" 200,150)"
check "screen outside the window" "srgb(0,0,0)" "$(pixel "$work/out/shot.png" 500,400)"
check "arguments" "$(printf 'arg --record\narg %s' "$odd")" "$(grep '^arg ' "$odd")"
check "no shell read the arguments" no "$([ -e "$work/ran" ] && echo yes || echo no)"
check "platform" xcb "$(field QT_QPA_PLATFORM "$odd")"
check "scale factor" "" "$(field QT_SCALE_FACTOR "$odd")"
check "dots per inch" 144 "$(field dpi "$odd")"
home=$(field HOME "$odd")
check "fresh home" yes "$([ -n "$home" ] && [ "$home" != "$HOME" ] && echo yes || echo no)"
for name in XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
  check "$name inside the fresh home" yes "$(case $(field $name "$odd") in "$home"/*) echo yes ;; *) echo no ;; esac)"
done
check "home removed" no "$([ -e "$home" ] && echo yes || echo no)"
check "program stopped" no "$(kill -0 "$(field pid "$odd")" 2>/dev/null && echo yes || echo no)"
display=$(field DISPLAY "$odd")
check "server stopped" no "$([ -e "/tmp/.X${display#:}-lock" ] && echo yes || echo no)"

# --scale 2 doubles the screen and the window.
status=0
"$script" --out "$work/double.png" --size 320x240 --scale 2 -- "$probe" --record "$work/double.txt" || status=$?
check "status at scale 2" 0 "$status"
check "picture size at scale 2" 640x480 "$(identify -format %wx%h "$work/double.png")"
check "scale factor at scale 2" 2 "$(field QT_SCALE_FACTOR "$work/double.txt")"
check "window at scale 2" "$settled" "$(pixel "$work/double.png" 790,590)"

# No window: the program's status (1 for 0) and the end of its errors, no picture.
status=0
"$script" --out "$work/none.png" -- sh -c 'echo "no window here" >&2; exit 5' 2>"$work/none.err" || status=$?
check "status of a program that ends first" 5 "$status"
check "its errors shown" yes "$(grep -q 'no window here' "$work/none.err" && echo yes || echo no)"
check "no picture" no "$([ -e "$work/none.png" ] && echo yes || echo no)"
status=0
"$script" --out "$work/none.png" -- true 2>/dev/null || status=$?
check "status of a program that ends well without a window" 1 "$status"
status=0
"$script" --out "$work/none.png" --timeout 1 -- sleep 30 2>/dev/null || status=$?
check "status of a program that never shows a window" 124 "$status"
status=0
"$script" --out "$work/none.png" --size 10 -- true 2>/dev/null || status=$?
check "status of a bad command line" 2 "$status"

[ "$failures" -eq 0 ]
