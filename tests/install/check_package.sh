#!/usr/bin/env bash
# Checks the Debian package: lists its fields and contents, which must be exactly the expected
# installed files under /usr; its dependencies worked out from the programs; lintian without
# errors (its warnings are printed).
#   check_package.sh PACKAGE.deb
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$work/contents"

grep -v '^#' "$here/expected-files" | sed 's|^|usr/|' | LC_ALL=C sort >"$work/expected"
# Files and links only (not folders): the path is the sixth column, "./usr/..." (links: "-> ...").
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/found"
diff -u "$work/expected" "$work/found" || fail "the package's files differ from tests/install/expected-files"

# The dependencies come from the programs' libraries, with versions.
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libsdl2-2.0-0 libasound2 libjpeg62-turbo; do
    [[ ", $depends" == *", $library (>= "* ]] || fail "Depends does not name $library: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = korvalis ] || fail "the package is not named korvalis"

# lintian: errors fail, warnings are shown. (It warns that it runs as root; that is not ours.)
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian" || true
if grep -q '^E: ' "$work/lintian"; then
    fail "lintian reports errors"
fi
echo "lintian: $(grep -c '^E: ' "$work/lintian" || true) errors, $(grep -c '^W: ' "$work/lintian" || true) warnings"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package: $(basename "$deb"), $(wc -l <"$work/found") files"
