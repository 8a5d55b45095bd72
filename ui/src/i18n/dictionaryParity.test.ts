// Every language folder has the English keys in each map, with the same placeholders, and no empty text.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { LANGUAGES } from "./locale";

const root = join(__dirname);
const folders = readdirSync(root).filter((name) => statSync(join(root, name)).isDirectory());
const kMaps = ["shared", "desktop"] as const;
const kSameInEveryLanguage = { "app.name": "Zorv VPN", "renewal.telegram": "Telegram" };

function readMap(language: string, map: string): Record<string, string> {
  return JSON.parse(readFileSync(join(root, language, `${map}.json`), "utf8"));
}

function placeholders(text: string): string[] {
  return (text.match(/\{\d+\}/g) ?? []).sort();
}

function lineBreaks(text: string): number {
  return text.split("\n").length - 1;
}

function parityProblems(english: Record<string, string>, other: Record<string, string>): string[] {
  const problems: string[] = [];
  for (const key of Object.keys(english)) {
    if (!(key in other)) problems.push(`missing ${key}`);
    else if (typeof other[key] !== "string" || other[key].trim() === "") problems.push(`empty ${key}`);
    else if (placeholders(other[key]).join() !== placeholders(english[key]).join()) problems.push(`placeholders of ${key}`);
    else if (lineBreaks(other[key]) !== lineBreaks(english[key])) problems.push(`line breaks of ${key}`);
  }
  for (const key of Object.keys(other)) if (!(key in english)) problems.push(`extra ${key}`);
  for (const [key, text] of Object.entries(kSameInEveryLanguage)) {
    if (key in other && other[key] !== text) problems.push(`changed ${key}`);
  }
  return problems;
}

// Texts of this client's own beyond the 44 desktop keys; each is named here so that none comes unseen.
const kAddedDesktopKeys = ["linux.supportInbox.charsLeft", "linux.supportInbox.invalidMessage"];

describe("English dictionaries", () => {
  const shared = readMap("en", "shared");
  const desktop = readMap("en", "desktop");

  it("hold 217 shared and 44 desktop keys, split by the linux. prefix", () => {
    expect(Object.keys(shared)).toHaveLength(217);
    expect(kAddedDesktopKeys.filter((k) => !(k in desktop))).toEqual([]);
    expect(Object.keys(desktop).filter((k) => !kAddedDesktopKeys.includes(k))).toHaveLength(44);
    expect(Object.keys(shared).filter((k) => k.startsWith("linux."))).toEqual([]);
    expect(Object.keys(desktop).every((k) => k.startsWith("linux."))).toBe(true);
  });

  it("have 21 texts with {0} and no other placeholder", () => {
    const all = { ...shared, ...desktop };
    expect(Object.entries(all).filter(([key, text]) => text.includes("{0}") && !kAddedDesktopKeys.includes(key))).toHaveLength(21);
    expect(Object.values(all).every((text) => /^(?:[^{]|\{0\})*$/.test(text))).toBe(true);
    expect(parityProblems(shared, shared)).toEqual([]);
  });
});

describe("every language folder", () => {
  it("is one of the 13 languages, and all 13 are there", () => {
    expect([...folders].sort()).toEqual([...LANGUAGES].sort());
  });

  for (const language of folders.filter((f) => f !== "en")) {
    it.each(kMaps)(`${language}: %s matches English`, (map) => {
      expect(parityProblems(readMap("en", map), readMap(language, map))).toEqual([]);
    });
  }
});

describe("the parity check itself", () => {
  const english = { "app.name": "Zorv VPN", "a.count": "Friends: {0}", "b.plain": "Hi" };
  it.each([
    ["a removed key", { "app.name": "Zorv VPN", "a.count": "Amigos: {0}" }, ["missing b.plain"]],
    ["a dropped placeholder", { "app.name": "Zorv VPN", "a.count": "Amigos", "b.plain": "Hola" }, ["placeholders of a.count"]],
    ["an empty text", { "app.name": "Zorv VPN", "a.count": "{0}", "b.plain": " " }, ["empty b.plain"]],
    ["a translated product name", { "app.name": "Zorv ВПН", "a.count": "{0}", "b.plain": "x" }, ["changed app.name"]],
    ["an extra key", { ...english, "c.new": "x" }, ["extra c.new"]],
  ])("catches %s", (_name, other, want) => {
    expect(parityProblems(english, other)).toEqual(want);
  });
  it("catches a lost line break", () => {
    expect(parityProblems({ "a.two": "One\nTwo" }, { "a.two": "Uno Dos" })).toEqual(["line breaks of a.two"]);
  });
});
