import { describe, expect, it } from "vitest";
import { parseQlabLine, parseQlabText, qlabPasteCues, qlabPasteSentence } from "./qlabLines";
import { qlabCuePositions } from "./qlabPlacement";

const row = (...fields: string[]) => fields.join("\t");
const good = row("12", "Sound", "Door slam", "00:00.000", "01:02.500", "00:00.000", "auto-follow", "", "slam.wav");

describe("QLab text", () => {
  it.each([
    ["a nine-field row with auto-follow", good, { cueNumber: "12", cueDescription: "Sound: slam.wav", cueNotes: "Door slam" }],
    ["an empty continue mode", row("1", "Go", "", "00:00.000", "00:00.000", "00:00.000", "", "", ""), { cueNumber: "1", cueDescription: "Go: ", cueNotes: "" }],
    ["hours before the minutes", row("2", "Long", "n", "1:00:00.000", "00:05.000", "00:00.000", "auto-continue", "t", "f"), { cueNumber: "2", cueDescription: "Long: f", cueNotes: "n" }],
    ["eight fields", row("1", "a", "b", "00:00.000", "00:00.000", "00:00.000", "", ""), null],
    ["ten fields", `${good}\textra`, null],
    ["a time ending in 1:00.0", row("1", "a", "b", "00:00.000", "1:00.0", "00:00.000", "", "", ""), null],
    ["an unknown continue mode", row("1", "a", "b", "00:00.000", "00:00.000", "00:00.000", "manual", "", ""), null],
    ["a header row", row("Number", "Q", "Notes", "Pre Wait", "Action", "Post Wait", "Continue", "Target", "File"), null],
  ])("%s", (_, line, expected) => {
    expect(parseQlabLine(line)).toEqual(expected);
  });

  it("keeps the matching lines of a paste in order and skips the rest", () => {
    const second = good.replace(/^12/, "13");
    const cues = parseQlabText(["Number\tQ", good, "", "plain words", second, ""].join("\n"));
    expect(cues.map((cue) => cue.cueNumber)).toEqual(["12", "13"]);
    expect(parseQlabText("just text\nmore")).toEqual([]);
  });

  it("words the dialog for one cue and for many", () => {
    expect(qlabPasteSentence(1)).toBe("Paste 1 QLab cue as: ");
    expect(qlabPasteSentence(3)).toBe("Paste 3 QLab cues as: ");
  });
});

describe("QLab cue placement", () => {
  it.each([
    ["the table view starts on page 1 at the top page's height", { kind: "table" as const, topPageHeight: 792 }, [{ page: 1, x: 10, y: 792 }, { page: 1, x: 10, y: 727 }, { page: 1, x: 10, y: 662 }]],
    ["the PDF view starts 50 below the viewport's top on the top page", { kind: "pdf" as const, topPage: 4, viewportTopY: 600 }, [{ page: 4, x: 10, y: 550 }, { page: 4, x: 10, y: 485 }, { page: 4, x: 10, y: 420 }]],
  ])("%s", (_, view, expected) => {
    expect(qlabCuePositions(3, view)).toEqual(expected);
  });
});

describe("QLab paste", () => {
  it("the waiting cues of a paste carry their line's fields and their landing places", () => {
    const text = [good, "not a row", good.replace(/^12/, "12.5")].join("\n");
    expect(qlabPasteCues(text, { kind: "pdf", topPage: 2, viewportTopY: 700 })).toEqual([
      { cueNumber: "12", cueDescription: "Sound: slam.wav", cueNotes: "Door slam", cuePosition: { page: 2, x: 10, y: 650 } },
      { cueNumber: "12.5", cueDescription: "Sound: slam.wav", cueNotes: "Door slam", cuePosition: { page: 2, x: 10, y: 585 } },
    ]);
    expect(qlabPasteCues("plain words", { kind: "table", topPageHeight: 792 })).toEqual([]);
  });
});
