import { useEffect, useRef } from "react";
import type { JsonValue } from "../bridge/bridge";
import { appListen, type AppEvent, type AppListenOptions } from "./appInvoke";

// Hears an event while the component is mounted; a registration that completes after unmount
// is removed at once. `onReady` runs once the subscription is in place.
export function useAppEvent<T = JsonValue>(
  event: string,
  handler: (event: AppEvent<T>) => void,
  options: AppListenOptions = {},
  onReady?: () => void,
): void {
  const latest = useRef(handler);
  latest.current = handler;
  const ready = useRef(onReady);
  ready.current = onReady;
  const label = options.target?.label;
  useEffect(() => {
    let unmounted = false;
    let unlisten: (() => void) | null = null;
    appListen<T>(event, (e) => latest.current(e), label === undefined ? {} : { target: { kind: "Window", label } })
      .then((stop) => {
        if (unmounted) stop();
        else {
          unlisten = stop;
          ready.current?.();
        }
      })
      .catch(() => undefined);
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, [event, label]);
}
