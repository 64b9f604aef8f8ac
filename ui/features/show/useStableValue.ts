// The value of the previous render while the equality holds, so that what is memoised on it stays.
import { useRef } from "react";
import type { Equality } from "./selectors";

export function useStableValue<T>(value: T, equality: Equality<T>): T {
  const last = useRef(value);
  if (last.current !== value && !equality(last.current, value)) last.current = value;
  return last.current;
}
