// The page as right-to-left readers and screen readers meet it, in Chromium: two-column facts, counts
// in the locale's digits, technical tokens kept in their order inside Arabic text, and texts in flex
// rows kept in elements of their own (WebKitGTK's accessibility tree drops the others).
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { answerHeld, heldCalls, openPage, pageTasksDone, readFixture, useBrowser } from "./harness.mjs";

const shared = useBrowser({ before, after });
let stocked;

before(async () => {
  stocked = await readFixture("stocked");
});

async function openView(view, language, options = {}) {
  const page = await openPage(shared.browser, shared.url, { state: stocked, ...options, storage: { "zorv.language": language } });
  await page.waitForFunction((lang) => document.documentElement.lang === lang, language);
  await page.click(`.nav-button[data-view="${view}"]`);
  await page.locator(view === "connection" ? ".connection-view" : `.page-card[data-view="${view}"] .page-body > *`).first().waitFor();
  return page;
}

/** Each term of a facts list with its value's box beside it: on one line, on the reading side. */
const factColumns = (page, selector) =>
  page.locator(selector).evaluate((list) => {
    const rtl = getComputedStyle(list).direction === "rtl";
    return [...list.querySelectorAll(":scope > dt")].map((dt) => {
      const term = dt.getBoundingClientRect();
      const value = dt.nextElementSibling.getBoundingClientRect();
      return {
        term: dt.textContent,
        sameLine: Math.abs(term.top - value.top) < 4,
        beside: rtl ? value.right <= term.left : value.left >= term.right,
      };
    });
  });

describe("facts", () => {
  for (const language of ["en", "ar"]) {
    it(`Settings shows its facts in two columns, ${language}`, async () => {
      const page = await openView("settings", language);
      const columns = await factColumns(page, ".settings-view .facts");
      assert.equal(columns.length, 4);
      for (const column of columns) assert.deepEqual(column, { term: column.term, sameLine: true, beside: true });
      await page.context().close();
    });
  }

  it("the import preview shows its facts in two columns", async () => {
    const preview = { transport: "VLESS", suggestedName: "home", endpointLabel: "vpn.home.example:443", insecureTls: false, ignoredParameters: [], protocolDisplayName: "VLESS", requiresCredentials: false };
    const page = await openPage(shared.browser, shared.url, {
      state: stocked,
      storage: { "zorv.language": "en" },
      answers: { parse_import: { resolve: preview }, launch_argument: { resolve: { text: "vless://x", fileName: null } } },
    });
    await page.locator('[data-form="preview"]').waitFor();
    const columns = await factColumns(page, ".import-view .facts");
    assert.equal(columns.length, 2);
    for (const column of columns) assert.deepEqual(column, { term: column.term, sameLine: true, beside: true });
    await page.context().close();
  });
});

describe("right to left", () => {
  it("counts on the apps screen use the locale's digits, like the referral figures", async () => {
    const page = await openView("apps", "ar");
    const digits = await page.evaluate(() => [(3).toLocaleString("ar"), (2).toLocaleString("ar")]);
    assert.equal(await page.locator(".apps-view p.section-heading").innerText(), `المحددة: ${digits[0]}`);
    assert.match(await page.locator(".apps-view .recommend-card").innerText(), new RegExp(`: ${digits[1]}\\.`));
    await page.context().close();
  });

  it("tokens in the Arabic import note read left to right, and the text box follows its text", async () => {
    const page = await openView("import", "ar");
    // Where each character of a token is drawn: its first character must lie left of its last.
    const order = await page.locator(".import-view .small-note").evaluate((note) => {
      const text = note.firstChild;
      const x = (i) => {
        const range = document.createRange();
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        return range.getBoundingClientRect().left;
      };
      return [".conf", "vpn://", ".ovpn", "https://"].map((token) => {
        const at = text.data.indexOf(token);
        return { token, leftToRight: at >= 0 && x(at) < x(at + token.length - 1) };
      });
    });
    assert.deepEqual(order.filter((o) => !o.leftToRight), []);

    const box = page.locator(".import-view textarea");
    assert.equal(await box.evaluate((el) => getComputedStyle(el).direction), "rtl", "the empty box keeps the page's direction");
    await box.fill("vless://id@host.example:443?security=reality#home");
    assert.equal(await box.evaluate((el) => getComputedStyle(el).direction), "ltr");
    await box.fill("نص");
    assert.equal(await box.evaluate((el) => getComputedStyle(el).direction), "rtl");
    await page.context().close();
  });

  it("a Latin value in the Arabic error text reads left to right with its full stop at its end", async () => {
    // A view whose script could not be fetched says so with the browser's own sentence, in this text.
    const kValue = "Importing a module script failed.";
    const page = await openView("apps", "ar", { answers: { set_split_enabled: { reject: kValue } } });
    await page.getByRole("switch").click();
    const banner = page.locator(".banner-text");
    await banner.waitFor();
    const order = await banner.evaluate((line, value) => {
      const text = line.firstChild;
      const x = (i) => {
        const range = document.createRange();
        range.setStart(text, i);
        range.setEnd(text, i + 1);
        return range.getBoundingClientRect().left;
      };
      const at = text.data.indexOf(value);
      const last = at + value.length - 1;
      return { found: at >= 0, stopAfterWord: x(last - 1) < x(last), firstLeftOfLast: x(at) < x(last) };
    }, kValue);
    assert.deepEqual(order, { found: true, stopAfterWord: true, firstLeftOfLast: true });
    await page.context().close();
  });

  for (const kind of ["REPEATED_FAILURES", "SERVER_DISABLED"]) {
    it(`the Arabic connection prompt (${kind}) keeps a Latin location name whole, quoted and apart from the count`, async () => {
      const prompt = { kind, locationId: "location-v1:country:de", locationName: "Germany" };
      const page = await openPage(shared.browser, shared.url, { state: { ...stocked, prompt }, storage: { "zorv.language": "ar" } });
      const message = page.locator('[role="dialog"] .modal-message');
      await message.waitFor();
      // Drawn right to left: the opening quote right of the name, the closing one and then any count left of it.
      const order = await message.evaluate((line) => {
        const text = line.firstChild;
        const x = (i) => {
          const range = document.createRange();
          range.setStart(text, i);
          range.setEnd(text, i + 1);
          return range.getBoundingClientRect().left;
        };
        const name = text.data.indexOf("Germany");
        const last = name + "Germany".length - 1;
        const opening = text.data.indexOf("«");
        const closing = text.data.indexOf("»");
        const count = text.data.indexOf("3");
        return {
          nameLeftToRight: x(name) < x(last),
          openingRightOfName: x(opening) > x(last),
          closingLeftOfName: x(closing) < x(name),
          countLeftOfName: count < 0 || x(count) < x(closing),
        };
      });
      assert.deepEqual(order, { nameLeftToRight: true, openingRightOfName: true, closingLeftOfName: true, countLeftOfName: true });
      await page.context().close();
    });
  }
});

/**
 * Texts that WebKitGTK's accessibility tree would leave out: an inline element (<span>, <strong>…)
 * with text straight inside a flex or grid box (a bare text there stays). Controls are named from
 * their content, so their insides do not count.
 */
const droppedTexts = (page) =>
  page.evaluate(() => {
    const kInline = new Set(["SPAN", "STRONG", "EM", "B", "I", "SMALL", "CODE", "BDI", "TIME", "ABBR", "KBD", "MARK", "SUB", "SUP"]);
    const kNamedByContent = "button, a, label, summary, option, select, [role=button], [role=radio], [role=switch], [role=tab], [role=link], [role=checkbox], [role=menuitem]";
    const dropped = [];
    for (const box of document.querySelectorAll("body *")) {
      if (!/flex|grid/.test(getComputedStyle(box).display) || box.closest(kNamedByContent) || box.closest("[aria-hidden=true]")) continue;
      for (const child of box.childNodes) {
        const text = child.textContent.trim();
        if (!text) continue;
        if (child.nodeType === Node.ELEMENT_NODE && kInline.has(child.tagName) && child.getAttribute("aria-hidden") !== "true") dropped.push(`${box.tagName.toLowerCase()}.${[...box.classList].join(".")} > ${child.nodeName.toLowerCase()}: ${text.slice(0, 40)}`);
      }
    }
    return dropped;
  });

describe("texts a screen reader can reach", () => {
  for (const view of ["connection", "locations", "import", "apps", "subscription", "settings", "help"]) {
    it(`${view}: every text in a flex or grid row has an element of its own`, async () => {
      const page = await openView(view, "en", { answers: { referral_summary: { resolve: { successfulReferrals: 2, bonusDaysEarned: 14 } } } });
      await page.waitForTimeout(300);
      assert.deepEqual(await droppedTexts(page), []);
      await page.context().close();
    });
  }

  it("the failed connection's advice, the expired pill and the banner", async () => {
    const failed = await readFixture("failed_no_traffic");
    const page = await openPage(shared.browser, shared.url, {
      state: { ...failed, accessDenied: true },
      storage: { "zorv.language": "en" },
      answers: { set_split_enabled: { reject: "STORE_FAILED" } },
    });
    await page.locator(".connection-view .advice").waitFor();
    await page.locator('[role="dialog"]').waitFor();
    assert.deepEqual(await droppedTexts(page), []);
    await page.getByRole("dialog").getByRole("button", { name: "Later" }).click();
    await page.click('.nav-button[data-view="apps"]');
    await page.getByRole("switch", { name: "Split tunneling" }).click();
    await page.locator('.banner[role="alert"]').waitFor();
    assert.deepEqual(await droppedTexts(page), []);
    await page.context().close();
  });
});

describe("controls waiting for their command", () => {
  const button = (page, name) => page.getByRole("button", { name, exact: true });
  /** Buttons that show a spinner (or spin their ring) and buttons that say they are busy, by label. */
  const busyLooks = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll("button")]
        .map((b) => ({
          label: b.getAttribute("aria-label") ?? b.textContent.trim(),
          spins: Boolean(b.querySelector(".spinner")) || b.classList.contains("busy"),
          saysBusy: b.getAttribute("aria-busy") === "true",
        }))
        .filter((b) => b.spins || b.saysBusy),
    );
  const kRows = [
    { name: "power button", view: "connection", state: { helperAvailable: true }, command: "connect", press: (page) => page.locator(".power").click() },
    { name: "refresh of the locations", view: "locations", command: "refresh_locations", press: (page) => button(page, "Refresh").click() },
    {
      name: "a server list's add",
      view: "import",
      command: "add_server_list",
      press: async (page) => {
        await page.locator(".import-view textarea").fill("https://lists.example/sub");
        await button(page, "Check").click();
        await button(page, "Add list").click();
      },
    },
    { name: "refresh of the subscription", view: "subscription", command: "refresh_subscription", press: (page) => button(page, "Refresh").click() },
    {
      name: "a renewal channel",
      view: "subscription",
      command: "renewal_urls",
      answer: { reject: "API_UNAVAILABLE" },
      press: async (page) => {
        await button(page, "Renew subscription").click();
        await button(page, "Mirror 1").click();
      },
    },
    {
      name: "a code's redemption",
      view: "subscription",
      command: "redeem_code",
      press: async (page) => {
        await page.getByRole("textbox", { name: "Enter code" }).fill("CODE-1");
        await button(page, "Renew").click();
      },
    },
    {
      name: "a contact channel",
      view: "subscription",
      command: "renewal_support_urls",
      answer: { reject: "API_UNAVAILABLE" },
      press: async (page) => {
        await button(page, "Problems with renewal?").click();
        await button(page, "Email support").click();
      },
    },
    { name: "the system component's install", view: "settings", command: "install_helper", press: (page) => button(page, "Install the system component").click() },
    {
      name: "a support message",
      view: "help",
      command: "support_send",
      answer: { reject: "RATE_LIMITED" },
      press: async (page) => {
        await page.getByRole("button", { name: /^Support requests/ }).click();
        await page.getByRole("dialog").getByRole("textbox").fill("Hello");
        await button(page, "Send").click();
      },
    },
    { name: "the Telegram proxies", view: "help", command: "telegram_proxies", answer: { resolve: [] }, press: (page) => page.locator(".proxy-header").click() },
  ];
  for (const row of kRows) {
    it(`${row.name}: the control that spins says it is busy, and stops saying so with the answer`, async () => {
      const empty = { messages: [], loadFailed: false };
      const page = await openView(row.view, "en", {
        state: { ...stocked, ...row.state },
        answers: { [row.command]: { hold: true }, support_messages: { resolve: empty }, support_mark_read: { resolve: empty } },
      });
      try {
        await row.press(page);
        await heldCalls(page, row.command);
        await pageTasksDone(page);
        const waiting = await busyLooks(page);
        assert.notEqual(waiting.length, 0, "nothing spins while the command runs");
        assert.deepEqual(
          waiting.filter((b) => !(b.spins && b.saysBusy)),
          [],
          "a control spins without saying it is busy, or says so without spinning",
        );
        await answerHeld(page, row.command, row.answer);
        assert.deepEqual(await busyLooks(page), []);
      } finally {
        await page.context().close();
      }
    });
  }
});
