#!/usr/bin/env bash
# Under a virtual X server: the installed Korvalis, started with an empty working folder and no
# search path, connects to the installed robotsim, reads its voice name file from the installed
# data folder, and "Launch Lumivor" (Tools menu) starts the installed camera tool.
#   installed_monitor_run.sh WORK_FOLDER
set -euo pipefail
work=$1
datadir=/usr/share/korvalis
address=127.0.15.21
run=$work/monitor
mkdir -p "$run/empty" "$run/config"
pids=()
stop() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Who opens the voice name file: inotify sees every open of a file in the data folder.
inotifywait -q -m -e open --format '%f' "$datadir" >"$run/opened" 2>&1 &
pids+=($!)
/usr/bin/robotsim --address "$address" >"$run/robotsim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^robotsim listening on ' "$run/robotsim.log" && break
    sleep 0.1
done

cd "$run/empty"
env -i DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" HOME="$run" XDG_CONFIG_HOME="$run/config" \
    PATH=/nonexistent SDL_AUDIODRIVER=dummy \
    /usr/bin/Korvalis --address "$address" --connect --quit-after 30 >"$run/korvalis.log" 2>&1 &
korvalis=$!
pids+=("$korvalis")
window=$(timeout 20 xdotool search --sync --onlyvisible --name ' - Korvalis$' | head -n 1) || true
if [ -z "$window" ]; then
    fail "no Korvalis window"
    cat "$run/korvalis.log" >&2
    exit 1
fi
# The voice name file is read by the time the dictionary has arrived, within a few ticks.
for _ in $(seq 100); do
    grep -qx 'KORVADAT.INI' "$run/opened" && break
    sleep 0.1
done
grep -qx 'KORVADAT.INI' "$run/opened" || fail "Korvalis did not open $datadir/KORVADAT.INI"

xdotool windowfocus --sync "$window"
# The Tools menu is a window of its own: press its item only once it is on the screen.
windows() { xdotool search --onlyvisible --class Korvalis 2>/dev/null | wc -l; }
before=$(windows)
xdotool key --window "$window" alt+t
for _ in $(seq 200); do
    [ "$(windows)" -gt "$before" ] && break
    sleep 0.1
done
xdotool key l
lumivor=
for _ in $(seq 100); do
    for pid in $(pgrep -x Lumivor || true); do
        if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/bin/Lumivor ]; then
            lumivor=$pid
        fi
    done
    [ -n "$lumivor" ] && break
    sleep 0.1
done
if [ -n "$lumivor" ]; then
    pids+=("$lumivor")
    echo "Korvalis started /usr/bin/Lumivor (pid $lumivor) in $(readlink "/proc/$lumivor/cwd")"
else
    fail "Korvalis did not start /usr/bin/Lumivor"
fi
exit "$failures"
