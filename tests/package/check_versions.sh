#!/usr/bin/env bash
# Builds one commit after another in a scratch repository and checks that each version the
# build would carry sorts above the one before for dpkg, through a release tag and past it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if ! command -v git >/dev/null || ! command -v dpkg >/dev/null; then
    echo "skipped: needs git and dpkg"
    exit 77
fi
repo="$(mktemp -d)"
trap 'rm -rf "$repo"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
git() { command git -C "$repo" -c user.name=t -c user.email=t@example.org -c commit.gpgsign=false "$@"; }
version() { cmake -DSOURCE="$repo" -DBASE="$1" -P "$root/cmake/version.cmake"; }

git init -q
previous=""
# Each step: a commit, then the tag it gets ("" for none), the base version and what the
# version must look like.
while read -r tag base pattern; do
    git commit -q --allow-empty -m "step"
    [ "$tag" != - ] && git tag "$tag"
    current="$(version "$base")"
    [[ "$current" =~ ^$pattern$ ]] || fail "version '$current' is not like '$pattern'"
    if [ -n "$previous" ]; then
        dpkg --compare-versions "$current" gt "$previous" || fail "$current does not sort above $previous"
    fi
    previous="$current"
done <<'STEPS'
- 1.0.23 1\.0\.23\+0\.g[0-9a-f]{7}
- 1.0.23 1\.0\.23\+1\.g[0-9a-f]{7}
- 1.0.23 1\.0\.23\+2\.g[0-9a-f]{7}
v1.0.24 1.0.24 1\.0\.24
- 1.0.24 1\.0\.24\+1\.g[0-9a-f]{7}
- 1.0.24 1\.0\.24\+2\.g[0-9a-f]{7}
STEPS
echo "versions: ok"
