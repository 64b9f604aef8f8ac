#!/bin/sh
# wftool read and upgrade against the show-file fixtures of every folder given: every fixture
# opens and prints JSON alone on standard output (the repair's warning goes to standard error),
# an upgrade of an upgraded file is byte for byte the same and says what it wrote, and a failure
# prints "wftool COMMAND: FILE: " and the display text.
set -eu
wftool=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/reads"
n=0
for data in "$@"; do
  for fixture in "$data"/*.wfx; do
    # Each fixture's output is kept and all of them are parsed by one interpreter below (a
    # Python start per fixture cost more than the reading).
    n=$((n + 1))
    "$wftool" read "$fixture" >"$work/reads/$n.json"
    echo "$fixture" >"$work/reads/$n.name"
    "$wftool" upgrade "$fixture" "$work/once.wfx" >"$work/said"
    grep -q "^wrote $work/once.wfx: schema version V0_[0-9_]* read, V0_13_0 written$" "$work/said"
    "$wftool" upgrade "$work/once.wfx" "$work/twice.wfx"
    cmp "$work/once.wfx" "$work/twice.wfx"
    # Older files get fresh identifiers on every read; an upgraded file reads the same each time.
    "$wftool" read "$work/once.wfx" >"$work/a.json"
    "$wftool" read "$work/twice.wfx" >"$work/b.json"
    cmp "$work/a.json" "$work/b.json"
  done
done
python3 - "$work/reads" "$n" <<'PY'
import json, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(1, count + 1):
    try:
        json.load(open(f"{folder}/{i}.json"))
    except ValueError as e:
        sys.exit(f"wftool read {open(f'{folder}/{i}.name').read().strip()} printed no JSON alone: {e}")
PY
if "$wftool" read "$work/missing.wfx" 2>"$work/err"; then exit 1; fi
[ "$(cat "$work/err")" = "wftool read: $work/missing.wfx: IO error: No such file or directory (os error 2)" ]
printf '{"schemaVersion":"V0_14_0"}' >"$work/newer.wfx"
if "$wftool" read "$work/newer.wfx" 2>"$work/err"; then exit 1; fi
[ "$(cat "$work/err")" = "wftool read: $work/newer.wfx: This file was created with a newer version of Wrenfold (schema version: V0_14_0). Please update your app to open this file." ]
# A version text of any length is shown as written.
long=$(python3 -c 'print("9" * 100000)')
printf '{"schemaVersion":"%s"}' "$long" >"$work/long.wfx"
if "$wftool" read "$work/long.wfx" 2>"$work/err"; then exit 1; fi
[ "$(cat "$work/err")" = "wftool read: $work/long.wfx: This file was created with a newer version of Wrenfold (schema version: $long). Please update your app to open this file." ]
# What the steps of each generation leave, read back at the current one: a V0_11_0 cue keeps
# only its destination mark (its second point is dropped); a V0_12_1 show's follow mode and jump
# position are dropped, every user following always at 0.0.
for generation in v0_10_2 v0_11_0 v0_12_1; do
  "$wftool" read "$1/${generation}_full.wfx" >"$work/$generation.json" 2>/dev/null
done
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
table = {
    "v0_10_2": ([{"x": 120.5, "y": 40.0, "page": 1}, None, {"x": 50.0, "y": 60.0, "page": 2}], "alwaysFollow"),
    "v0_11_0": ([{"x": 120.5, "y": 40.0, "page": 1}, None, {"x": 50.0, "y": 60.0, "page": 2}], "alwaysFollow"),
    "v0_12_1": (None, "alwaysFollow"),
}
for generation, (marks, follow) in table.items():
    show = json.load(open(f"{work}/{generation}.json"))
    if marks is not None:
        got = [c["cueDestination"] and c["cueDestination"]["pagePosition"] for c in show["cues"]]
        highlights = [c["cueDestination"] and c["cueDestination"]["highlightPosition"] for c in show["cues"]]
        if got != marks or any(highlights):
            sys.exit(f"{generation}: destinations {got}, highlights {highlights}")
    users = {n: (u["performanceCueFollowMode"], u["performanceCueJumpPosition"]) for n, u in show["userSettingsByUsername"].items()}
    if any(v != (follow, 0.0) for v in users.values()):
        sys.exit(f"{generation}: follow settings {users}")
PY
# The repair's warning goes to standard error; standard output is the JSON alone.
"$wftool" read "$1/v0_10_2_full.wfx" >"$work/read.json" 2>"$work/err"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/read.json"
grep -q "Repaired show file references while reading $1/v0_10_2_full.wfx" "$work/err"
echo ok
