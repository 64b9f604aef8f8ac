#!/bin/sh
# Runs kelmtool's blob-info and sst-dump on fixed files and compares their whole output.
set -u
tool=$1
data=$(dirname "$0")/data
. "$(dirname "$0")/check.sh"

check 0 "mode: FastUpdates (4)
body length: 5
checksum: ok" blob-info "$data/updates.kelm"

check 1 "mode: FastUpdates (4)
body length: 5
checksum: mismatch
kelmtool blob-info: $data/corrupt.kelm: Decode error: Checksum mismatch. The data is corrupted." blob-info "$data/corrupt.kelm"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'kelm' > "$tmp/short"
check 1 "kelmtool blob-info: $tmp/short: Decode error: (Invalid import data)" blob-info "$tmp/short"
printf 'KELMxxxxxxxxxxxxxxxx\000\004' > "$tmp/upper"
check 1 "kelmtool blob-info: $tmp/upper: Decode error: (Invalid magic bytes)" blob-info "$tmp/upper"
printf 'kelmxxxxxxxxxxxxxxxx\000\377' > "$tmp/auto"
check 1 "kelmtool blob-info: $tmp/auto: Decode error: (Invalid import mode \`Auto\` in encoded blob)" blob-info "$tmp/auto"

check 0 "blocks: 2
block 0: offset 5, normal, None, 2 entries, stored 20 bytes
  616c706861 = 31
  62657461 = 3232
block 1: offset 25, large, LZ4, 1 entry, stored 49 bytes
  67616d6d61 = 6767676767676767676767676767676767676767676767676767676767676767... (5000 bytes)" \
  sst-dump "$data/table.sst"
check 1 "kelmtool sst-dump: $data/updates.kelm: Decode error: (Invalid magic number)" sst-dump "$data/updates.kelm"
# Decode errors go to standard error alone.
"$tool" sst-dump "$data/updates.kelm" 2>/dev/null | grep -q . && { echo "FAIL: sst-dump error on stdout"; failures=$((failures + 1)); }
"$tool" blob-info "$tmp/short" 2>/dev/null | grep -q . && { echo "FAIL: blob-info error on stdout"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "kelmtool: all checks passed"
exit "$failures"
