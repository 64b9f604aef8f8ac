#!/bin/sh
# PDF work beside its peers, in one run:
#  - cue migration of a 300-page ReportLab script against a copy with 5 % of its lines edited
#    (wftool migrate-cues: time and peak memory), beside GNU diff of the two normalised line
#    files (pdftotext, lower-cased, white space squeezed) as the floor;
#  - image optimisation of a 12-page 4000 x 3000 scan on 2 to 6 threads (bench_pdf_optimization)
#    beside qpdf --optimize-images, with output sizes.
# usage: compare_with_peers.sh BUILD_DIR
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
wftool=$build/tools/wftool/wftool
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

peak() {  # command...: prints "seconds peak_KiB" of the command
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(f"{time.monotonic() - start:.2f} s, peak {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024:.1f} MiB")
PY
}

echo "== cue migration, 300 pages, 5 % of lines edited"
"$root/app/pdf/text/tests/make_script_pdf.py" "$dir/old.pdf" 300
"$root/app/pdf/text/tests/make_script_pdf.py" "$dir/new.pdf" 300 --edit-every 20
/usr/bin/python3 -c "
import json
print(json.dumps([{'id': str(p), 'cueNumber': str(p), 'cuePosition': {'x': 40, 'y': 600, 'page': p}} for p in range(1, 301)]))" > "$dir/cues.json"
echo "wftool migrate-cues (extraction + alignment + migration): $(peak "$wftool" migrate-cues "$dir/old.pdf" "$dir/new.pdf" "$dir/cues.json")"
"$wftool" migrate-cues "$dir/old.pdf" "$dir/new.pdf" "$dir/cues.json" 2>/dev/null | /usr/bin/python3 -c "
import json, sys; r = json.load(sys.stdin); print(f\"  {r['successfullyMapped']} of {r['totalCues']} cues fully migrated\")"
for f in old new; do
  pdftotext -layout "$dir/$f.pdf" - | tr 'A-Z' 'a-z' | tr -s ' \t' ' ' | sed 's/^ //; s/ $//; /^$/d' > "$dir/$f.txt"
done
echo "GNU diff of the normalised lines ($(wc -l < "$dir/old.txt") lines): $(peak sh -c "diff '$dir/old.txt' '$dir/new.txt' > /dev/null || true")"

echo "== image optimisation, 12 pages of 4000 x 3000 RGB"
"$build/bench/pdf_work/bench_pdf_optimization" --benchmark_filter='BM_OptimizeScan/[2-6]/12/' --benchmark_min_time=0.01
scan=$(ls -d /tmp/wf-bench-scan-12)/scan.pdf
echo "input: $(stat -c %s "$scan") bytes"
echo "qpdf --optimize-images: $(peak qpdf --optimize-images "$scan" "$dir/qpdf.pdf"), output $(stat -c %s "$dir/qpdf.pdf") bytes"
echo "wftool pdf-optimize (all threads): $(peak "$wftool" pdf-optimize "$scan" "$dir/ours.pdf"), output $(stat -c %s "$dir/ours.pdf") bytes"
