#!/usr/bin/env bash
# Checks a built package the way a lab machine uses it: unpacked, without a build tree, run as
# root and as a plain user from a folder of the package.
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
# No dot in the path: the eGateway parameters are named after the path up to its first dot.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tessalycheckXXXXXX")"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
case "$scratch" in *.*) echo "FAIL: the scratch folder $scratch holds a dot" >&2; exit 1 ;; esac
unpacked="$scratch/root"
dpkg-deb -x "$deb" "$unpacked"
tessaly="$unpacked/usr/bin/tessaly"

fail() { echo "FAIL: $*" >&2; exit 1; }

version="$(dpkg-deb -f "$deb" Version)"
printed="$(QT_QPA_PLATFORM=offscreen "$tessaly" --headless --version)"
[ "$(head -n 1 <<<"$printed")" = "tessaly $version" ] || fail "--version printed '$printed', the package is $version"
grep -q "^Copyright 2026 The Tessaly Authors$" <<<"$printed" || fail "--version names no copyright"
grep -q "Apache License, Version 2.0" <<<"$printed" || fail "--version names no licence"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(\+[0-9]+\.g[0-9a-f]+)?$ ]] || fail "version $version is not N.N.N[+N.gHASH]"
[ "$(dpkg-deb -f "$deb" Section)" = devel ] || fail "Section is not devel"

desktop-file-validate "$unpacked/usr/share/applications/tessaly.desktop" || fail "desktop entry"
[ -s "$unpacked/usr/share/icons/hicolor/scalable/apps/tessaly.svg" ] || fail "no icon"
[ -s "$unpacked/usr/share/doc/tessaly/README.md" ] || fail "no README"
copyright="$unpacked/usr/share/doc/tessaly/copyright"
grep -q "^Copyright: 2026 The Tessaly Authors$" "$copyright" || fail "copyright file has no notice"
grep -q "^License: Apache-2.0$" "$copyright" || fail "copyright file names no Apache-2.0 licence"

page="$(MANWIDTH=100 man -l "$unpacked/usr/share/man/man1/tessaly.1.gz" 2>&1)" || fail "man -l: $page"
for section in NAME SYNOPSIS DESCRIPTION ARGUMENTS OPTIONS ACTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES; do
    grep -q "^$section\$" <<<"$page" || fail "the manual page has no $section"
done
for word in headless debug copy ADDRESS COUNT TESSALY_DRIVE_ROOT QT_QPA_PLATFORM Kestrelbox.ini; do
    grep -q -- "$word" <<<"$page" || fail "the manual page lacks $word"
done
grep -qE "[0-9]{4}-[0-9]{2}-[0-9]{2}" <<<"$(tail -n 1 <<<"$page")" || fail "the manual page has no date"
! grep -q '`' <<<"$page" || fail "the manual page prints backticks"

depends="$(dpkg-deb -f "$deb" Depends)"
grep -q "libqt6core6" <<<"$depends" || fail "Depends names no Qt library: $depends"
grep -q "libqt6widgets6" <<<"$depends" || fail "Depends names no Qt Widgets library: $depends"
grep -q "libssl3\|libssl1" <<<"$depends" || fail "Depends names no OpenSSL library: $depends"

# Run as root and as a plain user from the package's bin folder, the files that belong beside
# the executable are written to the per-user data folder and nothing below the package changes.
snapshot() { find "$unpacked" -printf '%p %y %s %T@\n' | sort; }
before="$(snapshot)"
users=(root)
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    users+=(plain)
else
    echo "note: not root, so the run as a plain user is the only one"
    users=(self)
fi
for user in "${users[@]}"; do
    home="$scratch/home-$user"
    mkdir -p "$home/drive"
    as=()
    if [ "$user" = plain ]; then
        chown -R 65534:65534 "$home"
        as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    set +e
    out="$(cd "$unpacked/usr/bin" && "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$home" \
        TESSALY_DRIVE_ROOT="$home/drive" "$tessaly" --headless \
        --do "load Mindray eGateway Alarm Channel" --do "tick MindrayeGatewayAlarmChannel.cbEnabled" \
        --do "click MindrayeGatewayAlarmChannel.bSendParameter" \
        --do "load NK Pager Gateway" --do "click NKPagerGateway.Button6" \
        --do "load Cozy Baby" --do "choose CozyBaby.rbServer" --do "set CozyBaby.ePort 0" \
        --do "tick CozyBaby.cbEnabled" --do "click CozyBaby.ButtonOpen" --do quit 2>&1)"
    status=$?
    set -e
    # 1 is the eGateway finding no middleware; 2 would be an action that could not run.
    [ "$status" -le 1 ] || fail "as $user, status $status: $out"
    grep -qi "cannot open\|permission denied\|cannot create" <<<"$out" && fail "as $user: $out"
    data="$home/.local/share/tessaly"
    for file in tessaly.ini Kestrelbox.ini "log/CozyBaby_*.log"; do
        # shellcheck disable=SC2086 # the log's name holds the day
        [ -s "$(echo $data/$file)" ] || fail "as $user: no $file in the per-user data folder; the run said: $out"
    done
    [ "$(snapshot)" = "$before" ] || fail "as $user, the run wrote below the package: $(diff <(echo "$before") <(snapshot))"
done
echo "package $deb: ok"
