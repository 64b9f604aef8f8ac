// A tooltip that costs nothing until the pointer or the focus reaches its control: the popper
// mounts on hover (after MUI's 100 ms) or focus and goes with them. Controls that come by the
// hundred use it instead of MUI's Tooltip, which sets up its popper and listeners per control.
import { Popper } from "@mui/material";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { usePopupContainer } from "../expandedEditor/FrameStyles";
import { ensurePlainStyles } from "./plainStyles";

const ENTER_DELAY_MS = 100;

export interface HoverTipProps {
  title: string;
  /** The text while Shift is held, when it differs. */
  shiftTitle?: string;
  children: ReactNode;
}

export function HoverTip({ title, shiftTitle, children }: HoverTipProps) {
  const container = usePopupContainer();
  const anchor = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const [open, setOpen] = useState(false);
  const [shift, setShift] = useState(false);
  useEffect(() => () => clearTimeout(timer.current), []);
  // Shift is followed only while the tip shows.
  useEffect(() => {
    const view = anchor.current?.ownerDocument.defaultView;
    if (!open || shiftTitle === undefined || !view) return;
    const update = (event: KeyboardEvent) => setShift(event.shiftKey);
    view.addEventListener("keydown", update);
    view.addEventListener("keyup", update);
    return () => {
      view.removeEventListener("keydown", update);
      view.removeEventListener("keyup", update);
    };
  }, [open, shiftTitle]);
  const show = (delay: number) => {
    clearTimeout(timer.current);
    ensurePlainStyles(anchor.current?.ownerDocument);
    timer.current = setTimeout(() => setOpen(true), delay);
  };
  const hide = () => {
    clearTimeout(timer.current);
    setOpen(false);
  };
  const text = shift && shiftTitle !== undefined ? shiftTitle : title;
  return (
    <span
      ref={anchor}
      style={{ display: "inline-flex", position: "relative" }}
      onPointerEnter={() => show(ENTER_DELAY_MS)}
      onPointerLeave={hide}
      onFocus={() => show(0)}
      onBlur={hide}
      onPointerDown={hide}
    >
      {children}
      {open && text !== "" && (
        <Popper open anchorEl={anchor.current} placement="bottom" container={container} style={{ zIndex: 1500 }} modifiers={[{ name: "offset", options: { offset: [0, 8] } }]}>
          <div role="tooltip" className="wf-tip">
            {text}
          </div>
        </Popper>
      )}
    </span>
  );
}
