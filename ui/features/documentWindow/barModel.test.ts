import { describe, expect, it } from "vitest";
import { sameForBar } from "./barModel";
import { documentModelFromState, sessionModel, type DocumentModel } from "./documentModel";

const show = {
  cues: [{ id: "a", cueNumber: "1", cueCategory: "lx", cuePosition: { page: 1, x: 0, y: 0 } }],
  cueCategories: [{ id: "lx", fullName: "Lighting", shortHand: "LX", color: "#ff0000" }],
};
const session = (standby: string, selected: string[]) => ({
  cueStandbyStates: { a: standby },
  selectedCuesEditByUsername: { u: selected },
  selectedCuesPerformanceByUsername: { u: selected },
});

function model(mode: string, state = session("ready", [])): DocumentModel {
  const base = documentModelFromState({ show: { ...show, userSettingsByUsername: { u: { viewSettings: { showViewMode: mode } } } }, session: {}, user: "u" });
  return { ...base, ...sessionModel(state, mode, "u") };
}

describe("the app bar's model across a change", () => {
  const performing = model("performanceMode");
  const editing = model("editMode");
  it.each<[string, DocumentModel, (m: DocumentModel) => DocumentModel, boolean]>([
    ["a Go (standby states and performance selection) keeps it", performing, (m) => ({ ...m, ...sessionModel(session("complete", ["a"]), m.mode, "u") }), true],
    ["a timer's run keeps it", performing, (m) => ({ ...m, timerRuntimes: { t: { running: true } } as never }), true],
    ["the edit selection while editing renews it", editing, (m) => ({ ...m, ...sessionModel(session("ready", ["a"]), m.mode, "u") }), false],
    ["new cues renew it", performing, (m) => ({ ...m, cues: [...m.cues] }), false],
    ["another mode renews it", performing, (m) => ({ ...m, mode: "editMode" }), false],
    ["a follow setting renews it", performing, (m) => ({ ...m, followMode: "pageByPage" }), false],
    ["a part it does not know renews it", performing, (m) => ({ ...m, extra: 1 }) as DocumentModel, false],
  ])("%s", (_name, before, change, same) => {
    expect(sameForBar(before, change(before))).toBe(same);
  });
});
