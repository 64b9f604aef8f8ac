#!/bin/sh
# Writes tiny.pdf: one 200x100 point page with one line of text, normalised and checked by qpdf.
set -eu
out=${1:-tiny.pdf}
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
cat >"$raw" <<'PDF'
%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >> endobj
4 0 obj << /Length 48 >> stream
BT /F1 12 Tf 20 50 Td (Act one, scene one) Tj ET
endstream endobj
5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj
trailer << /Root 1 0 R /Size 6 >>
%%EOF
PDF
# The hand-written text has no cross-reference table; qpdf rebuilds it (exit 3: warnings).
qpdf --deterministic-id "$raw" "$out" 2>/dev/null || [ $? -eq 3 ]
qpdf --check "$out" >/dev/null
