#!/usr/bin/env bash
# Guards the stop key with real key events under Xvfb (auto-repeat on): Escape that cancelled
# the compressor dialog ends the capture without a box or a file and does not stop the next
# loop, and Escape held through a LAN test stops only the test, not the program.
# Usage: stop_key_xvfb_test.sh BUILD_DIR   (runs itself again inside xvfb-run)
set -euo pipefail
build=$1
# shellcheck source=../support/xvfb_robot_session.sh
source "$(dirname "$0")/../support/xvfb_robot_session.sh"
start_robotsim --speed 2000000 --verbose

"$build/camtool/Lumivor" --address "$address" >"$work/lumivor.log" 2>&1 &
program_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Lumivor$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no Lumivor window"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
# Click a control by its centre in dialog units (the dialog is 330 x 190 of them).
click() {
  xdotool mousemove $((X + $1 * WIDTH / 330)) $((Y + $2 * HEIGHT / 190)) click 1
}
pictures() { grep -c ' sent 36 ' "$work/sim.log" || true; }
alive() { kill -0 "$program_pid" 2>/dev/null; }

# Start Capture, then Escape (pressed and let go) cancels the compressor dialog: the capture
# ends quietly, with no box to answer and no file.
click 40 165
sleep 1.5
xdotool key Escape
sleep 1
alive || fail "Lumivor ended after the compressor dialog"
boxes=$(xdotool search --onlyvisible --name '^Lumivor$' 2>/dev/null | wc -l)
[ "$boxes" -eq 1 ] || fail "a box came up after the compressor dialog was cancelled"
[ -z "$(find "$HOME" -name '*.avi*')" ] || fail "a cancelled capture left a file"

# Test LAN must run until told to stop.
before=$(pictures)
click 160 18
sleep 2
after=$(pictures)
[ $((after - before)) -ge 10 ] || fail "the LAN test stopped at once ($((after - before)) pictures)"

# Escape held for 1.5 s, long enough to repeat, stops the test and nothing else.
xdotool keydown Escape
sleep 1.5
xdotool keyup Escape
sleep 1.5
alive || fail "holding Escape through the LAN test ended the program"
stopped=$(pictures)
sleep 1
[ "$(pictures)" -eq "$stopped" ] || fail "the LAN test did not stop"

# The mouse button held down likewise.
click 160 18
sleep 1.5
xdotool mousedown 1
sleep 1.5
xdotool mouseup 1
sleep 1.5
alive || fail "holding the mouse button through the LAN test ended the program"
stopped=$(pictures)
sleep 1
[ "$(pictures)" -eq "$stopped" ] || fail "the LAN test did not stop on the mouse button"
echo "stop key: OK"
