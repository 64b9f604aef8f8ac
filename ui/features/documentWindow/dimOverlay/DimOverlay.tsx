// Dims the window around the script's pages while an arrow is placed or the PDF is annotated.
import { useTheme } from "@mui/material";
import { memo, useEffect, useRef } from "react";
import { uiActions, useAppDispatch, useAppSelector } from "../../uiStore/uiStore";
import { pdfjs } from "../viewer/pdfjsAdapter";
import { useViewer } from "../viewer/ViewerContext";
import { DIM_DARK, DIM_LIGHT, HOLE_FADE_PX, holeSelectors, holesInWindow, insideAny, type Rect } from "./dimHoles";

const rectOf = (el: Element): Rect => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
};

// Memoised: it reads the stores itself, and the window renders on every Go.
export const DimOverlay = memo(function DimOverlay() {
  const mode = useAppSelector((s) => s.window.pdfInteractionMode);
  const dispatch = useAppDispatch();
  const viewer = useViewer();
  const dark = useTheme().palette.mode === "dark";
  const canvas = useRef<HTMLCanvasElement>(null);
  const active = mode !== "none";

  useEffect(() => {
    const frame = document.getElementById("iframe") as HTMLIFrameElement | null;
    const inner = frame?.contentDocument;
    const el = canvas.current;
    if (!active || !frame || !inner || !el) return;
    let holes: Rect[] = [];
    let pending = 0;
    const draw = () => {
      pending = 0;
      const ratio = window.devicePixelRatio || 1;
      el.width = Math.round(window.innerWidth * ratio);
      el.height = Math.round(window.innerHeight * ratio);
      const ctx = el.getContext("2d");
      if (!ctx) return;
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.fillStyle = dark ? DIM_DARK : DIM_LIGHT;
      ctx.fillRect(0, 0, window.innerWidth, window.innerHeight);
      const frameRect = rectOf(frame);
      holes = holesInWindow(frameRect, holeSelectors(mode).flatMap((s) => [...inner.querySelectorAll(s)].map(rectOf)));
      // Soft-edged holes: cut with a blurred shadow so each edge fades over the fade width.
      ctx.globalCompositeOperation = "destination-out";
      ctx.shadowColor = "black";
      ctx.shadowBlur = HOLE_FADE_PX;
      ctx.fillStyle = "black";
      for (const h of holes) ctx.fillRect(h.left, h.top, h.width, h.height);
      ctx.globalCompositeOperation = "source-over";
      ctx.shadowBlur = 0;
    };
    const schedule = () => {
      if (!pending) pending = requestAnimationFrame(draw);
    };
    draw();
    // A press outside the clear places switches annotation off (arrow placing ends on its own).
    const offOnPress = (x: number, y: number) => {
      if (mode !== "pdfAnnotation" || insideAny(x, y, holes)) return;
      pdfjs.changeAnnotationEditorMode(viewer);
      dispatch(uiActions.setPdfAnnotationModeActive(false));
    };
    const onOuter = (e: PointerEvent) => offOnPress(e.clientX, e.clientY);
    const onInner = (e: PointerEvent) => {
      const f = rectOf(frame);
      offOnPress(e.clientX + f.left, e.clientY + f.top);
    };
    const scroller = inner.getElementById("viewerContainer");
    window.addEventListener("resize", schedule);
    scroller?.addEventListener("scroll", schedule, { passive: true });
    window.addEventListener("pointerdown", onOuter, true);
    inner.addEventListener("pointerdown", onInner, true);
    const observer = new MutationObserver(schedule);
    observer.observe(inner.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["class", "open", "style"] });
    return () => {
      if (pending) cancelAnimationFrame(pending);
      window.removeEventListener("resize", schedule);
      scroller?.removeEventListener("scroll", schedule);
      window.removeEventListener("pointerdown", onOuter, true);
      inner.removeEventListener("pointerdown", onInner, true);
      observer.disconnect();
    };
  }, [active, mode, dark, viewer, dispatch]);

  return (
    <canvas
      ref={canvas}
      id="dimOverlay"
      aria-hidden
      style={{ position: "fixed", inset: 0, width: "100vw", height: "100vh", zIndex: 10000, pointerEvents: "none", opacity: active ? 1 : 0, transition: "opacity 200ms ease-out" }}
    />
  );
});
