#!/bin/sh
# kelmtool replay-trace through a document: both commit modes give the rope replay's text (the
# trace's end text), and --stats writes its one line on standard error.
set -u
tool=$1
trace=$2
[ -f "$trace" ] || { echo "no trace at $trace"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
"$tool" replay-trace "$trace" > "$tmp/rope" || { echo "FAIL: rope replay"; exit 1; }
for mode in "" "--one-commit"; do
  # shellcheck disable=SC2086
  if ! "$tool" replay-trace "$trace" --via-document $mode --stats > "$tmp/doc" 2> "$tmp/err"; then
    echo "FAIL: --via-document $mode"; cat "$tmp/err"; failures=$((failures + 1)); continue
  fi
  cmp -s "$tmp/rope" "$tmp/doc" || { echo "FAIL: --via-document $mode gives another text"; failures=$((failures + 1)); }
  grep -Eqx 'replay_ms=[0-9.]+ ops_per_s=[0-9]+ peak_rss_kb=[0-9]+' "$tmp/err" ||
    { echo "FAIL: --stats line: $(cat "$tmp/err")"; failures=$((failures + 1)); }
done
"$tool" replay-trace "$trace" --one-commit > /dev/null 2>&1
[ $? = 2 ] || { echo "FAIL: --one-commit without --via-document is not a usage error"; failures=$((failures + 1)); }
exit $failures
