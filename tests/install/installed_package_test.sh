#!/usr/bin/env bash
# Installs the Debian package with apt, runs the programs from /usr/bin with an empty working
# folder, then purges the package and checks that none of its files stay behind. Needs root
# (or sudo); leaves the machine without the package.
#   installed_package_test.sh PACKAGE.deb MONITOR_CHECKS(ON|OFF)
# With MONITOR_CHECKS ON, Korvalis too: --help, --version, and on the simulator under a
# virtual X server it reads its voice name file from the installed data folder and "Launch
# Lumivor" starts the installed camera tool.
set -euo pipefail
deb=$(realpath "$1")
monitor_checks=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
installed=no
finish() {
    if [ "$installed" = yes ]; then
        $SUDO apt-get purge -y -q korvalis >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

$SUDO apt-get install -y -q --reinstall "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=yes
dpkg -L korvalis >"$work/files"
version=$(dpkg-deb --field "$deb" Version)

programs=(Lumivor robotsim)
if [ "$monitor_checks" = ON ]; then
    programs+=(Korvalis)
fi
mkdir "$work/empty" "$work/home"
for program in "${programs[@]}"; do
    shown=$(cd "$work/empty" && env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen \
        timeout 20 "$program" --version) || fail "$program --version failed"
    [ "$(head -n 1 <<<"$shown")" = "$program $version" ] ||
        fail "installed $program --version says \"$shown\""
    (cd "$work/empty" && env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen \
        timeout 20 "$program" --help >/dev/null) || fail "installed $program --help failed"
done
if [ "$monitor_checks" = ON ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$here/installed_monitor_run.sh" "$work" ||
        fail "the installed Korvalis did not find its voice name file or start Lumivor"
fi

$SUDO apt-get purge -y -q korvalis >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=no
if dpkg-query -W -f='${Status}' korvalis 2>/dev/null | grep -q installed; then
    fail "korvalis is still installed after the purge"
fi
while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then
        fail "$path stayed after the purge"
    fi
done <"$work/files"
[ ! -e /usr/share/korvalis ] || fail "/usr/share/korvalis stayed after the purge"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed with apt: ${programs[*]} ran from /usr/bin; purged without a trace"
