#!/usr/bin/env bash
# A plain user without sudo who lacks a package gets the one command to run as root, and the
# script that asked stops with status 2 before it does anything else.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "skipped: needs root (to become a plain user), setpriv and dpkg-query"
    exit 77
fi
tools="$(mktemp -d)"
trap 'rm -rf "$tools"' EXIT
chmod 755 "$tools"
# Only what the check needs is on the PATH, so no sudo is found even where one is installed.
for tool in bash dpkg-query grep id; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
set +e
out="$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH="$tools" bash -c \
    "source '$root/scripts/deps.sh'; tessaly_install_packages tessaly-absent-package; echo went on" 2>&1)"
status=$?
set -e
expected="error: missing packages; as root, run: apt-get install tessaly-absent-package"
[ "$status" -eq 2 ] || { echo "FAIL: status $status, output: $out" >&2; exit 1; }
[ "$out" = "$expected" ] || { echo "FAIL: printed '$out'" >&2; exit 1; }
echo "deps: ok"
