#!/usr/bin/env bash
# Guards the stop key with real key events under Xvfb (auto-repeat on): Escape that cancelled
# the compressor dialog does not stop the next loop, and Escape held through a LAN test stops
# only the test, not the program.
# Usage: stop_key_xvfb_test.sh BUILD_DIR   (runs itself again inside xvfb-run)
set -euo pipefail
build=$1
if [ -z "${STOP_KEY_TEST_INNER:-}" ]; then
  export STOP_KEY_TEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

work=$(mktemp -d)
sim_pid=""
lum_pid=""
cleanup() {
  [ -n "$lum_pid" ] && kill "$lum_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config HOME=$work/home SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
address=127.0.0.$((RANDOM % 200 + 20))
"$build/robotsim/robotsim" --address "$address" --speed 2000000 --verbose >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do grep -q '^robotsim listening' "$work/sim.log" && break; sleep 0.1; done
grep -q '^robotsim listening' "$work/sim.log" || fail "robotsim did not start"

"$build/camtool/Lumivor" --address "$address" >"$work/lumivor.log" 2>&1 &
lum_pid=$!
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
alive() { kill -0 "$lum_pid" 2>/dev/null; }

# Start Capture, then Escape (pressed and let go) cancels the compressor dialog; Enter closes
# the "Can't create AVI file" box.
click 40 165
sleep 1.5
xdotool key Escape
sleep 1
xdotool key Return
sleep 1
alive || fail "Lumivor ended after the compressor dialog"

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
