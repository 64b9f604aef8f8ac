// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { isTextField, isTypingTarget } from "./textFields";

describe("fields that take the keys typed at them", () => {
  it.each([
    ["<textarea></textarea>", true, true],
    ['<input type="text">', true, true],
    ["<input>", true, true],
    ['<input type="search">', true, true],
    ['<input type="checkbox">', false, false],
    ['<input type="radio">', false, false],
    ['<input type="range">', false, false],
    ['<div contenteditable="true"></div>', false, true],
    ['<div role="textbox"></div>', false, true],
    ["<button></button>", false, false],
    ["<div></div>", false, false],
  ])("%s: a text field %s, typed into %s", (html, textField, typing) => {
    document.body.innerHTML = html;
    const element = document.body.firstElementChild as HTMLElement;
    // jsdom does not derive isContentEditable from the attribute.
    if (element.getAttribute("contenteditable") === "true") Object.defineProperty(element, "isContentEditable", { value: true });
    expect(isTextField(element)).toBe(textField);
    expect(isTypingTarget(element)).toBe(typing);
  });

  it("nothing and the window are not typed into", () => {
    expect(isTypingTarget(null)).toBe(false);
    expect(isTypingTarget(window)).toBe(false);
  });
});
