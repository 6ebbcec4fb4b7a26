#!/usr/bin/env bash
# Korvalis serving live viewers against the simulator while 1,000 viewers connect and leave,
# many of them badly, and two stay (live_viewer_load cycles does the visiting and the checks).
#   connect_cycles_check.sh KORVALIS ROBOTSIM LIVE_VIEWER_LOAD WORK_FOLDER [CYCLES]
set -euo pipefail
# shellcheck source=../../support/robotsim_on_own_address.sh
source "$(dirname "$0")/../../support/robotsim_on_own_address.sh"
korvalis=$1 robotsim=$2 load=$3 work=$4 cycles=${5:-1000}
mkdir -p "$work"
cd "$work"
rm -f session.mcap korvalis.out korvalis.err
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

robotsim_on_own_address "$robotsim" robotsim.log ||
    { echo "no loopback address for the simulator" >&2; exit 1; }
pids+=("$sim_pid")

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export XDG_CONFIG_HOME="$work/config"
# Ended by the driver with SIGTERM once the cycles are done; --quit-after only bounds a run
# whose driver failed. The allocator's thresholds are fixed so that freed picture buffers go
# back to the system at once: otherwise glibc moves them as it goes, and Korvalis's resident
# memory wanders by 3 MiB from run to run with nothing lost.
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072 \
    "$korvalis" --address "$address" --connect --poll 100 --audio --quit-after 200 \
        --record session.mcap --live 127.0.0.1:0 >korvalis.out 2>korvalis.err &
korvalis_pid=$!
pids+=("$korvalis_pid")
url=
for _ in $(seq 300); do
    url=$(sed -n 's/^live: serving at \(ws:[^ ]*\)$/\1/p' korvalis.out | head -n 1)
    [ -n "$url" ] && break
    kill -0 "$korvalis_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$url" ]; then
    echo "Korvalis did not say where it serves live viewers" >&2
    cat korvalis.out korvalis.err >&2
    exit 1
fi
echo "Korvalis serves at $url (robot $address)"
status=0
"$load" cycles --url "$url" --pid "$korvalis_pid" --record session.mcap --cycles "$cycles" ||
    status=$?
korvalis_status=0
wait "$korvalis_pid" || korvalis_status=$?
if [ "$korvalis_status" -ne 0 ]; then
    echo "Korvalis exited with $korvalis_status" >&2
    tail -n 20 korvalis.err >&2
    status=1
fi
exit "$status"
