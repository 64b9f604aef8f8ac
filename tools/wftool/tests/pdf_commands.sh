#!/bin/sh
# The PDF subcommands of wftool on PDFs made here: ReportLab scripts and an img2pdf scan.
# usage: pdf_commands.sh WFTOOL MAKE_SCRIPT_PDF
set -eu
wftool=$1
make_script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$make_script" "$dir/old.pdf" 6 --words-file "$dir/words"
"$make_script" "$dir/new.pdf" 6 --insert-after 2

scan=$("$wftool" pdf-scan "$dir/old.pdf")
expected="{\"pageCount\":6,\"pagesWithText\":6,\"totalWords\":$(cat "$dir/words"),\"isScanned\":false}"
[ "$scan" = "$expected" ] || { echo "pdf-scan: $scan, expected $expected"; exit 1; }

printf '%s' '[{"id":"a","cueNumber":"1","cuePosition":{"x":40,"y":643,"page":4}}]' > "$dir/cues.json"
"$wftool" migrate-cues "$dir/old.pdf" "$dir/new.pdf" "$dir/cues.json" > "$dir/report.json" 2> "$dir/progress"
grep -q '"cuePosition":{"x":40.0,"y":643.0,"page":5}' "$dir/report.json" || { cat "$dir/report.json"; exit 1; }
grep -q '"totalCues":1,"successfullyMapped":1,"nulledCueNumbers":\[\]}$' "$dir/report.json"
tail -n 1 "$dir/progress" | grep -qx '{"stage":"matching","progress":1.0}'

# A grey 4000 x 4000 scan: optimised to 1600 x 1600, a valid PDF.
convert -size 4000x4000 xc:gray50 +noise Random -colorspace Gray -quality 90 "$dir/scan.jpg"
img2pdf -o "$dir/scan.pdf" "$dir/scan.jpg"
"$wftool" pdf-optimize "$dir/scan.pdf" "$dir/small.pdf" 2> "$dir/optimize"
grep -q '"phase":"Optimizing","completedImages":1,"totalImages":1' "$dir/optimize"
qpdf --check "$dir/small.pdf" > /dev/null
pdfimages -list "$dir/small.pdf" | grep -Eq '^ +1 +0 image +1600 +1600 +gray'
# Under the threshold the bytes stay as they were.
"$wftool" pdf-optimize "$dir/old.pdf" "$dir/same.pdf" 2> /dev/null
cmp "$dir/old.pdf" "$dir/same.pdf"
echo ok
