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

[ "$failures" = 0 ] && echo "all wftool transform checks passed"
exit "$failures"
