// A control's tooltip that a press puts away: it named what the control does, and once pressed
// (an add-cue button opens an editor beside it) it would stand over the work while the pointer
// rests on the control and the user types. It shows again once the pointer left and came back.
import { useCallback, useRef, useState, type PointerEvent } from "react";

/** Props for a controlled MUI Tooltip (`open`, `onOpen`, `onClose`) and for its control. */
export function usePressClosedTip() {
  const [open, setOpen] = useState(false);
  const pressed = useRef(false);
  const onOpen = useCallback(() => {
    if (!pressed.current) setOpen(true);
  }, []);
  const onClose = useCallback(() => setOpen(false), []);
  const onPress = useCallback(() => {
    pressed.current = true;
    setOpen(false);
  }, []);
  // Only a pointer that is really gone: WebKitGTK also tells of a leave when the press's pointer
  // capture ends with the pointer still on the control.
  const onPointerLeave = useCallback((event: PointerEvent<HTMLElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    const inside = event.clientX >= box.left && event.clientX < box.right && event.clientY >= box.top && event.clientY < box.bottom;
    if (!inside) pressed.current = false;
  }, []);
  return { tip: { open, onOpen, onClose }, onPress, onPointerLeave };
}
