#!/usr/bin/env bash
# Guards the main window on a real X screen of 1280 x 1024: a remembered zoom of 200 % opens a
# window wholly on the screen, and after a click in a list Ctrl+0 and Ctrl++ still zoom.
# Usage: window_fit_xvfb_test.sh BUILD_DIR   (runs itself again inside xvfb-run)
set -euo pipefail
build=$1
if [ -z "${WINDOW_FIT_TEST_INNER:-}" ]; then
  export WINDOW_FIT_TEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

work=$(mktemp -d)
sim_pid=""
korvalis_pid=""
cleanup() {
  [ -n "$korvalis_pid" ] && kill "$korvalis_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config HOME=$work/home SDL_AUDIODRIVER=dummy
profile="$XDG_CONFIG_HOME/Mirrendel/AIBO Korvalis!.conf"
mkdir -p "$(dirname "$profile")" "$HOME"
printf '[Window]\nZoom=200\nPosition=300,200\n' >"$profile"
address=127.0.0.$((RANDOM % 200 + 20))
"$build/robotsim/robotsim" --address "$address" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do grep -q '^robotsim listening' "$work/sim.log" && break; sleep 0.1; done
grep -q '^robotsim listening' "$work/sim.log" || fail "robotsim did not start"

(cd "$build/monitor" && exec ./Korvalis --address "$address" --connect) >"$work/korvalis.log" 2>&1 &
korvalis_pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name 'Korvalis$' 2>/dev/null | head -n 1) &&
    [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no Korvalis window"

geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
# Waits up to 20 s for the window's width to satisfy the test in $1 (a shell expression).
wait_width() {
  for _ in $(seq 200); do
    geometry
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
wait_width '[ "$WIDTH" -gt 1000 ]' || fail "the window did not open at 200 % (width $WIDTH)"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
  fail "the window ${WIDTH}x$HEIGHT+$X+$Y runs past the 1280 x 1024 screen"

# A click in the voice commands list gives it the focus; the keys go once the window has it.
xdotool mousemove $((X + 400)) $((Y + 500)) click 1
for _ in $(seq 100); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] || fail "the click did not focus the window"
xdotool key ctrl+0
wait_width '[ "$WIDTH" -lt 1000 ]' || fail "Ctrl+0 did not go back to 100 % (width $WIDTH)"
grep -q '^Zoom=100$' "$profile" || fail "the zoom of 100 % was not remembered"
xdotool key ctrl+plus
wait_width '[ "$WIDTH" -gt 1000 ]' || fail "Ctrl++ did not zoom in (width $WIDTH)"
echo "window fit: OK"
