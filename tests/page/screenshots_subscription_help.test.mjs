// Screenshots of the subscription and help screens and their dialogs, in English and Arabic, light and
// dark, and at the smallest window in four further languages with nothing left in English or spilling.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { launchBrowser, openPage, readFixture, servePage } from "./harness.mjs";
import { englishLeftovers, spillingElements } from "./translationChecks.mjs";

const outDir = process.env.ZORV_SCREENSHOT_DIR ?? "screenshots";
let browser;
let server;
let idle;
let answers;

const kProxies = [
  { title: "Proxy Amsterdam", telegramUrl: "tg://proxy?server=a.example", webUrl: "https://t.me/proxy?server=a.example" },
  { title: "Proxy Helsinki — a long name that has to be cut short somewhere", telegramUrl: "tg://proxy?server=h.example", webUrl: "https://t.me/proxy?server=h.example" },
];

before(async () => {
  await mkdir(outDir, { recursive: true });
  server = await servePage();
  browser = await launchBrowser();
  idle = await readFixture("idle");
  const conversation = await readFixture("support_conversation");
  answers = {
    device_id: { resolve: "5f2c9e1a-7d41-4b0e-9a3c-2e8d6f104b77" },
    support_messages: { resolve: conversation },
    support_mark_read: { resolve: conversation },
    telegram_proxies: { resolve: kProxies },
    referral_summary: { resolve: { successfulReferrals: 3, bonusDaysEarned: 21 } },
    refresh_subscription: { resolve: "EXPIRED" },
  };
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Each scene opens its view and brings it into the state to photograph.
const kScenes = {
  subscription: async (page) => {
    await page.click('.nav-button[data-view="subscription"]');
    await page.locator(".subscription-actions .button.secondary").click();
    await page.locator(".subscription-actions [role=status]").waitFor();
    await page.locator(".subscription-actions .button.primary").click();
    await page.locator(".invite-figures").waitFor();
  },
  contact: async (page) => {
    await page.click('.nav-button[data-view="subscription"]');
    await page.locator(".contact-button").click();
    await page.locator('[role="dialog"]').waitFor();
  },
  help: async (page) => {
    await page.click('.nav-button[data-view="help"]');
    await page.locator(".proxy-header").click();
    await page.locator(".proxy-row").first().waitFor();
  },
  conversation: async (page) => {
    await page.click('.nav-button[data-view="help"]');
    await page.locator(".help-view .row-button").first().click();
    await page.locator(".bubble").first().waitFor();
  },
};

async function photograph(scene, language, { theme = "dark", size, name }) {
  const page = await openPage(browser, server.url, {
    state: idle,
    answers,
    size,
    storage: { "zorv.language": language, "zorv.appearance": JSON.stringify({ theme }) },
  });
  await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
  await kScenes[scene](page);
  await page.evaluate(() => document.fonts.ready);
  // Fades and turns are put at their end before the picture (the backdrop's photo fades in for 1.1 s);
  // endless ones (none under reduced motion) are left alone.
  await page.evaluate(() => {
    for (const animation of document.getAnimations()) {
      if (animation.effect?.getTiming().iterations !== Infinity) animation.finish();
    }
  });
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  return page;
}

const overflow = (page) => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);

for (const scene of Object.keys(kScenes)) {
  for (const language of ["en", "ar"]) {
    for (const theme of ["light", "dark"]) {
      it(`${scene} ${language} ${theme}`, async () => {
        const page = await photograph(scene, language, { theme, name: `${scene}-${language}-${theme}` });
        assert.equal(await overflow(page), 0);
        await page.context().close();
      });
    }
  }
}

for (const language of ["en", "ar", "ja", "hi", "de"]) {
  for (const scene of Object.keys(kScenes)) {
    it(`${scene} ${language} at 900x620: no English left, nothing spilling`, async () => {
      const page = await photograph(scene, language, { size: { width: 900, height: 620 }, name: `${scene}-${language}-900x620` });
      if (language !== "en") assert.deepEqual(await englishLeftovers(page, language), []);
      const texts = ".page-card button, .page-card h1, .page-card h2, .page-card p, .modal button, .modal h2, .modal p";
      assert.deepEqual(await spillingElements(page, texts), []);
      assert.equal(await overflow(page), 0);
      await page.context().close();
    });
  }
}
