// Screenshots of the other screens (locations, import, apps, settings, the app picker and the import
// preview) in both themes and directions, and at the smallest window.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { openPage, readFixture, useBrowser } from "./harness.mjs";

const outDir = process.env.ZORV_SCREENSHOT_DIR ?? "screenshots";
const shared = useBrowser({ before, after });
before(() => mkdir(outDir, { recursive: true }));

// The other screens with a well-stocked snapshot: both themes and directions, and the smallest window.
const kScreens = ["locations", "import", "apps", "settings"];
const kSizes = [["", { width: 1120, height: 740 }], ["-900x620", { width: 900, height: 620 }]];

for (const screen of kScreens) {
  for (const language of ["en", "ar"]) {
    for (const theme of ["light", "dark"]) {
      for (const [suffix, size] of kSizes) {
        if (suffix && theme === "light") continue;
        it(`${screen} ${language} ${theme}${suffix}`, async () => {
          const page = await openPage(shared.browser, shared.url, {
            state: await readFixture("stocked"),
            storage: { "zorv.language": language, "zorv.appearance": JSON.stringify({ theme }) },
            answers: { probe_latency: { resolve: 48 } },
            size,
          });
          await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
          await page.click(`.nav-button[data-view="${screen}"]`);
          await page.locator(`.page-card[data-view="${screen}"] .page-body > *`).first().waitFor();
          await page.evaluate(() => document.fonts.ready);
          await page.waitForTimeout(300);
          await page.screenshot({ path: join(outDir, `${screen}-${language}-${theme}${suffix}.png`) });
          const spilling = await page.evaluate(() =>
            [...document.querySelectorAll(".page-card button, .page-card label, .page-card h1, .page-card h2, .page-card .card *")]
              .filter((el) => el.offsetParent !== null && el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== "auto")
              .map((el) => `${el.tagName}.${el.className}: ${el.textContent.trim().slice(0, 40)}`),
          );
          assert.deepEqual(spilling, []);
          assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0);
          await page.context().close();
        });
      }
    }
  }
}

it("the app picker at the smallest window", async () => {
  const page = await openPage(shared.browser, shared.url, {
    state: await readFixture("stocked"),
    storage: { "zorv.language": "en" },
    answers: {
      installed_apps: {
        resolve: Array.from({ length: 14 }, (_, i) => ({ id: `app${i}`, name: `Application number ${i}`, path: `/usr/bin/application-${i}`, telegram: false, partial: i % 3 === 0 })),
      },
    },
    size: { width: 900, height: 620 },
  });
  await page.click('.nav-button[data-view="apps"]');
  await page.getByRole("button", { name: "Add app" }).click();
  await page.locator(".picker-row").first().waitFor();
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(outDir, "apps-picker-en-dark-900x620.png") });
  const dialog = await page.locator('[role="dialog"]').boundingBox();
  assert.ok(dialog.y >= 0 && dialog.y + dialog.height <= 620, JSON.stringify(dialog));
  await page.context().close();
});

for (const language of ["en", "ar"]) {
  it(`the import preview with sign-in at the smallest window, ${language}`, async () => {
    const preview = { transport: "OPENVPN", suggestedName: "office", endpointLabel: "vpn.office.example:1194", insecureTls: true, ignoredParameters: ["mux", "xudp"], protocolDisplayName: "OpenVPN", requiresCredentials: true };
    const page = await openPage(shared.browser, shared.url, {
      state: await readFixture("idle"),
      storage: { "zorv.language": language },
      answers: { parse_import: { resolve: preview }, launch_argument: { resolve: { text: "client", fileName: "office.ovpn" } } },
      size: { width: 900, height: 620 },
    });
    await page.locator('[data-form="preview"]').waitFor();
    await page.screenshot({ path: join(outDir, `import-preview-${language}-dark-900x620.png`) });
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0);
    await page.context().close();
  });
}
