#!/usr/bin/env bash
# Guards the installed tree: exactly the expected files, valid menu entries and AppStream
# metadata, manual pages that format cleanly, name every option of --help and state every exit
# status the programs are seen to use, and programs that answer --help and --version from the
# installed folder, with an empty working folder.
#   installed_tree_test.sh BUILD_DIR SOURCE_DIR PREFIX VERSION MONITOR_CHECKS(ON|OFF)
set -euo pipefail
build=$1
source=$2
prefix=$3
version=$4
monitor_checks=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest=$work/dest
root=$dest$prefix
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

DESTDIR=$dest cmake --install "$build" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

# Exactly the expected files, and nothing outside the prefix.
grep -v '^#' "$source/tests/install/expected-files" | LC_ALL=C sort >"$work/expected"
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/found"
diff -u "$work/expected" "$work/found" || fail "the install differs from tests/install/expected-files"
if outside=$(find "$dest" -type f -not -path "$root/*" | grep .); then
    fail "installed outside the prefix: $outside"
fi

# Menu entries: valid, naming an installed program and an installed icon.
for entry in "$root"/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$root/bin/$program" ] || fail "$(basename "$entry"): Exec names $program, not installed"
    [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "$(basename "$entry"): no scalable icon $icon"
    for size in 16 22 24 32 48 64 128 256; do
        png=$root/share/icons/hicolor/${size}x${size}/apps/$icon.png
        file "$png" | grep -q "PNG image data, $size x $size," || fail "$icon.png is not $size x $size"
    done
done

# AppStream metadata: valid offline, launching an installed entry, newest release this version.
for metainfo in "$root"/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log"; fail "appstreamcli validate $(basename "$metainfo")"; }
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -f "$root/share/applications/$launchable" ] ||
        fail "$(basename "$metainfo") launches $launchable, which is not installed"
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] || fail "$(basename "$metainfo"): newest release $newest, not $version"
    # Each screenshot it names is shipped, at the size it declares.
    while read -r width height url; do
        shot=$root/share/doc/korvalis/screenshots/$(basename "$url")
        file "$shot" | grep -q "PNG image data, $width x $height," ||
            fail "$(basename "$metainfo") shows $(basename "$url") at $width x $height; shipped: $(file -b "$shot")"
    done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>.*|\1 \2 \3|p' "$metainfo")
    grep -q '<image type="source" width=' "$metainfo" || fail "$(basename "$metainfo") shows no sized screenshot"
done

# Manual pages format without a warning.
for page in "$root"/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The programs run from the installed folder, with an empty working folder and nothing of the
# build tree on the search path.
programs=(Lumivor robotsim)
if [ "$monitor_checks" = ON ]; then
    programs+=(Korvalis)
fi
mkdir "$work/empty" "$work/home"
cd "$work/empty"
run() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        QT_QPA_PLATFORM=offscreen timeout 20 "$@"
}
# The exit status of a command; its output goes to $work/out and $work/err.
status_of() {
    local code=0
    "$@" >"$work/out" 2>"$work/err" || code=$?
    echo "$code"
}
for program in "${programs[@]}"; do
    binary=$root/bin/$program
    if ldd "$binary" | grep -E "not found|$build"; then
        fail "$program needs a library that is missing or in the build tree"
    fi
    if readelf -d "$binary" | grep -E 'RPATH|RUNPATH'; then
        fail "$program keeps a library search path"
    fi
    shown=$(run "$binary" --version) || fail "$program --version failed"
    [ "$(head -n 1 <<<"$shown")" = "$program $version" ] || fail "$program --version says \"$shown\""
    grep -q "MIT licence" <<<"$shown" || fail "$program --version names no licence"
    help=$(run "$binary" --help) || fail "$program --help failed"
    [ -n "$help" ] || fail "$program --help printed nothing"
    # The manual page names every option that --help names (the source writes - as \-).
    page=$(zcat "$root/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
    for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
        grep -qF -- "$option" <<<"$page" || fail "$program.1 does not name $option"
    done

    # The page names every profile entry the program's sources declare (kEntry... or k...Entry).
    case $program in
        Korvalis) sources=("$source/monitor/ui" "$source/platform/RobotAddressStore.cpp") ;;
        Lumivor) sources=("$source/camtool" "$source/platform/RobotAddressStore.cpp") ;;
        robotsim) sources=() ;;
    esac
    if [ "${#sources[@]}" -gt 0 ]; then
        for entry in $(grep -rhoE '(kEntry[A-Za-z]*|k[A-Za-z]*Entry)(\[\])? = (QStringLiteral\()?"[^"]+"' \
            "${sources[@]}" | sed -E 's/.*"([^"]+)"/\1/' | sort -u); do
            grep -qE "^\.B [A-Za-z ]+/$entry\$" <<<"$page" || fail "$program.1 does not name the profile entry $entry"
        done
    fi

    # Each exit status the program's tests see, seen here too, is stated in the page.
    codes=(0)  # --version, above
    code=$(status_of run "$binary" --no-such-option)
    codes+=("$code")
    [ "$code" = 2 ] || fail "$program with an unknown option exits $code"
    printf "%s: unrecognized option '--no-such-option'\nTry '%s --help' for more information.\n" \
        "$program" "$program" | cmp -s - "$work/err" ||
        fail "$program reports an unknown option as: $(cat "$work/err")"
    case $program in
        Korvalis) code=$(status_of run "$binary" "$work/no-such-document.txt") ;;
        Lumivor) code=$(status_of env -i PATH=/usr/bin:/bin HOME="$work/home" timeout 20 "$binary") ;;
        robotsim) code=$(status_of run "$binary" --replay "$work/no-such-recording.mcap") ;;
    esac
    codes+=("$code")
    [ "$code" = 1 ] || fail "$program's failing run exits $code"
    stated=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' <<<"$page")
    for code in $(printf '%s\n' "${codes[@]}" | sort -u); do
        grep -qx "\.B $code" <<<"$stated" || fail "$program.1 does not state exit status $code"
    done
done
[ -z "$(ls -A "$work/empty")" ] || fail "a program left files in its working folder"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed tree: $(wc -l <"$work/found") files, ${programs[*]} run from $prefix/bin"
