// Technical tokens in right-to-left texts sit in left-to-right isolates: without one, the dot of
// ".ovpn" or the slashes of "vpn://" take the Arabic direction and move to the token's other end.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { isRightToLeft, LANGUAGES } from "./locale";

const kIsolateStart = /[\u2066\u2068]/; // LRI, FSI
const kIsolateEnd = "\u2069"; // PDI
// Schemes and links, file extensions, absolute paths.
const kToken = /[a-z][a-z0-9+.-]*:\/\/[^\s\u200e\u200f\u2069،؛)]*|(?<![\p{L}\p{N}/])\.[a-z][a-z0-9]{1,4}\b|(?<![\p{L}\p{N}:/])\/[\w.-]+(?:\/[\w.-]*)*/gu;

/** The tokens of a text that are not inside an isolate. */
function bareTokens(text: string): string[] {
  const bare: string[] = [];
  for (const match of text.matchAll(kToken)) {
    let depth = 0;
    for (const char of text.slice(0, match.index)) {
      if (kIsolateStart.test(char)) depth += 1;
      else if (char === kIsolateEnd && depth > 0) depth -= 1;
    }
    if (depth === 0) bare.push(match[0]);
  }
  return bare;
}

describe("technical tokens in right-to-left texts", () => {
  it("finds schemes, links, extensions and paths outside isolates", () => {
    expect(bareTokens("ملف .ovpn و(.conf، vpn://) برابط https://x.example/a مثل /opt/app/")).toEqual([
      ".ovpn",
      ".conf",
      "vpn://",
      "https://x.example/a",
      "/opt/app/",
    ]);
    expect(bareTokens("ملف \u2066.ovpn\u2069 و\u2066vpn://\u2069 / VPN. Wi-Fi")).toEqual([]);
  });

  for (const language of LANGUAGES.filter(isRightToLeft)) {
    it(`${language}: every token is isolated`, () => {
      const bare: string[] = [];
      for (const map of ["shared", "desktop"]) {
        const texts: Record<string, string> = JSON.parse(readFileSync(join(__dirname, language, `${map}.json`), "utf8"));
        for (const [key, text] of Object.entries(texts)) {
          for (const token of bareTokens(text)) bare.push(`${key}: ${token}`);
        }
      }
      expect(bare).toEqual([]);
    });
  }
});
