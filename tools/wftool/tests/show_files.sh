#!/bin/sh
# wftool read and upgrade against the show-file fixtures of every folder given: every fixture
# opens, an upgrade of an upgraded file is byte for byte the same, and a failure prints the
# display text alone.
set -eu
wftool=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for data in "$@"; do
  for fixture in "$data"/*.wfx; do
    "$wftool" read "$fixture" >/dev/null
    "$wftool" upgrade "$fixture" "$work/once.wfx"
    "$wftool" upgrade "$work/once.wfx" "$work/twice.wfx"
    cmp "$work/once.wfx" "$work/twice.wfx"
    # Older files get fresh identifiers on every read; an upgraded file reads the same each time.
    "$wftool" read "$work/once.wfx" >"$work/a.json"
    "$wftool" read "$work/twice.wfx" >"$work/b.json"
    cmp "$work/a.json" "$work/b.json"
  done
done
if "$wftool" read "$work/missing.wfx" 2>"$work/err"; then exit 1; fi
[ "$(cat "$work/err")" = "IO error: No such file or directory (os error 2)" ]
printf '{"schemaVersion":"V0_14_0"}' >"$work/newer.wfx"
if "$wftool" read "$work/newer.wfx" 2>"$work/err"; then exit 1; fi
[ "$(cat "$work/err")" = "This file was created with a newer version of Wrenfold (schema version: V0_14_0). Please update your app to open this file." ]
echo ok
