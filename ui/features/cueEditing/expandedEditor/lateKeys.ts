// The cue editor's late keys: those of foundation/lateKeys, the field's own waiting keys stored
// before each.
import { keepKeysTypedBefore as keepKeys, type LateKeyTarget } from "../../../foundation/lateKeys";
import { storeWaitingText } from "../waitingText";

export { typedKey, type LateKeyTarget } from "../../../foundation/lateKeys";

export function keepKeysTypedBefore(press: Event, field: HTMLElement, target: LateKeyTarget): void {
  keepKeys(press, field, target, storeWaitingText);
}
