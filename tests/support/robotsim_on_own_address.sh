# Sourced by test scripts: robotsim_on_own_address ROBOTSIM LOG [OPTIONS] starts the simulator
# on a loopback address of this run's own, port 21001 (the programs always use that port), and
# waits until it listens. Another test may hold an address, and a simulator that cannot bind
# exits at once, so up to 20 addresses are tried. Sets address and sim_pid; returns 1 (with the
# simulator's log on standard error) when none worked.
robotsim_on_own_address() {
  local robotsim=$1 log=$2
  shift 2
  local attempt
  for attempt in $(seq 20); do
    address="127.$((($$ + attempt * 7) % 200 + 20)).$((RANDOM % 250 + 2)).$((RANDOM % 250 + 2))"
    "$robotsim" --address "$address" "$@" >"$log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 200); do
      grep -q '^robotsim listening' "$log" && return 0
      kill -0 "$sim_pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q '^robotsim listening' "$log" && return 0
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  done
  cat "$log" >&2
  return 1
}
