// The live preview of one exported page: the script page drawn by pdf.js with its export layer
// over it, its cue sheet beside it, or the title page. The layers are the very shapes the export
// writes, drawn here as SVG.
import { Box, CircularProgress, Typography } from "@mui/material";
import { useEffect, useRef, useState } from "react";
import type { PDFDocumentProxy, RenderTask } from "pdfjs-dist";
import { POINT_TO_PIXEL } from "../../documentWindow/geometry";
import type { ExportLayer, TextRun } from "./exportLayer";
import type { ExportFonts } from "./exportFonts";
import { roundedRectPath } from "./layerPaths";

// The export's own fonts, registered with the page once loaded (exportFonts.ts): the browser
// falls back from one to the next character by character, as the writer does.
const SANS = '"Wrenfold Export Sans", "Wrenfold Export Fallback", "Wrenfold Export Hangul", sans-serif';
const registered = new Set<Uint8Array>();
export function previewFaces(fonts: ExportFonts): void {
  if (typeof FontFace === "undefined" || typeof document === "undefined" || !document.fonts) return;
  const faces: [Uint8Array | null, string, string][] = [
    [fonts.bytes.regular, "Wrenfold Export Sans", "400"], [fonts.bytes.bold, "Wrenfold Export Sans", "700"], [fonts.bytes.fallback, "Wrenfold Export Fallback", "400 700"],
    [fonts.bytes.hangul, "Wrenfold Export Hangul", "400 700"],
  ];
  for (const [bytes, family, weight] of faces) {
    if (!bytes || registered.has(bytes)) continue;
    registered.add(bytes);
    const face = new FontFace(family, bytes.slice().buffer as ArrayBuffer, { weight });
    document.fonts.add(face);
    void face.load().catch(() => undefined);
  }
}

function Text({ run }: { run: TextRun }) {
  return (
    <text x={run.x} y={run.y} fill={run.colour} fontSize={run.size} fontFamily={SANS} fontWeight={run.bold ? 700 : 400} style={{ whiteSpace: "pre", fontSynthesis: "none" }}>
      {run.text}
    </text>
  );
}

export function LayerSvg({ layer }: { layer: ExportLayer }) {
  return (
    <svg
      id={`PdfCuesRender${layer.layer}`}
      data-testid="pdf-export-layer"
      width={layer.width}
      height={layer.height}
      viewBox={`0 0 ${layer.width} ${layer.height}`}
      style={{ position: "absolute", left: 0, top: 0, overflow: "hidden", pointerEvents: "none" }}
    >
      {layer.arrows.map((a, i) => (
        <path key={`a${i}`} className="cue-arrow-export-svg" d={a.d} fill="none" stroke={a.colour} strokeWidth={a.width} />
      ))}
      {layer.highlights.map((m, i) =>
        m.kind === "line" ? (
          <rect key={`h${i}`} x={m.x - 1} y={m.y} width={2} height={m.height} fill={m.colour} />
        ) : (
          <rect key={`h${i}`} x={m.x + 1} y={m.y + 1} width={Math.max(0, m.width - 2)} height={Math.max(0, m.height - 2)} fill={m.colour} fillOpacity={0.5} stroke={m.colour} strokeWidth={2} />
        ),
      )}
      {layer.bodies.map((b) => (
        <g key={b.cueId} data-cue-id={b.cueId}>
          <path d={roundedRectPath(b.x, b.y, b.width, b.height, b.radius)} fill={b.fill} />
          {b.tab && (
            <path className="cue-link-tab" role="img" aria-label={b.tab.label} d={roundedRectPath(b.tab.x, b.tab.y, b.tab.width, b.tab.height, b.tab.radius, 0)} fill={b.fill}>
              <title>{b.tab.label}</title>
            </path>
          )}
          {b.texts.map((t, i) => <Text key={i} run={t} />)}
        </g>
      ))}
      {layer.labels.map((l) => (
        <g key={l.cueId} className="CueDestinationLabel">
          {l.circle && <ellipse cx={l.circle.cx} cy={l.circle.cy} rx={l.circle.rx} ry={l.circle.ry} fill="none" stroke={l.circle.colour} strokeWidth={l.circle.width} />}
          {l.texts.map((t, i) => <Text key={i} run={t} />)}
          {l.strikes.map((s, i) => <line key={i} x1={s.x1} x2={s.x2} y1={s.y} y2={s.y} stroke={s.colour} strokeWidth={s.width} />)}
        </g>
      ))}
    </svg>
  );
}

// A script page drawn while it is on screen; leaving the screen or changing page cancels it.
function ScriptCanvas({ pdf, page, width, height }: { pdf: PDFDocumentProxy; page: number; width: number; height: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [onScreen, setOnScreen] = useState(false);
  const [drawing, setDrawing] = useState(true);
  useEffect(() => {
    const element = canvas.current;
    if (!element || typeof IntersectionObserver === "undefined") return setOnScreen(true);
    const observer = new IntersectionObserver((entries) => setOnScreen(entries.some((e) => e.isIntersecting)));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    const element = canvas.current;
    if (!onScreen || !element) return;
    let task: RenderTask | null = null;
    let cancelled = false;
    setDrawing(true);
    void pdf.getPage(page).then((proxy) => {
      if (cancelled) return;
      const ratio = window.devicePixelRatio || 1;
      const viewport = proxy.getViewport({ scale: POINT_TO_PIXEL * ratio });
      element.width = Math.round(viewport.width);
      element.height = Math.round(viewport.height);
      task = proxy.render({ canvas: element, viewport });
      task.promise.then(() => !cancelled && setDrawing(false), () => undefined);
    });
    return () => {
      cancelled = true;
      task?.cancel();
    };
  }, [pdf, page, onScreen]);
  return (
    <>
      <canvas ref={canvas} data-testid="pdf-export-script-page" style={{ width, height, display: "block" }} />
      {drawing && <CircularProgress size={28} sx={{ position: "absolute", left: width / 2 - 14, top: height / 2 - 14 }} />}
    </>
  );
}

export interface PreviewPageProps {
  pdf: PDFDocumentProxy;
  index: number;
  // Display size of each source page, in points.
  pages: readonly { width: number; height: number }[];
  documentName: string;
  layerOf: ((layer: number) => ExportLayer) | null;
  cueSheet: boolean;
  landscape: boolean;
}

const sheet = (width: number, height: number) => ({ position: "relative", width, height, bgcolor: "#ffffff", flex: "none", boxShadow: "0 1px 4px rgba(0,0,0,0.35)" }) as const;

export function PreviewPage({ pdf, index, pages, documentName, layerOf, cueSheet, landscape }: PreviewPageProps) {
  const margin = landscape ? 0 : "5px";
  if (index < 0) {
    const first = pages[0];
    const width = first.width * POINT_TO_PIXEL;
    const height = first.height * POINT_TO_PIXEL;
    return (
      <Box data-testid="pdf-export-title-page" sx={{ ...sheet(width, height), m: "5px", color: "#000000", fontFamily: SANS }}>
        <Typography component="h3" sx={{ position: "absolute", top: "50%", left: 0, right: 0, transform: "translateY(-50%)", textAlign: "center", fontWeight: 700, fontSize: 28 * POINT_TO_PIXEL, fontFamily: SANS }}>
          {documentName}
        </Typography>
        <Typography sx={{ position: "absolute", bottom: 48 * POINT_TO_PIXEL, left: 0, right: 0, textAlign: "center", fontSize: 12 * POINT_TO_PIXEL, fontFamily: SANS }}>
          Cues Generated by Wrenfold
        </Typography>
      </Box>
    );
  }
  const size = pages[index];
  const width = size.width * POINT_TO_PIXEL;
  const height = size.height * POINT_TO_PIXEL;
  const n = index + 1;
  return (
    <Box sx={{ display: "flex", bgcolor: landscape ? "#ffffff" : "transparent" }}>
      <Box sx={{ ...sheet(width, height), m: margin }}>
        <ScriptCanvas key={n} pdf={pdf} page={n} width={width} height={height} />
        {layerOf && <LayerSvg layer={layerOf(n)} />}
      </Box>
      {cueSheet && layerOf && (
        <Box data-testid="pdf-export-cue-sheet" sx={{ ...sheet(width, height), m: margin, boxShadow: landscape ? "none" : sheet(0, 0).boxShadow }}>
          <LayerSvg layer={layerOf(n + 0.5)} />
        </Box>
      )}
    </Box>
  );
}

export function PreviewLoading() {
  return (
    <Box sx={{ display: "flex", flexDirection: "column", alignItems: "center", gap: 2, py: 8 }}>
      <CircularProgress size={36} />
      <Typography>Loading PDF…</Typography>
    </Box>
  );
}
