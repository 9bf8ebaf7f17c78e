#!/usr/bin/env bash
# Checks a built package the way a lab machine uses it: unpacked, without a build tree.
#   check_package.sh [DEB]   DEB defaults to a fresh one from scripts/package
# Building a release package is slow, so under ctest this is skipped unless
# TESSALY_PACKAGE_TEST=1; scripts/package always runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="${1:-}"
if [ -z "$deb" ]; then
    if [ "${TESSALY_PACKAGE_TEST:-}" != 1 ] || ! command -v dpkg-deb >/dev/null; then
        echo "skipped: set TESSALY_PACKAGE_TEST=1 to build and check the package"
        exit 77
    fi
    "$root/scripts/package" --no-check
    deb="$(ls -t "$root"/tessaly_*.deb | head -n 1)"
fi
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

fail() { echo "FAIL: $*" >&2; exit 1; }

version="$(dpkg-deb -f "$deb" Version)"
printed="$(QT_QPA_PLATFORM=offscreen "$unpacked/usr/bin/tessaly" --headless --version)"
[ "$printed" = "tessaly $version" ] || fail "--version printed '$printed', the package is $version"

desktop-file-validate "$unpacked/usr/share/applications/tessaly.desktop" || fail "desktop entry"
[ -s "$unpacked/usr/share/icons/hicolor/scalable/apps/tessaly.svg" ] || fail "no icon"
[ -s "$unpacked/usr/share/doc/tessaly/README.md" ] || fail "no README"

page="$(MANWIDTH=100 man -l "$unpacked/usr/share/man/man1/tessaly.1.gz" 2>&1)" || fail "man -l: $page"
grep -q "OPTIONS" <<<"$page" || fail "the manual page has no OPTIONS"
grep -q "headless" <<<"$page" || fail "the manual page lacks the --help options"

depends="$(dpkg-deb -f "$deb" Depends)"
grep -q "libqt6core6" <<<"$depends" || fail "Depends names no Qt library: $depends"
grep -q "libqt6widgets6" <<<"$depends" || fail "Depends names no Qt Widgets library: $depends"
grep -q "libssl3\|libssl1" <<<"$depends" || fail "Depends names no OpenSSL library: $depends"
echo "package $deb: ok"
