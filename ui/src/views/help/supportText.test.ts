import { describe, expect, it } from "vitest";
import { countSupportChars, fitSupportText, kMaxSupportChars } from "./supportText";

const full = "a".repeat(kMaxSupportChars);

describe("countSupportChars", () => {
  it.each([
    ["", 0],
    [" \t\n\u0085\u00a0\u3000", 0],
    ["\ufeff", 1], // not white space for the back end, though String.trim() removes it
    ["😀", 1],
    ["\u2028 a b \u2029", 3],
    ["\ud800x", 2], // a lone surrogate counts once, as its replacement does
  ])("%j counts %i", (text, want) => expect(countSupportChars(text)).toBe(want));
});

describe("fitSupportText", () => {
  it.each([
    ["fits as typed", "", full, full, -1],
    ["blanks at the ends do not count", full, ` ${full}\n`, ` ${full}\n`, -1],
    ["a key in a full box is refused", full, `${full}b`, full, kMaxSupportChars],
    ["a key at the start of a full box is refused", full, `b${full}`, full, 0],
    ["a blank that would become inner is refused", `${full} `, `${full} b`, `${full} `, kMaxSupportChars + 1],
    ["a paste is cut where it was put", "ab", `a${"x".repeat(kMaxSupportChars)}b`, `a${"x".repeat(kMaxSupportChars - 2)}b`, kMaxSupportChars - 1],
    ["pairs are never split", "😀".repeat(3999), "😀".repeat(4001), "😀".repeat(4000), 8000],
    ["a paste into an empty box keeps its start", "", `${full}bc`, full, kMaxSupportChars],
  ])("%s", (_, previous, next, want, caret) => expect(fitSupportText(previous, next)).toEqual({ text: want, caret }));
});
