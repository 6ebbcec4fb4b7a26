#!/usr/bin/env bash
# Guards the main window on a real X screen of 1280 x 1024: a remembered zoom of 200 % opens a
# window wholly on the screen, after a click in a list Ctrl+0 and Ctrl++ still zoom, and a
# remembered 150 % gives the window that 150 % chosen while running gives.
# Usage: window_fit_xvfb_test.sh BUILD_DIR   (runs itself again inside xvfb-run)
set -euo pipefail
build=$1
# shellcheck source=../support/xvfb_robot_session.sh
source "$(dirname "$0")/../support/xvfb_robot_session.sh"
profile="$XDG_CONFIG_HOME/Mirrendel/AIBO Korvalis!.conf"
mkdir -p "$(dirname "$profile")"
printf '[Window]\nZoom=200\nPosition=300,200\n' >"$profile"
start_robotsim

# Starts Korvalis and waits for its window (in $window).
start_korvalis() {
  (cd "$build/monitor" && exec ./Korvalis --address "$address" --connect) >"$work/korvalis.log" 2>&1 &
  program_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name 'Korvalis$' 2>/dev/null | head -n 1) &&
      [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no Korvalis window"
}
start_korvalis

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
focus_list() {
  xdotool mousemove $((X + 400)) $((Y + 500)) click 1
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.1
  done
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] || fail "the click did not focus the window"
}
focus_list
xdotool key ctrl+0
wait_width '[ "$WIDTH" -lt 1000 ]' || fail "Ctrl+0 did not go back to 100 % (width $WIDTH)"
grep -q '^Zoom=100$' "$profile" || fail "the zoom of 100 % was not remembered"
xdotool key ctrl+plus
wait_width '[ "$WIDTH" -gt 1000 ]' || fail "Ctrl++ did not zoom in (width $WIDTH)"

# At 150 % the form is cut in width only on this screen: a zoom restored at start gives the
# window that choosing it in the running program gives, with no vertical scroll bar.
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
printf '[Window]\nZoom=150\nPosition=0,0\n' >"$profile"
start_korvalis
wait_width '[ "$WIDTH" -gt 1000 ]' || fail "the window did not open at 150 % (width $WIDTH)"
restored="${WIDTH}x$HEIGHT"
focus_list
xdotool key ctrl+minus
wait_width '[ "$WIDTH" -lt 1000 ]' || fail "Ctrl+- did not go back to 100 % (width $WIDTH)"
xdotool key ctrl+plus
wait_width '[ "$WIDTH" -gt 1000 ]' || fail "Ctrl++ did not zoom in to 150 % (width $WIDTH)"
[ "$restored" = "${WIDTH}x$HEIGHT" ] ||
  fail "150 % restored at start gives $restored, chosen while running ${WIDTH}x$HEIGHT"
echo "window fit: OK"
