# Sourced by the tests that drive a program with real X events, right after `build=$1`: runs the
# calling script again inside an Xvfb screen of its own (1280 x 1024), gives it a scratch folder
# for the profile and home, and a loopback address for robotsim.
# Sets work; start_robotsim [OPTIONS] picks address and starts the simulator there (its log in
# $work/sim.log) and waits until it listens. The caller keeps its program's pid in program_pid;
# both processes end with the script.

if [ -z "${KORVA_XVFB_SESSION_INNER:-}" ]; then
  export KORVA_XVFB_SESSION_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

work=$(mktemp -d)
sim_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME=$work/config HOME=$work/home SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
address=
# shellcheck source=robotsim_on_own_address.sh
source "$(dirname "${BASH_SOURCE[0]}")/robotsim_on_own_address.sh"

start_robotsim() {
  robotsim_on_own_address "$build/robotsim/robotsim" "$work/sim.log" "$@" ||
    fail "robotsim did not start"
}
