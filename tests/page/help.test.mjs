// The help screen in the built page: the conversation, reply links, proxies and the facts to copy.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { answerHeld, busLog, heldCalls, launchBrowser, openPage, pageTasksDone, readFixture, servePage, setAnswer, setState } from "./harness.mjs";
import { allowClipboard, answerByArgument, callsTo, pauseClock, readClipboard, unnamedControls } from "./screenTools.mjs";

let browser;
let server;
let idle;
let conversation;

before(async () => {
  server = await servePage();
  browser = await launchBrowser();
  idle = await readFixture("idle");
  conversation = await readFixture("support_conversation");
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const kDictionaryDir = join(process.env.ZORV_PAGE_UI_DIR ?? "ui", "src", "i18n");
const kDeviceId = "5f2c9e1a-7d41-4b0e-9a3c-2e8d6f104b77";
const kProxies = [
  { title: "Proxy Amsterdam", telegramUrl: "tg://proxy?server=a.example&port=443&secret=ee00", webUrl: "https://t.me/proxy?server=a.example&port=443&secret=ee00" },
  { title: "Proxy Helsinki", telegramUrl: "tg://proxy?server=h.example&port=443&secret=ee11", webUrl: "https://t.me/proxy?server=h.example&port=443&secret=ee11" },
];

async function openHelp(options = {}) {
  const { answers, ...rest } = options;
  const page = await openPage(browser, server.url, {
    state: idle,
    storage: { "zorv.language": "en" },
    answers: { device_id: { resolve: kDeviceId }, support_messages: { resolve: conversation }, support_mark_read: { resolve: conversation }, ...answers },
    ...rest,
  });
  await page.click('.nav-button[data-view="help"]');
  await page.locator(".help-view").waitFor();
  if (options.clock) await pauseClock(page);
  return page;
}

const button = (page, name) => page.getByRole("button", { name, exact: true });
const names = async (page) => (await busLog(page)).map((c) => c.name);
const dialog = (page) => page.locator('[role="dialog"][aria-label="Support requests"]');

describe("opening the view", () => {
  it("fetches the identifier and the conversation, then the snapshot; unread replies name the row", async () => {
    const page = await openHelp({ clock: true });
    assert.deepEqual(await callsTo(page, "support_messages"), [{ refresh: true }]);
    await callsTo(page, "device_id");
    // The fake clock holds the polls back: this get_state is the view's own, after the fetch.
    await page.waitForFunction(() => {
      const log = window.__bus.log.map((c) => c.name);
      return log.lastIndexOf("get_state") > log.indexOf("support_messages");
    });
    const row = page.locator(".row-button").first();
    assert.equal((await row.innerText()).replace(/\s+/g, " ").trim(), "Support requests 2");
    await setState(page, { ...idle, supportUnread: 0 });
    await page.clock.runFor(2000);
    assert.equal((await row.innerText()).trim(), "Report a problem");
    await page.context().close();
  });

  it("without the full identifier the short one shows with … and cannot be copied", async () => {
    const page = await openHelp({ answers: { device_id: { reject: "STORE_FAILED" } } });
    await callsTo(page, "device_id");
    const copy = page.locator(".device-copy");
    assert.equal(await copy.innerText(), "5f2c9e1a…");
    assert.equal(await copy.isDisabled(), true);
    await page.context().close();
  });

  it("copies the device identifier and the invitation; one copied mark at a time, gone after 1600 ms", async () => {
    const page = await openHelp({ clock: true });
    await allowClipboard(page);
    const copy = page.locator(".device-copy");
    await page.waitForFunction((id) => document.querySelector(".device-copy").innerText === id, kDeviceId);
    await copy.click();
    await page.waitForFunction(() => document.querySelector(".device-copy").innerText === "Device ID copied");
    assert.equal(await readClipboard(page), kDeviceId);
    const invite = page.locator(".help-more .row-button");
    await invite.click();
    await page.waitForFunction(() => document.querySelector(".help-more .row-button").innerText.trim() === "Invitation copied");
    assert.equal(await copy.innerText(), kDeviceId);
    await page.clock.runFor(1600);
    assert.equal((await invite.innerText()).trim(), "Invite a friend");
    await page.context().close();
  });
});

describe("the conversation", () => {
  it("opens as Problem or Idea, shows the messages, then marks them read", async () => {
    const marked = { ...conversation, messages: [...conversation.messages, { id: 11, direction: "SUPPORT", kind: "IDEA", text: "Noted.", createdAt: "2030-05-31T09:00:00Z" }] };
    const page = await openHelp({ answers: { support_mark_read: { resolve: marked, state: { ...idle, supportUnread: 0 } } } });
    await button(page, "Suggest an idea").click();
    await dialog(page).locator('[data-kind="IDEA"]').waitFor();
    assert.equal(await dialog(page).getByRole("radio", { name: "Idea" }).getAttribute("aria-checked"), "true");
    await page.waitForFunction(() => document.querySelectorAll(".bubble").length === 5);
    const log = await names(page);
    const opened = log.lastIndexOf("support_messages");
    assert.ok(opened > log.indexOf("support_messages") && log.indexOf("support_mark_read") > opened);
    const bubbles = await page.locator(".bubble").evaluateAll((all) => all.map((b) => [b.className, b.querySelector(".bubble-text").innerText]));
    assert.equal(bubbles[0][0], "bubble own");
    assert.match(bubbles[0][1], /^About the automatic failure report, May 30, 2030, \d/);
    assert.equal(bubbles[1][0], "bubble own");
    assert.equal(await page.locator(".bubble").nth(1).locator("a").count(), 0);
    assert.equal(bubbles[2][0], "bubble support");
    assert.equal((await page.locator(".bubble").nth(2).innerText()).split("\n")[0], "Support");
    // The sidebar's badge leaves with the next snapshot after marking read.
    await page.waitForFunction(() => !document.querySelector('.nav-button[data-view="help"] .badge'), null, { timeout: 5000 });
    await page.context().close();
  });

  it("a reply link opens through open_support_link without its full stop and never navigates", async () => {
    const page = await openHelp({ answers: { open_support_link: { reject: "URL_NOT_ALLOWED" } } });
    await page.getByRole("button", { name: /^Support requests/ }).click();
    const links = dialog(page).getByRole("link");
    await page.waitForFunction(() => document.querySelectorAll(".reply-link").length === 2);
    assert.deepEqual(await links.allInnerTexts(), ["https://zorv.example/download", "https://wiki.example/Tor_(network)"]);
    const before = page.url();
    await links.first().click();
    await links.nth(1).click({ modifiers: ["Control"] });
    await links.nth(1).click({ button: "middle" });
    await links.nth(1).focus();
    await page.keyboard.press("Enter");
    const opened = await callsTo(page, "open_support_link", 3);
    assert.deepEqual(opened.map((a) => a.url), ["https://zorv.example/download", "https://wiki.example/Tor_(network)", "https://wiki.example/Tor_(network)"]);
    assert.equal(page.url(), before);
    assert.equal(page.context().pages().length, 1);
    assert.equal(await page.locator('[role="alert"]').count(), 0);
    assert.ok(!(await names(page)).includes("open_url"));
    await page.context().close();
  });

  it("sends the chosen kind and the text as typed; closing notes the sent message", async () => {
    const answered = { messages: [{ id: 12, direction: "USER", kind: "IDEA", text: " Dark mode \n", createdAt: "2030-06-01T10:00:00Z" }], loadFailed: false };
    const page = await openHelp({ answers: { support_send: { resolve: answered }, support_messages: { resolve: { messages: [], loadFailed: true } }, support_mark_read: { reject: "API_UNAVAILABLE" } } });
    await page.getByRole("button", { name: /^Support requests/ }).click();
    await dialog(page).locator(".messages-empty").waitFor();
    assert.match(await dialog(page).locator(".messages").innerText(), /Describe a problem or suggest an idea\.[\s\S]*Could not update the conversation\./);
    const text = dialog(page).getByRole("textbox", { name: "What happened?" });
    const send = dialog(page).getByRole("button", { name: "Send" });
    await text.fill("  \n ");
    assert.equal(await send.isDisabled(), true);
    await dialog(page).getByRole("radio", { name: "Idea" }).click();
    await dialog(page).getByRole("textbox", { name: "Your idea" }).fill(" Dark mode \n");
    await send.click();
    await page.locator(".bubble").waitFor();
    assert.deepEqual(await callsTo(page, "support_send"), [{ kind: "IDEA", text: " Dark mode \n" }]);
    assert.equal(await dialog(page).getByRole("textbox").inputValue(), "");
    const refreshes = (await names(page)).filter((n) => n === "get_state").length;
    await dialog(page).getByRole("button", { name: "Close" }).click();
    assert.equal(await page.locator(".help-view > .sent-note").innerText(), "Message sent");
    await page.waitForFunction((n) => window.__bus.log.filter((c) => c.name === "get_state").length > n, refreshes);
    await page.context().close();
  });

  for (const [reject, want] of [["RATE_LIMITED", "Too many messages in a row. Try again in an hour."], ["API_UNAVAILABLE", "Could not send. Check your connection and try again."]]) {
    it(`a send rejected with ${reject} keeps the text`, async () => {
      const page = await openHelp({ answers: { support_send: { reject } } });
      await page.getByRole("button", { name: /^Support requests/ }).click();
      await dialog(page).getByRole("textbox").fill("Still broken");
      await dialog(page).getByRole("button", { name: "Send" }).click();
      await dialog(page).locator(".error-text").waitFor();
      assert.equal(await dialog(page).locator(".error-text").innerText(), want);
      assert.equal(await dialog(page).getByRole("textbox").inputValue(), "Still broken");
      await dialog(page).getByRole("button", { name: "Close" }).click();
      assert.equal(await page.locator(".help-view > .sent-note").count(), 0);
      await page.context().close();
    });
  }
});

describe("a message in flight", () => {
  const sentAnswer = () => ({ messages: [...conversation.messages, { id: 12, direction: "USER", kind: "PROBLEM", text: "Still broken", createdAt: "2030-06-01T10:00:00Z" }], loadFailed: false });
  const openConversation = async (page) => {
    await page.getByRole("button", { name: /^Support requests/ }).click();
    await dialog(page).waitFor();
  };
  const box = (page) => dialog(page).getByRole("textbox");
  const send = (page) => dialog(page).getByRole("button", { name: "Send" });
  const sends = async (page) => (await names(page)).filter((n) => n === "support_send").length;
  const helpNote = (page) => page.locator(".help-view > [role=status], .help-view > [role=alert]");

  it("a follow-up typed while a message is sent stays when it answers; a double press sends once", async () => {
    const page = await openHelp({ answers: { support_send: { hold: true } } });
    await openConversation(page);
    await box(page).fill("Still broken");
    await send(page).evaluate((b) => (b.click(), b.click()));
    await heldCalls(page, "support_send");
    assert.equal(await sends(page), 1, "one message for two presses");
    await box(page).fill("Also: it crashed");
    await answerHeld(page, "support_send", { resolve: sentAnswer() });
    await page.waitForFunction(() => document.querySelectorAll(".bubble").length === 5);
    assert.equal(await box(page).inputValue(), "Also: it crashed");
    await dialog(page).getByRole("button", { name: "Close" }).click();
    assert.equal(await helpNote(page).innerText(), "Message sent");
    await page.context().close();
  });

  // The dialog is closed during the send and opened again: no second send while it runs; its answer
  // arrives with the dialog closed again or open, where the user has begun another message. (The
  // answers are made when a test runs: the conversation is read before the tests.)
  const kOutcomes = [
    {
      name: "a refusal arriving while the dialog is closed shows in the view, then in the dialog with the text back",
      answer: () => ({ reject: "RATE_LIMITED" }),
      dialogOpen: false,
      check: async (page) => {
        assert.equal(await helpNote(page).innerText(), "Too many messages in a row. Try again in an hour.");
        await openConversation(page);
        assert.equal(await dialog(page).locator(".error-text").innerText(), "Too many messages in a row. Try again in an hour.");
        assert.equal(await box(page).inputValue(), "Still broken");
        assert.equal(await send(page).isDisabled(), false);
      },
    },
    {
      name: "a refusal arriving in the opened dialog shows there and keeps what was typed since",
      answer: () => ({ reject: "RATE_LIMITED" }),
      dialogOpen: true,
      check: async (page) => {
        assert.equal(await dialog(page).locator(".error-text").innerText(), "Too many messages in a row. Try again in an hour.");
        assert.equal(await box(page).inputValue(), "Another");
        assert.equal(await send(page).isDisabled(), false);
      },
    },
    {
      name: "a success arriving while the dialog is closed notes the sent message",
      answer: () => ({ resolve: sentAnswer() }),
      dialogOpen: false,
      check: async (page) => assert.equal(await helpNote(page).innerText(), "Message sent"),
    },
    {
      name: "a success arriving in the opened dialog shows the message there and keeps what was typed since",
      answer: () => ({ resolve: sentAnswer() }),
      dialogOpen: true,
      check: async (page) => {
        await page.waitForFunction(() => document.querySelectorAll(".bubble").length === 5);
        assert.equal(await box(page).inputValue(), "Another");
        await dialog(page).getByRole("button", { name: "Close" }).click();
        assert.equal(await helpNote(page).innerText(), "Message sent");
      },
    },
  ];
  for (const outcome of kOutcomes) {
    it(outcome.name, async () => {
      const page = await openHelp({ answers: { support_send: { hold: true } } });
      await openConversation(page);
      await box(page).fill("Still broken");
      await send(page).click();
      await heldCalls(page, "support_send");
      await dialog(page).getByRole("button", { name: "Close" }).click();
      await dialog(page).waitFor({ state: "detached" });
      assert.equal(await helpNote(page).count(), 0);
      await openConversation(page);
      await box(page).fill("Another");
      assert.equal(await send(page).isDisabled(), true, "off while the first message is sent");
      await send(page).evaluate((b) => b.click());
      if (!outcome.dialogOpen) {
        await dialog(page).getByRole("button", { name: "Close" }).click();
        await dialog(page).waitFor({ state: "detached" });
      }
      await answerHeld(page, "support_send", outcome.answer());
      await outcome.check(page);
      assert.equal(await sends(page), 1);
      await page.context().close();
    });
  }

  // A first message is sent after its dialog closed, and the view notes it. A dialog opened after that
  // is another conversation: what the view shows when it closes is about that conversation alone.
  const kLaterConversations = [
    {
      name: "its own message refused after it closed shows alone",
      inDialog: async (page) => {
        await box(page).fill("Another");
        await send(page).click();
        await heldCalls(page, "support_send", 2);
      },
      answer: () => ({ reject: "RATE_LIMITED" }),
      want: ["Too many messages in a row. Try again in an hour."],
    },
    { name: "one in which nothing was sent leaves no note", inDialog: async () => {}, want: [] },
  ];
  for (const later of kLaterConversations) {
    it(`a conversation opened after a sent message's note: ${later.name}`, async () => {
      const page = await openHelp({ answers: { support_send: { hold: true } } });
      await openConversation(page);
      await box(page).fill("Still broken");
      await send(page).click();
      await heldCalls(page, "support_send");
      await dialog(page).getByRole("button", { name: "Close" }).click();
      await dialog(page).waitFor({ state: "detached" });
      await answerHeld(page, "support_send", { resolve: sentAnswer() });
      assert.equal(await helpNote(page).innerText(), "Message sent");
      await openConversation(page);
      await later.inDialog(page);
      await dialog(page).getByRole("button", { name: "Close" }).click();
      await dialog(page).waitFor({ state: "detached" });
      if (later.answer) await answerHeld(page, "support_send", later.answer());
      assert.deepEqual(await helpNote(page).allInnerTexts(), later.want);
      await page.context().close();
    });
  }
});

describe("message length", () => {
  it("the box stops at 4000 characters as the command counts them, and says how many are left", async () => {
    const page = await openHelp({});
    await page.getByRole("button", { name: /^Support requests/ }).click();
    const box = dialog(page).getByRole("textbox", { name: "What happened?" });
    const counter = async () => (await box.evaluate((b) => document.getElementById(b.getAttribute("aria-describedby")).textContent));
    assert.equal(await counter(), "Characters left: 4,000");
    // Characters outside the basic plane count once; blanks at either end are trimmed and do not count.
    await box.fill(" \n" + "😀".repeat(3990) + "abc");
    assert.equal(await counter(), "Characters left: 7");
    await box.fill(" \n" + "😀".repeat(3990) + "abcdefghijkl  ");
    assert.equal(await box.inputValue(), " \n" + "😀".repeat(3990) + "abcdefghij");
    assert.equal(await counter(), "Characters left: 0");
    // A full box takes nothing more where the caret is; deleting makes room again.
    await box.press("Home");
    await box.press("Control+Home");
    await page.keyboard.type("zz");
    assert.equal(await box.inputValue(), " \n" + "😀".repeat(3990) + "abcdefghij");
    await box.press("Control+End");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("xy");
    assert.equal(await box.inputValue(), " \n" + "😀".repeat(3990) + "abcdefghix");
    await page.context().close();
  });

  it("a pasted text longer than the rest is cut where it was put; the end of the message stays", async () => {
    const page = await openHelp({});
    await page.getByRole("button", { name: /^Support requests/ }).click();
    const box = dialog(page).getByRole("textbox", { name: "What happened?" });
    await box.fill("start end");
    await box.evaluate((b) => b.setSelectionRange(6, 6));
    await page.keyboard.insertText("x".repeat(4000));
    assert.equal(await box.inputValue(), "start " + "x".repeat(3991) + "end");
    await page.context().close();
  });

  it("a message the command refuses as invalid is not taken for a connection failure, in every language", async () => {
    const page = await openHelp({ answers: { support_send: { reject: "INVALID_MESSAGE" } } });
    await page.getByRole("button", { name: /^Support requests/ }).click();
    await dialog(page).getByRole("textbox").fill("Still broken");
    await dialog(page).getByRole("button", { name: "Send" }).click();
    await dialog(page).locator('[role="alert"]').waitFor();
    assert.equal(await dialog(page).locator('[role="alert"]').innerText(), "Write a message of at most 4,000 characters.");
    await page.context().close();
    const texts = async (language) => JSON.parse(await readFile(join(kDictionaryDir, language, "desktop.json"), "utf8"));
    const english = await texts("en");
    for (const language of ["ar", "de", "es", "hi", "id", "ja", "pt-BR", "ru", "th", "tr", "zh-Hans", "zh-Hant"]) {
      const own = await texts(language);
      for (const key of ["linux.supportInbox.invalidMessage", "linux.supportInbox.charsLeft"]) {
        assert.ok(own[key]?.includes("{0}") && own[key] !== english[key], `${language} has its own ${key}`);
      }
    }
  });
});

describe("Latin text in an Arabic page", () => {
  it("each bubble's text takes its own direction: an English full stop stays at the end", async () => {
    const latin = { messages: [
      { id: 1, direction: "SUPPORT", kind: "PROBLEM", text: "Welcome to Zorv VPN support.", createdAt: "2030-05-30T09:00:00Z" },
      { id: 2, direction: "USER", kind: "PROBLEM", text: "It does not work.", createdAt: "2030-05-30T09:01:00Z" },
      { id: 3, direction: "USER", kind: "PROBLEM", text: "لا يعمل.", createdAt: "2030-05-30T09:02:00Z" },
    ], loadFailed: false };
    const page = await openHelp({ storage: { "zorv.language": "ar" }, answers: { support_messages: { resolve: latin }, support_mark_read: { resolve: latin } } });
    await page.locator(".help-view .row-button").first().click();
    await page.waitForFunction(() => document.querySelectorAll(".bubble-text").length === 3);
    // Where the full stop is drawn against the first letter: right of it in English, left of it in Arabic.
    const stopSides = await page.locator(".bubble-text").evaluateAll((all) => all.map((p) => {
      const node = p.firstChild.nodeType === Node.TEXT_NODE ? p.firstChild : p.firstChild.firstChild;
      const at = (i) => { const r = document.createRange(); r.setStart(node, i); r.setEnd(node, i + 1); return r.getBoundingClientRect().left; };
      return at(node.length - 1) > at(0) ? "right" : "left";
    }));
    assert.deepEqual(stopSides, ["right", "right", "left"]);
    // So does the text being written (an empty automatic box would read as left to right in WebKit).
    const box = page.locator('[role="dialog"] textarea');
    assert.equal(await box.evaluate((b) => getComputedStyle(b).direction), "rtl");
    await box.fill("It does not work.");
    assert.equal(await box.evaluate((b) => getComputedStyle(b).direction), "ltr");
    await page.context().close();
  });
});

describe("Telegram proxies", () => {
  it("every opening fetches the list; a failed second fetch keeps the first list", async () => {
    const page = await openHelp({ answers: { telegram_proxies: { resolve: kProxies } } });
    const header = page.locator(".proxy-header");
    await header.click();
    await page.locator(".proxy-row").nth(1).waitFor();
    assert.equal(await header.getAttribute("aria-expanded"), "true");
    await header.click();
    assert.equal(await header.getAttribute("aria-expanded"), "false");
    assert.equal(await page.locator(".proxy-row").count(), 0);
    await setAnswer(page, "telegram_proxies", { reject: "API_UNAVAILABLE" });
    await header.click();
    assert.deepEqual(await callsTo(page, "telegram_proxies", 2), [{ force: false }, { force: false }]);
    await page.waitForFunction(() => !document.querySelector(".proxy-header .spinner"));
    assert.deepEqual(await page.locator(".proxy-name").allInnerTexts(), ["Proxy Amsterdam", "Proxy Helsinki"]);
    await page.context().close();
  });

  it("an older fetch's failure neither ends the newer fetch's spinner nor empties its list", async () => {
    const page = await openHelp({ answers: { telegram_proxies: { hold: true } } });
    const header = page.locator(".proxy-header");
    await header.click();
    await header.click();
    await header.click();
    await heldCalls(page, "telegram_proxies", 2);
    await answerHeld(page, "telegram_proxies", { reject: "API_UNAVAILABLE" });
    assert.equal(await page.locator(".proxy-header .spinner").count(), 1, "the newer fetch still loads");
    assert.equal(await page.locator(".proxy-empty").count(), 0);
    await answerHeld(page, "telegram_proxies", { resolve: kProxies });
    assert.deepEqual(await page.locator(".proxy-name").allInnerTexts(), ["Proxy Amsterdam", "Proxy Helsinki"]);
    assert.equal(await page.locator(".proxy-header .spinner").count(), 0);
    await page.context().close();
  });

  it("a first fetch that fails or finds nothing shows the empty note", async () => {
    for (const answer of [{ reject: "API_UNAVAILABLE" }, { resolve: [] }]) {
      const page = await openHelp({ answers: { telegram_proxies: answer } });
      await page.locator(".proxy-header").click();
      await page.locator(".proxy-empty").waitFor();
      assert.equal(await page.locator(".proxy-empty").innerText(), "No proxies available right now");
      await page.context().close();
    }
  });

  it("Open falls back to the web link; Copy copies the web link and marks that proxy for 1600 ms", async () => {
    const page = await openHelp({ answers: { telegram_proxies: { resolve: kProxies } }, clock: true });
    await allowClipboard(page);
    await answerByArgument(page, "open_url", "url", { [kProxies[1].telegramUrl]: { reject: "NO_HANDLER" } });
    await page.locator(".proxy-header").click();
    const second = page.locator(".proxy-row").nth(1);
    await second.getByRole("button", { name: "Open" }).click();
    assert.deepEqual((await callsTo(page, "open_url", 2)).map((a) => a.url), [kProxies[1].telegramUrl, kProxies[1].webUrl]);
    await second.getByRole("button", { name: "Copy" }).click();
    await page.waitForFunction(() => document.querySelectorAll(".proxy-row")[1].querySelector("[data-copied]"));
    assert.equal(await readClipboard(page), kProxies[1].webUrl);
    assert.equal(await page.locator(".proxy-row").first().locator("[data-copied]").count(), 0);
    await page.clock.runFor(1600);
    assert.equal(await page.locator(".proxy-row [data-copied]").count(), 0);
    await page.context().close();
  });

  it("a double click on Open opens the proxy once; the button waits for the desktop's answer", async () => {
    const page = await openHelp({ answers: { telegram_proxies: { resolve: kProxies }, open_url: { hold: true } } });
    await page.locator(".proxy-header").click();
    const open = page.locator(".proxy-row").first().getByRole("button", { name: "Open" });
    await open.dblclick();
    await heldCalls(page, "open_url");
    await pageTasksDone(page);
    assert.equal(await open.isDisabled(), true);
    assert.equal(await page.locator(".proxy-row").nth(1).getByRole("button", { name: "Open" }).isDisabled(), false, "another proxy's Open is its own");
    await answerHeld(page, "open_url", { resolve: null });
    assert.equal(await open.isDisabled(), false);
    assert.deepEqual((await callsTo(page, "open_url")).map((a) => a.url), [kProxies[0].telegramUrl]);
    await page.context().close();
  });
});

it("every control of the screen and its dialog has a name", async () => {
  const page = await openHelp({ answers: { telegram_proxies: { resolve: kProxies } } });
  await page.locator(".proxy-header").click();
  await page.locator(".proxy-row").first().waitFor();
  assert.deepEqual(await unnamedControls(page), []);
  await page.getByRole("button", { name: /^Support requests/ }).click();
  await page.locator(".reply-link").first().waitFor();
  assert.deepEqual(await unnamedControls(page), []);
  await page.context().close();
});
