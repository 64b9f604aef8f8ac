#!/bin/sh
# kelmtool's document commands: a JSON object through snapshot, import, tree, export and
# diff-updates.
set -u
tool=$1
. "$(dirname "$0")/check.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/show.json" <<'JSON'
{"cues": [{"label": "LX 1", "pre": 0.5, "tags": ["a", "b"]}, {"label": "SQ 2"}],
 "notes": "Act one", "settings": {"fps": 30}, "standbys": 2}
JSON
value='{"settings":{"fps":30},"standbys":2.0,"notes":"Act one","cues":[{"label":"LX 1","pre":0.5,"tags":["a","b"]},{"label":"SQ 2"}]}'

check 0 "" snapshot "$tmp/show.json" "$tmp/show.kelm"
check 0 "$value" import "$tmp/show.kelm"
# The tree a window draws from: maps and lists with their ids, keys and roots sorted, the text
# and counter roots left out.
tree='{"cues":["l","cid:root-cues:List",[["m","cid:0@1:Map",{"label":"LX 1","pre":0.5,"tags":["l","cid:3@1:List",["a","b"]]}],'
tree=$tree'["m","cid:6@1:Map",{"label":"SQ 2"}]]],"settings":["m","cid:root-settings:Map",{"fps":30}]}'
check 0 "$tree" tree "$tmp/show.kelm"
check 0 "" export --mode updates "$tmp/show.kelm" "$tmp/updates.kelm"
check 0 "$value" import "$tmp/updates.kelm"
check 0 "" export --mode snapshot "$tmp/updates.kelm" "$tmp/again.kelm"
check 0 "$value" import "$tmp/again.kelm"
check 0 "" export --mode snapshot-at-start "$tmp/show.kelm" "$tmp/empty.kelm"
check 0 "{}" import "$tmp/empty.kelm"
check 0 "peer 1: 0..17" diff-updates "$tmp/empty.kelm" "$tmp/show.kelm" "$tmp/diff.kelm"
check 0 "" diff-updates "$tmp/show.kelm" "$tmp/empty.kelm"
check 0 "$value" import "$tmp/empty.kelm" "$tmp/diff.kelm"

# Shallow and state-only snapshots keep the value (its root keys in the order the loaded
# document registered them); a shallow one is written again from its root, and a document
# holding the whole history still takes its changes.
sorted_value() {
  "$tool" import "$@" | python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin), sort_keys=True))'
}
expected_sorted=$(sorted_value "$tmp/show.kelm")
same_value() {
  actual=$(sorted_value "$@")
  [ "$actual" = "$expected_sorted" ] || { echo "FAIL: import $*: $actual"; failures=$((failures + 1)); }
}
for mode in shallow state-only; do
  check 0 "" export --mode "$mode" "$tmp/show.kelm" "$tmp/$mode.kelm"
  same_value "$tmp/$mode.kelm"
  check 0 "" export --mode snapshot "$tmp/$mode.kelm" "$tmp/$mode-again.kelm"
  same_value "$tmp/$mode-again.kelm"
  check 0 "$value" import "$tmp/show.kelm" "$tmp/$mode.kelm"
done
check 0 "" diff-updates "$tmp/show.kelm" "$tmp/shallow.kelm"

# Refusals name the file and the engine's text, and write nothing.
printf 'kelm' > "$tmp/short"
check 1 "kelmtool import: $tmp/short: Decode error: (Invalid import data)" import "$tmp/short"
check 1 "kelmtool export: unknown mode \"rle\" (snapshot, updates, snapshot-at-start, shallow, state-only)" \
  export --mode rle "$tmp/show.kelm" "$tmp/out.kelm"
printf '[1, 2]' > "$tmp/list.json"
check 1 "kelmtool snapshot: $tmp/list.json: the JSON value must be an object" snapshot "$tmp/list.json" "$tmp/out.kelm"
# A root named like a mergeable child container would stand for a map's child.
printf '{"\360\237\244\235:$show>cast": {"a": 1}}' > "$tmp/mergeable.json"
check 1 "kelmtool snapshot: $tmp/mergeable.json: Invalid argument (root \"$(printf '\360\237\244\235'):\$show>cast\" is named like a mergeable child container)" \
  snapshot "$tmp/mergeable.json" "$tmp/out.kelm"
printf '{"a": ' > "$tmp/bad.json"
actual=$("$tool" snapshot "$tmp/bad.json" "$tmp/out.kelm" 2>&1); rc=$?
case "$actual" in "kelmtool snapshot: $tmp/bad.json: invalid JSON: "*) ;; *) rc=0 ;; esac
[ "$rc" = 1 ] || { echo "FAIL: snapshot of bad JSON: $actual"; failures=$((failures + 1)); }
[ ! -e "$tmp/out.kelm" ] || { echo "FAIL: a refused command wrote its output"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
