import { describe, expect, it } from "vitest";
import { makeTranslate } from "./translate";

const english = {
  shared: { "a.shared": "English shared {0}", "b.both": "English both" },
  desktop: { "linux.only": "English desktop", "linux.empty": "" },
};
const german = {
  shared: { "b.both": "Deutsch beide", "c.empty": "" },
  desktop: { "linux.only": "Deutsch Desktop" },
};

describe("makeTranslate", () => {
  const t = makeTranslate(german, english);

  it.each([
    ["the locale's shared map first", "b.both", [], "Deutsch beide"],
    ["the locale's desktop map", "linux.only", [], "Deutsch Desktop"],
    ["English when the locale lacks the key", "a.shared", ["x"], "English shared x"],
    ["an empty text counts as found", "c.empty", [], ""],
    ["an unknown key is its own text, filled", "no.such {0} {1}", [7], "no.such 7 {1}"],
    ["a placeholder without a value stays", "a.shared", [], "English shared {0}"],
  ])("%s", (_name, key, values, want) => {
    expect(t(key, ...(values as (string | number)[]))).toBe(want);
  });

  it("a language that has not arrived speaks English", () => {
    expect(makeTranslate(undefined, english)("linux.only")).toBe("English desktop");
  });

  it("writes numbers in the digits of the number locale, and texts as given", () => {
    const arabic = makeTranslate({ shared: { count: "المحددة: {0}", version: "الإصدار {0}" }, desktop: {} }, english, "ar-EG");
    expect(arabic("count", 12)).toBe("المحددة: ١٢");
    expect(arabic("version", "0.3.0")).toBe("الإصدار 0.3.0");
    expect(makeTranslate(undefined, english, "en")("a.shared", 1234)).toBe("English shared 1,234");
  });

  it("fills numbered placeholders in any order and more than once", () => {
    const tt = makeTranslate(undefined, { shared: { k: "{1}-{0}-{1}" }, desktop: {} });
    expect(tt("k", "a", "b")).toBe("b-a-b");
  });
});
