// Screenshots of the connection screen: idle, connected and failed, in English and Arabic, light and dark.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { openPage, readFixture, useBrowser } from "./harness.mjs";
import { englishLeftovers, spillingElements } from "./translationChecks.mjs";

const outDir = process.env.ZORV_SCREENSHOT_DIR ?? "screenshots";
const shared = useBrowser({ before, after });
before(() => mkdir(outDir, { recursive: true }));

const kStates = { idle: "idle", connected: "connected", failed: "failed_no_traffic" };

for (const [state, fixture] of Object.entries(kStates)) {
  for (const language of ["en", "ar"]) {
    for (const theme of ["light", "dark"]) {
      it(`${state} ${language} ${theme}`, async () => {
        const page = await openPage(shared.browser, shared.url, {
          state: await readFixture(fixture),
          storage: { "zorv.language": language, "zorv.appearance": JSON.stringify({ theme }) },
        });
        await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(outDir, `${state}-${language}-${theme}.png`) });

        const layout = await page.evaluate(() => {
          const box = (selector) => document.querySelector(selector).getBoundingClientRect();
          return {
            overflow: document.documentElement.scrollWidth - window.innerWidth,
            sidebarLeft: box(".sidebar").left,
            contentLeft: box(".content").left,
            powerInside: box("button.power").right <= window.innerWidth && box("button.power").left >= 0,
          };
        });
        assert.equal(layout.overflow, 0);
        assert.equal(layout.powerInside, true);
        // Right to left puts the sidebar on the right.
        assert.equal(layout.sidebarLeft > layout.contentLeft, language === "ar");
        await page.context().close();
      });
    }
  }
}

it("the smallest window keeps the failed screen in view", async () => {
  const page = await openPage(shared.browser, shared.url, {
    state: await readFixture("failed_no_traffic"),
    storage: { "zorv.language": "en" },
    size: { width: 900, height: 620 },
  });
  await page.screenshot({ path: join(outDir, "failed-en-dark-900x620.png") });
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0);
  await page.context().close();
});

// The translations at the smallest window: every text translated, nothing cut off or spilling over.
for (const language of ["ar", "ja", "hi", "de"]) {
  for (const [state, fixture] of [["idle", "idle"], ["failed", "failed_no_traffic"]]) {
    it(`${state} ${language} at 900x620 shows no English and nothing overflows`, async () => {
      const page = await openPage(shared.browser, shared.url, {
        state: await readFixture(fixture),
        storage: { "zorv.language": language },
        size: { width: 900, height: 620 },
      });
      await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(outDir, `${state}-${language}-900x620.png`) });

      assert.deepEqual(await englishLeftovers(page, language), []);
      assert.deepEqual(await spillingElements(page, "button, .pill, h1, h2, h3, label, .card *"), []);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth), 0);
      await page.context().close();
    });
  }
}
