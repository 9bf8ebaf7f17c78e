#!/usr/bin/env bash
# Checks the package's systemd unit, tessaly@.service, as systemd would read it for an instance:
# `systemd-analyze verify` must say nothing (it only warns about an unknown key or a bad
# specifier, so any word from it fails), and the offline security review must keep the
# exposure of its sandboxing low.
#   check_unit.sh DEB   scripts/package runs it on the package it made
set -euo pipefail
deb="${1:?usage: check_unit.sh DEB}"
if ! command -v systemd-analyze >/dev/null; then
    echo "skipped: the unit is not checked, this machine has no systemd-analyze"
    exit 0
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tessalyunitXXXXXX")"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
unit="$scratch/root/usr/lib/systemd/system/tessaly@.service"
[ -f "$unit" ] || fail "the package has no usr/lib/systemd/system/tessaly@.service"

# The instance is checked against this machine's systemd; only the program's path points into
# the package, since it is not installed here.
instance="$scratch/tessaly@ward.service"
sed "s#/usr/bin/tessaly #$scratch/root/usr/bin/tessaly #" "$unit" >"$instance"
grep -q "^ExecStart=$scratch/root/usr/bin/tessaly " "$instance" || fail "ExecStart does not run /usr/bin/tessaly"
said="$(systemd-analyze verify --man=no "$instance" 2>&1)" || fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify: $said"
# 10 is a service with no sandboxing at all; this unit stands at 1.7.
review="$(systemd-analyze security --offline=true --threshold=25 "$instance" 2>&1)" ||
    fail "the unit's exposure is above 2.5: $(tail -n 1 <<<"$review")"
echo "unit tessaly@.service: ok, $(tail -n 1 <<<"$review" | sed 's/^→ //')"
