#!/usr/bin/env bash
# Guards what scripts/demo and scripts/test install: each is run with apt-get, dpkg-query and
# sudo replaced by recorders on PATH (nothing counts as installed; the install request is
# written down and fails, which ends the script there). The demo asks for every package that
# configuring and building build/ need, read from the CMake files' required finds, and for
# none of the tests' tools; the test run asks for all of that and the tests' tools.
#   setup_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
[ "$1" = update ] && exit 0
shift
for argument; do
    case "$argument" in -*) ;; *) echo "$argument" >>"$KORVA_SETUP_RECORD" ;; esac
done
exit 100
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$work/bin/"*

# The packages a script asks for, one a line, sorted.
requested() {
    local record=$work/$1.list
    : >"$record"
    local status=0
    (cd "$source_dir" && PATH="$work/bin:$PATH" KORVA_SETUP_RECORD=$record DISPLAY=:99 \
        KORVA_DEMO_ADDRESS=127.0.0.1 timeout 30 "scripts/$1" >"$work/$1.out" 2>&1) || status=$?
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ ! -s "$record" ]; then
        fail "scripts/$1 did not stop at its install request (exit $status):"
        cat "$work/$1.out" >&2
    fi
    sort -u "$record"
}
demo=$(requested demo)
tests=$(requested test)
has() { grep -qx -- "$2" <<<"$1"; }

# Every package the CMake files require when build/ is configured (tests and benchmarks on).
declare -A package_of=(
    [Threads]=build-essential [PkgConfig]=pkg-config [JPEG]=libjpeg62-turbo-dev
    [X11]=libx11-dev [SDL2]=libsdl2-dev [ALSA]=libasound2-dev [ZLIB]=zlib1g-dev
    [libzstd]=libzstd-dev [GTest]="libgtest-dev libgmock-dev" [benchmark]=libbenchmark-dev
    [Qt6]="qt6-base-dev qt6-base-dev-tools libgl-dev" [WebSockets]=qt6-websockets-dev
    [rsvg-convert]=librsvg2-bin [gzip]=""
)
needs=$(cd "$source_dir" &&
    find . -path './build*' -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print0 |
    xargs -0 cat | tr '\n' ' ' |
    grep -oE '(find_package|find_program|pkg_check_modules)\([^)]*REQUIRED[^)]*\)' || true)
[ -n "$needs" ] || fail "no required finds read from the CMake files"
while read -r find; do
    [ -n "$find" ] || continue
    case "$find" in
        find_package*) names=$(sed -E 's/find_package\(([A-Za-z0-9_]+).*/\1/' <<<"$find") ;;
        find_program*) names=$(sed -E 's/find_program\([A-Za-z0-9_]+ +([^ )]+).*/\1/' <<<"$find") ;;
        pkg_check_modules*) names=$(grep -oE '[a-z0-9]+\)$' <<<"$find" | tr -d ')') ;;
    esac
    grep -q WebSockets <<<"$find" && names="$names WebSockets"
    for name in $names; do
        if [ -z "${package_of[$name]+known}" ]; then
            fail "$find: no Debian package known for '$name' (add it to setup-deps and here)"
            continue
        fi
        for package in ${package_of[$name]}; do
            has "$demo" "$package" || fail "the demo does not install $package, which $find needs"
        done
    done
done <<<"$needs"
for package in cmake ninja-build librsvg2-bin xvfb xauth dpkg-dev file; do
    has "$demo" "$package" || fail "the demo does not install $package"
done

# The tests' own tools stay out of the demo's set-up, and the test run installs them.
for package in chromium lintian clang libclang-rt-14-dev clang-format-14 ffmpeg xdotool \
    imagemagick appstream desktop-file-utils inotify-tools; do
    has "$demo" "$package" && fail "the demo installs $package, a tool of the tests only"
    has "$tests" "$package" || fail "scripts/test does not install $package"
done
while read -r package; do
    has "$tests" "$package" || fail "scripts/test does not install $package, which the demo does"
done <<<"$demo"

# The list the script prints is the one it installs (the recorders stay on PATH, so a script
# that ignored its arguments would still install nothing).
export PATH="$work/bin:$PATH" KORVA_SETUP_RECORD=$work/direct.list
[ "$("$source_dir/scripts/setup-deps" --list | sort -u)" = "$demo" ] ||
    fail "setup-deps --list is not what the demo installs"
status=0
"$source_dir/scripts/setup-deps" --frobnicate >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "setup-deps --frobnicate exited with $status, not 2"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "demo: $(wc -l <<<"$demo") packages; scripts/test: $(wc -l <<<"$tests") packages"
