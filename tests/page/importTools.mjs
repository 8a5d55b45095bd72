// The import view's helpers for its browser tests: opening it, reading its forms without waiting for
// them, and what the page sent.
import { busLog, openPage, readFixture } from "./harness.mjs";

export const kPreview = {
  transport: "OPENVPN",
  suggestedName: "office",
  endpointLabel: "vpn.office.example:1194",
  insecureTls: true,
  ignoredParameters: ["mux", "xudp"],
  protocolDisplayName: "OpenVPN",
  requiresCredentials: true,
};
export const previewOf = (host) => ({ ...kPreview, suggestedName: host, endpointLabel: `${host}:443`, requiresCredentials: false, insecureTls: false, ignoredParameters: [] });

/** A page of its own on the import view, in English and idle unless the options say otherwise. */
export async function openImport(shared, options = {}) {
  const page = await openPage(shared.browser, shared.url, { state: await readFixture("idle"), storage: { "zorv.language": "en" }, ...options });
  await page.click('.nav-button[data-view="import"]');
  await page.locator(".import-view").waitFor();
  return page;
}

export const form = (page) => page.locator(".import-view").getAttribute("data-form");
/** The import view's form now, or null when another view shows: never waits. */
export const shownForm = (page) => page.evaluate(() => document.querySelector(".import-view")?.dataset.form ?? null);
export const calls = async (page, name) => (await busLog(page)).filter((c) => c.name === name).map((c) => c.args);
export const box = (page) => page.locator(".import-view textarea");
/** The box's text now, or null when no entry form shows: never waits. */
export const boxText = (page) => page.evaluate(() => document.querySelector(".import-view textarea")?.value ?? null);
export const errorLine = (page) => page.locator('.import-view [role="alert"]').innerText();
export const alertCount = (page) => page.locator('.import-view [role="alert"]').count();
/** Calls of `name` the page made that the bridge held, answered ones included. */
export const heldSoFar = (page, name) => page.evaluate((n) => window.__bus.log.filter((c) => c.name === n && c.held).length, name);

/** Back on the import view's entry form with an empty box, whichever view or form a row left. */
export async function toEmptyEntry(page) {
  if ((await shownForm(page)) === null) await page.click('.nav-button[data-view="import"]');
  await page.locator(".import-view").waitFor();
  if ((await shownForm(page)) !== "entry") await page.getByRole("button", { name: "Back" }).click();
  await box(page).fill("");
}
