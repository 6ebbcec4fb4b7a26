#!/usr/bin/env bash
# A Korvalis session recorded against the simulator, read back by the independent MCAP reader:
# every record and CRC valid, the summary agreeing with the messages, the channels all there.
# Then a recording killed with SIGKILL mid-way: it reads back up to its last complete chunk.
#   recorded_session_check.sh KORVALIS ROBOTSIM NODE CHECK_SCRIPT WORK_FOLDER
set -euo pipefail
# shellcheck source=../support/robotsim_on_own_address.sh
source "$(dirname "$0")/../support/robotsim_on_own_address.sh"
korvalis=$1 robotsim=$2 node=$3 check=$4 work=$5
mkdir -p "$work"
cd "$work"
rm -f session.mcap killed.mcap
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

robotsim_on_own_address "$robotsim" robotsim.log ||
    { echo "no loopback address for the simulator" >&2; exit 1; }
pids+=("$sim_pid")

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
export XDG_CONFIG_HOME="$work/config"
"$korvalis" --address "$address" --connect --poll 100 --audio --quit-after 3 \
    --record session.mcap >korvalis.log 2>&1
summary=$("$node" "$check" session.mcap)
echo "$summary"
for topic in /robot/reply/hello /robot/reply/yuv10 /robot/reply/colormap /robot/reply/semdata \
    /robot/reply/voicedict /robot/reply/audio /camera/image /colormap/0 /colormap/7 \
    /events/log /events/record /moods /voice/dictionary /audio/pcm; do
    if ! grep -q "\"topic\":\"$topic\",[^}]*\"count\":[1-9]" <<<"$summary"; then
        echo "no messages on $topic" >&2
        exit 1
    fi
done

# Killed mid-way: a chunk ends every 2 s, so 5 s of recording leave whole chunks behind.
"$korvalis" --address "$address" --connect --poll 100 --record killed.mcap >killed.log 2>&1 &
recorder=$!
pids+=("$recorder")
for _ in $(seq 300); do
    [ "$(stat -c %s killed.mcap 2>/dev/null || echo 0)" -gt 100000 ] && break
    sleep 0.1
done
sleep 1
kill -KILL "$recorder"
wait "$recorder" 2>/dev/null || true
prefix=$("$node" "$check" --prefix killed.mcap)
echo "killed recording: $prefix"
grep -q '"messages":[1-9]' <<<"$prefix" || { echo "nothing readable in the killed recording" >&2; exit 1; }
