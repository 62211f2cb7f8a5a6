#!/usr/bin/env bash
# What a slide that stands still costs, and how fast it still answers a key.
#
# Plays a still slide in a window (on a virtual X server of its own when no display is set) for
# SECONDS, reads the processor time the engine used meanwhile from /proc, then presses Space
# through the XTest extension and times how long the engine takes to end (the script ends the
# show on Space; it looks for keys every 20 ms). Goal: at most 5% of one core, and an answer.
#
#   bench/still_slide.sh [--binary PATH] [--seconds N] [-- OPTIONS...]
#
# Prints one line; exits 1 when the slide cost more than 5% of a core, the key was not
# answered within 5 seconds, or the engine did not play.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/velorin
seconds=10
while [ $# -gt 0 ]; do
    case "$1" in
        --binary) binary=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "usage: $0 [--binary PATH] [--seconds N] [-- OPTIONS...]" >&2; exit 2 ;;
    esac
done
source bench/engine_run.sh
source tools/virtual-display.sh
start_virtual_display 57
data=$(mktemp -d)
errors=$(mktemp)
trap 'stop_virtual_display; rm -rf "$data" "$errors"; [ -n "${engine:-}" ] && kill "$engine" 2>/dev/null || true' EXIT

cat >"$data/script.txt" <<'SCRIPT'
scene keybd (0);
scene color (0.1, 0.2, 0.4);
while (1) {
  k = status keypress (0);
  if (k == 32) scene stop;
  sleep (20);
}
SCRIPT

"$binary" --batch --samples 0 --data "$data" "$@" >/dev/null 2>"$errors" &
engine=$!
sleep 2  # start-up: the window, the context, the first frame
kill -0 "$engine" 2>/dev/null || fail "the engine run failed, no figure: $(head -n 5 "$errors")"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$engine/stat"; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
kill -0 "$engine" 2>/dev/null || fail "the engine ended early, no figure: $(head -n 5 "$errors")"
hertz=$(getconf CLK_TCK)

# Space through XTest, with the pointer over the window so that it has the keyboard.
answered=$(python3 - "$engine" <<'PRESS'
import ctypes, os, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtest = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
if not display:
    print("-1"); sys.exit(0)
xtest.XTestFakeMotionEvent(display, -1, 900, 500, 0)
code = x11.XKeysymToKeycode(display, 0x20)  # XK_space
start = time.monotonic()
xtest.XTestFakeKeyEvent(display, code, 1, 0)
xtest.XTestFakeKeyEvent(display, code, 0, 0)
x11.XFlush(display)
pid = int(sys.argv[1])
while time.monotonic() - start < 5:
    try:
        os.kill(pid, 0)
        if open(f"/proc/{pid}/stat").read().split()[2] == "Z":
            break
    except ProcessLookupError:
        break
    time.sleep(0.002)
else:
    print("-1"); sys.exit(0)
print(int((time.monotonic() - start) * 1000))
PRESS
)
wait "$engine" 2>/dev/null || true
engine=""
percent=$(awk -v t=$((after - before)) -v hz="$hertz" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }')
if [ "$answered" -lt 0 ]; then
    fail "still slide: ${percent}% of one core over ${seconds} s, but Space was not answered"
fi
echo "still slide: ${percent}% of one core over ${seconds} s; Space ended the show in ${answered} ms"
awk -v p="$percent" 'BEGIN { exit !(p <= 5) }' || fail "above the goal of 5% of one core"
