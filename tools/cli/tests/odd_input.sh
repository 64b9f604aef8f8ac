#!/bin/sh
# Every command of wftool and kelmtool that reads a named file, on every kind of file that is no
# regular file of sane size: a folder, a device, a FIFO, a missing file, an unreadable file and a
# 2 GiB sparse file. Each gives exit 1, nothing on standard output and exactly one line on
# standard error, "TOOL COMMAND: FILE: reason", without waiting or reading the file whole. Then
# standard input past its limit, the help forms, and usage faults.
set -u
wftool=$1
kelmtool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

# expect STATUS STDOUT STDERR COMMAND...: the exit status and both streams, exactly.
expect() {
  status=$1; out=$2; err=$3; shift 3
  timeout 20 "$@" >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  if [ "$rc" != "$status" ] || [ "$(cat "$work/out")" != "$out" ] || [ "$(cat "$work/err")" != "$err" ]; then
    echo "FAIL: $* (exit $rc, expected $status)"
    echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"; echo "--- expected stderr"; echo "$err"
    failures=$((failures + 1))
  fi
}

mkdir "$work/folder"
mkfifo "$work/fifo"
: >"$work/sparse"
truncate -s 2G "$work/sparse"
echo '{}' >"$work/locked"
chmod 000 "$work/locked"

gib=2147483648
too_large() { echo "File too large (os error 27): $gib bytes, at most $1 are read"; }

# tool, command, the prefix of a failure's reason, the command's limit, extra arguments
for row in "wftool read|IO error: |1073741824|" \
           "wftool upgrade|IO error: |1073741824|$work/out.wfx" \
           "kelmtool blob-info||1073741824|" \
           "kelmtool sst-dump||268435456|" \
           "kelmtool replay-trace||268435456|"; do
  tool=${row%%|*}; rest=${row#*|}
  prefix=${rest%%|*}; rest=${rest#*|}
  limit=${rest%%|*}; extra=${rest#*|}
  name=${tool%% *}; command=${tool#* }
  program=$wftool; [ "$name" = kelmtool ] && program=$kelmtool
  run() { if [ -n "$extra" ]; then expect 1 "" "$1" "$program" "$command" "$2" "$extra"; else expect 1 "" "$1" "$program" "$command" "$2"; fi; }
  run "$tool: $work/folder: ${prefix}Is a directory (os error 21)" "$work/folder"
  run "$tool: /dev/zero: ${prefix}Not a regular file" /dev/zero
  run "$tool: $work/fifo: ${prefix}Not a regular file" "$work/fifo"
  run "$tool: $work/missing: ${prefix}No such file or directory (os error 2)" "$work/missing"
  run "$tool: $work/sparse: ${prefix}$(too_large "$limit")" "$work/sparse"
  # Root reads any file; the unreadable case runs as nobody where that is possible.
  if [ "$(id -u)" != 0 ]; then
    run "$tool: $work/locked: ${prefix}Permission denied (os error 13)" "$work/locked"
  elif command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null &&
       setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$program"; then
    if [ -n "$extra" ]; then set -- "$extra"; else set --; fi
    expect 1 "" "$tool: $work/locked: ${prefix}Permission denied (os error 13)" \
      setpriv --reuid=65534 --regid=65534 --clear-groups "$program" "$command" "$work/locked" "$@"
  else
    echo "note: $tool on an unreadable file not checked (root, and no way to drop privileges)"
  fi
done
[ ! -e "$work/out.wfx" ] || { echo "FAIL: a failed upgrade wrote its output"; failures=$((failures + 1)); }

# Standard input is read up to its limit, not without end.
for command in show-normalize repair "transform session startTimer []"; do
  # shellcheck disable=SC2086
  timeout 60 "$wftool" $command </dev/zero >"$work/out" 2>"$work/err"
  rc=$?
  first=${command%% *}
  if [ "$rc" != 1 ] || [ -s "$work/out" ] ||
     [ "$(cat "$work/err")" != "wftool $first: standard input: input too large: more than 268435456 bytes" ]; then
    echo "FAIL: wftool $command < /dev/zero (exit $rc): $(cat "$work/err")"; failures=$((failures + 1))
  fi
done

# What a trace says when it is no trace.
printf '{"txns":[]}' >"$work/no-start.json"
expect 1 "" "kelmtool replay-trace: $work/no-start.json: not a trace: no startContent" \
  "$kelmtool" replay-trace "$work/no-start.json"
printf '{"startContent":"a","txns":[]} x' >"$work/trailing.json"
expect 1 "" "kelmtool replay-trace: $work/trailing.json: not a trace: trailing data after the JSON value at line 1 column 32" \
  "$kelmtool" replay-trace "$work/trailing.json"
printf '{"startContent":"ab","txns":[{"parents":[],"patches":[[1,1,"x"]]}]}' >"$work/good.json"
expect 0 "ax" "" "$kelmtool" replay-trace "$work/good.json"

# Help: the tool and each command, in each form, on standard output with exit 0.
check_help() {
  want=$1; shift
  "$@" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" != 0 ] || [ -s "$work/err" ] || ! grep -q -- "$want" "$work/out"; then
    echo "FAIL: $* (exit $rc) does not show '$want'"; failures=$((failures + 1))
  fi
}
for form in -h --help help; do
  check_help "^  read FILE  *print the migrated show" "$wftool" $form
  check_help "^  replay-trace TRACE  *replay a sequential editing trace" "$kelmtool" $form
done
for command in read upgrade repair show-default show-normalize transform; do
  check_help "^usage: wftool $command" "$wftool" help $command
  check_help "^usage: wftool $command" "$wftool" $command --help
  check_help "^usage: wftool $command" "$wftool" $command -h
done
for command in blob-info sst-dump replay-trace; do
  check_help "^usage: kelmtool $command" "$kelmtool" help $command
  check_help "^usage: kelmtool $command" "$kelmtool" $command --help
done
check_help "Only sequential traces" "$kelmtool" replay-trace --help
for action in "setCue  *\[payload" "addWidget  *\[username, widgetType, id, position, size, \[layout\]\]" \
              "startTimer  *\[timerId, startTime\]" "clearAllCueSelections  *\[\[username\]\]"; do
  check_help "$action" "$wftool" transform --help
done

# Usage faults: exit 2, the usage on standard error.
expect 2 "" "usage: wftool read FILE
(wftool help read for more)" "$wftool" read
expect 2 "" "usage: kelmtool replay-trace TRACE
(kelmtool help replay-trace for more)" "$kelmtool" replay-trace a b
"$wftool" help nosuch >/dev/null 2>"$work/err"
[ $? = 2 ] && grep -q "unknown command 'nosuch'" "$work/err" || { echo "FAIL: help nosuch"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "odd input: all checks passed"
exit "$failures"
