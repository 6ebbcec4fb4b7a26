#!/usr/bin/env bash
# Guards Escape in and just after the compressor dialog, with real events under Xvfb. Pressed
# in the dialog it cancels: the capture ends without a box and leaves no file. Pressed a few
# milliseconds after OK it belongs to the capture that starts: the program stays, the file is
# created, and the status window stays up while the capture runs.
# Usage: compressor_escape_xvfb_test.sh BUILD_DIR   (runs itself again inside xvfb-run)
set -euo pipefail
build=$1
# shellcheck source=../support/xvfb_robot_session.sh
source "$(dirname "$0")/../support/xvfb_robot_session.sh"
mkdir -p "$HOME/Videos"
start_robotsim --speed 2000000 --verbose

"$build/camtool/Lumivor" --address "$address" >"$work/lumivor.log" 2>&1 &
program_pid=$!
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
# Polls (0.05 s a step, at most $1 steps) until the command in $2 succeeds.
wait_for() {
  local steps=$1
  shift
  for _ in $(seq "$steps"); do "$@" && return 0; sleep 0.05; done
  return 1
}
main_up() { [ -n "$(visible '^Lumivor$')" ]; }
wait_for 200 main_up || fail "no Lumivor window"
window=$(visible '^Lumivor$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
main_x=$X main_y=$Y main_w=$WIDTH main_h=$HEIGHT

alive() { kill -0 "$program_pid" 2>/dev/null; }
compressor_up() { [ -n "$(visible '^Video Compression$')" ]; }
# The main dialog and, while a command runs, the status window carry the caption.
lumivor_windows() { visible '^Lumivor$' | wc -l; }
links_closed() { grep -c ' gone$' "$work/sim.log" || true; }
closed_at_least() { [ "$(links_closed)" -ge "$1" ]; }
avi_files() { find "$HOME/Videos" -name '*.avi' | wc -l; }
pictures() { grep -c ' sent 36 ' "$work/sim.log" || true; }
# The capture closed its link or is fetching pictures, or the program ended.
settled() { closed_at_least "$tries" || [ "$(pictures)" -ge $((before + 3)) ] || ! alive; }

# Start Capture (by its centre in dialog units of the 330 x 190 dialog).
start_capture() {
  xdotool mousemove $((main_x + 40 * main_w / 330)) $((main_y + 165 * main_h / 190)) click 1
}
compressor_gone() { ! compressor_up; }

# Escape in the compressor dialog is its Cancel: no "Can't create AVI file" box, no file.
start_capture
wait_for 100 compressor_up || fail "no compressor dialog"
xdotool key Escape
wait_for 100 compressor_gone || fail "Escape did not cancel the compressor dialog"
sleep 0.5
alive || fail "Lumivor ended after the compressor dialog was cancelled"
[ "$(lumivor_windows)" -eq 1 ] || fail "a box or the status window stayed after the Cancel"
[ "$(avi_files)" -eq 0 ] || fail "a cancelled capture left a file"
[ -z "$(find "$HOME/Videos" -name '*.part')" ] || fail "a cancelled capture left a part file"

tries=0
# Six tries a delay catch a fault that shows in 4 of 10 with near certainty.
for delay in 0 0.002 0.005; do
  for _ in $(seq 6); do
    tries=$((tries + 1))
    # The click is lost if the previous command is still in its last moments: given again.
    for _ in 1 2 3; do
      start_capture
      wait_for 60 compressor_up && break
    done
    compressor_up || fail "try $tries: no compressor dialog"
    eval "$(xdotool getwindowgeometry --shell "$(visible '^Video Compression$' | head -n 1)")"
    before=$(pictures)
    # OK is the left of the two buttons in the bottom right corner.
    xdotool mousemove $((X + WIDTH - 130)) $((Y + HEIGHT - 20))
    if [ "$delay" = 0 ]; then
      xdotool mousedown 1 sleep 0.05 mouseup 1 key Escape
    else
      xdotool mousedown 1 sleep 0.05 mouseup 1 sleep "$delay" key Escape
    fi
    # The capture either stopped at once (the Escape came before its first pass) or runs on
    # with its status window up; a tap during the passes need not stop it.
    wait_for 200 settled || true
    alive || fail "try $tries (Escape ${delay} s after OK): Lumivor ended"
    [ "$(avi_files)" -eq "$tries" ] ||
      fail "try $tries (Escape ${delay} s after OK): no AVI file (the compressor dialog was cancelled)"
    if ! closed_at_least "$tries"; then
      [ "$(lumivor_windows)" -eq 2 ] ||
        fail "try $tries (Escape ${delay} s after OK): the capture runs without its status window"
      xdotool keydown Escape
      wait_for 400 closed_at_least "$tries" || fail "try $tries: holding Escape did not stop"
      xdotool keyup Escape
      alive || fail "try $tries: holding Escape to stop the capture ended Lumivor"
    fi
  done
done
echo "compressor escape: OK ($tries tries)"
