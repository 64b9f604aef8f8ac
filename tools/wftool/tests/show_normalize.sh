#!/bin/sh
# wftool show-default and show-normalize: the default show and a show with every optional field
# set come back byte for byte; a missing required key gives the reader's text alone, exit 1.
set -eu
wftool=$1
data=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The data files end with a line break; the tool writes none.
"$wftool" show-default > "$tmp/default.json"
printf '%s' "$(cat "$data/default_show.json")" | cmp -s - "$tmp/default.json" || fail "show-default differs"
"$wftool" show-normalize < "$tmp/default.json" > "$tmp/default2.json" || fail "default show does not read"
cmp -s "$tmp/default.json" "$tmp/default2.json" || fail "default show does not round-trip"

printf '%s' "$(cat "$data/full_show.json")" > "$tmp/full.json"
"$wftool" show-normalize < "$tmp/full.json" > "$tmp/full2.json" || fail "full show does not read"
cmp -s "$tmp/full.json" "$tmp/full2.json" || fail "full show does not round-trip"

# Spaces and line breaks go; the content stays.
python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), indent=2, ensure_ascii=False))' \
  "$tmp/full.json" > "$tmp/pretty.json"
"$wftool" show-normalize < "$tmp/pretty.json" > "$tmp/full3.json" || fail "pretty show does not read"
cmp -s "$tmp/full.json" "$tmp/full3.json" || fail "pretty show does not normalise to the compact form"
# Through a pipe (no size known ahead), spread over several of the reader's pieces: the same show.
python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), indent=2 * 4096, ensure_ascii=False))' \
  "$tmp/full.json" > "$tmp/wide.json"
[ "$(wc -c < "$tmp/wide.json")" -gt 3000000 ] || fail "the wide show is too small to span pieces"
cat "$tmp/wide.json" | "$wftool" show-normalize > "$tmp/full4.json" || fail "piped show does not read"
cmp -s "$tmp/full.json" "$tmp/full4.json" || fail "piped show does not normalise to the compact form"

printf '{\n  "cues": []\n}\n' > "$tmp/missing.json"
status=0
"$wftool" show-normalize < "$tmp/missing.json" > "$tmp/out.txt" 2> "$tmp/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "missing settings: exit $status"
[ ! -s "$tmp/out.txt" ] || fail "missing settings: wrote to stdout"
[ "$(cat "$tmp/err.txt")" = 'missing field `settings` at line 3 column 1' ] || fail "missing settings: $(cat "$tmp/err.txt")"
echo "show-normalize: ok"
