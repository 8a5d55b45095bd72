// A screen's style sheet styles only that screen: the page has one style sheet, so an unscoped rule
// in one screen's file restyles every other screen that uses the same class.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const kScreenRoots: Record<string, string> = {
  "connection.css": ".connection-view",
  "locations.css": ".locations-view",
  "import.css": ".import-view",
  "apps.css": ".apps-view",
  "subscription.css": ".subscription-view",
  "help.css": ".help-view",
  "settings.css": ".settings-view",
};

/** The selectors of every style rule, outside @keyframes; rules inside @media count. */
function ruleSelectors(css: string): string[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  const selectors: string[] = [];
  const blocks: ("group" | "rule" | "frames")[] = [];
  let head = "";
  for (const char of text) {
    if (char === "{") {
      const prelude = head.trim();
      head = "";
      if (prelude.startsWith("@keyframes") || blocks.includes("frames")) blocks.push("frames");
      else if (prelude.startsWith("@")) blocks.push("group");
      else {
        if (blocks.every((b) => b === "group")) selectors.push(...prelude.split(",").map((s) => s.trim()));
        blocks.push("rule");
      }
    } else if (char === "}") {
      blocks.pop();
      head = "";
    } else if (char === ";") {
      head = "";
    } else {
      head += char;
    }
  }
  return selectors;
}

function isInside(selector: string, root: string): boolean {
  const rest = selector.replace(/^\[dir="(rtl|ltr)"\]\s+/, "");
  return rest === root || (rest.startsWith(root) && !/[\w-]/.test(rest[root.length]));
}

describe("screen style sheets", () => {
  it("reads the selectors of rules and media blocks, not of keyframes", () => {
    const css = "/* a, b */ .v { x: 1; }\n.a, [dir=\"rtl\"] .b:hover { y: 2; }\n@keyframes k { 50% { z: 1; } }\n@media (x) { .c { w: 0; } }";
    expect(ruleSelectors(css)).toEqual([".v", ".a", '[dir="rtl"] .b:hover', ".c"]);
    expect(isInside(".v .a", ".v")).toBe(true);
    expect(isInside('[dir="rtl"] .v .a', ".v")).toBe(true);
    expect(isInside(".v-other", ".v")).toBe(false);
    expect(isInside(".facts", ".v")).toBe(false);
  });

  for (const [file, root] of Object.entries(kScreenRoots)) {
    it(`${file} styles only inside ${root}`, () => {
      const selectors = ruleSelectors(readFileSync(join(__dirname, file), "utf8"));
      expect(selectors.length).toBeGreaterThan(0);
      expect(selectors.filter((selector) => !isInside(selector, root))).toEqual([]);
    });
  }
});
