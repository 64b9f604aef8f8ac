#!/bin/sh
# Checks `wftool transform` end to end: exit codes, which stream gets what, exact bytes.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

check() {  # name expected-rc expected-stdout expected-stderr kind action args stdin
  name=$1 rc_want=$2 out_want=$3 err_want=$4
  printf '%s' "$8" | "$tool" transform "$5" "$6" "$7" >"$dir/out" 2>"$dir/err"
  rc=$?
  out=$(cat "$dir/out")
  err=$(cat "$dir/err")
  if [ "$rc" != "$rc_want" ] || [ "$out" != "$out_want" ] || [ "$err" != "$err_want" ]; then
    echo "FAIL $name: rc=$rc stdout=[$out] stderr=[$err]"
    failures=$((failures + 1))
  fi
}

check "session success" 0 '{"cueStandbyStates":{"a":"ready"}}' '' session setCueStandbyState '[["a"],"ready"]' '{}'
check "session failure" 1 '' 'invalid cue standby state: Ready' session setCueStandbyState '[["a"],"Ready"]' '{}'
check "ui failure" 1 '' 'unknown show transform: nothing' ui nothing '[]' '{}'
check "show passes names on" 1 '' 'unknown show transform: nothing' show nothing '[]' '{}'
check "show failure" 1 '' 'cueIds must be an array' show deleteCues '[]' '{"cues":[]}'
check "show success" 0 '{"cues":[{"id":"b"}]}' '' show deleteCues '[["a"]]' '{"cues":[{"id":"a"},{"id":"b"}]}'
check "bad state text" 1 '' 'Could not read state: EOF while parsing an object at line 1 column 1' session ensureActiveSessionSelections '[]' '{'
check "arguments not an array" 1 '' 'arguments must be a JSON array' session ensureActiveSessionSelections '{}' '{}'
check "unknown kind" 1 '' 'unknown transform kind: other (expected show, ui or session)' other x '[]' '{}'

# Cue order after a setCue that moves cue a: every coordinate taken as a double, and a member
# that is missing or no number (in a cue the write did not touch) counting as 0.
cat_id=00000000-0000-4000-8000-0000000000c1
cue() {  # id position-json
  printf '{"id":"%s","cueNumber":"%s","cueCategory":"%s","cueNotes":null,"cueDestination":null,%s"cueDescription":"","cueExtensions":[],"ignoredWarningTypes":[],"cueDestinationShape":"none","cueDestinationStrikethrough":false}' \
    "$1" "$1" "$cat_id" "$2"
}
a_id=00000000-0000-4000-8000-0000000000a1
order() {  # name other-cue-id other-position-member a's-new-position expected-ids
  state="{\"cues\":[$(cue "$a_id" '"cuePosition":{"x":0,"y":0,"page":1},'),$(cue "$2" "$3")]}"
  got=$(printf '%s' "$state" | "$tool" transform show setCue "[{\"id\":\"$a_id\",\"cuePosition\":$4}]" 2>&1 |
        grep -o '"id":"[^"]*"' | sed 's/"id":"\(.*\)"/\1/' | sed 's/00000000-0000-4000-8000-0000000000//' | tr '\n' ' ')
  if [ "$got" != "$5" ]; then
    echo "FAIL cue order, $1: [$got] (expected [$5])"
    failures=$((failures + 1))
  fi
}
b_id=00000000-0000-4000-8000-0000000000b1
order "15.0000001 higher is another line, though further right" "$b_id" '"cuePosition":{"x":100,"y":15.0000001,"page":1},' '{"x":50,"y":0,"page":1}' "b1 a1 "
order "15 higher is one line, by x" "$b_id" '"cuePosition":{"x":100,"y":15,"page":1},' '{"x":200,"y":0,"page":1}' "b1 a1 "
order "15 higher is one line, by x (a left)" "$b_id" '"cuePosition":{"x":100,"y":15,"page":1},' '{"x":50,"y":0,"page":1}' "a1 b1 "
order "no cuePosition is page 0" "$b_id" '' '{"x":0,"y":0,"page":1}' "b1 a1 "
order "a page that is no number is page 0" "$b_id" '"cuePosition":{"x":0,"y":0,"page":"2"},' '{"x":0,"y":0,"page":1}' "b1 a1 "
order "a y that is no number is 0" "$b_id" '"cuePosition":{"x":50,"y":"high","page":1},' '{"x":90,"y":16,"page":1}' "a1 b1 "

[ "$failures" = 0 ] && echo "all wftool transform checks passed"
exit "$failures"
