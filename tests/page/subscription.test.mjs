// The subscription screen in the built page: refresh, renewal, codes, the contact dialog and the invitation.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { answerHeld, busLog, heldCalls, holdAnswers, launchBrowser, openPage, readFixture, servePage } from "./harness.mjs";
import { allowClipboard, answerByArgument, breakClipboard, callsTo, pauseClock, readClipboard, unnamedControls } from "./screenTools.mjs";

let browser;
let server;
let idle;

before(async () => {
  server = await servePage();
  browser = await launchBrowser();
  idle = await readFixture("idle");
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function openSubscription(options = {}) {
  const page = await openPage(browser, server.url, { state: idle, storage: { "zorv.language": "en" }, ...options });
  // An ended subscription brings the shell's warning first.
  const later = page.getByRole("button", { name: "Later", exact: true });
  if (await later.count()) await later.click();
  await page.click('.nav-button[data-view="subscription"]');
  await page.locator(".subscription-view").waitFor();
  if (options.clock) await pauseClock(page);
  return page;
}

const button = (page, name) => page.getByRole("button", { name, exact: true });
const countOf = async (page, name) => (await busLog(page)).filter((c) => c.name === name).length;
const codeField = (page) => page.getByRole("textbox", { name: "Enter code" });

async function leaveAndReturn(page) {
  await page.click('.nav-button[data-view="help"]');
  await page.locator(".help-view").waitFor();
  await page.click('.nav-button[data-view="subscription"]');
  await page.locator(".subscription-view").waitFor();
}

describe("status and refresh", () => {
  it("shows the plan and the end while active; ended and undated subscriptions say so", async () => {
    const page = await openSubscription({ state: { ...idle, subscriptionEndsAt: "2031-05-01T12:00:00Z" } });
    assert.match(await page.locator(".facts").innerText(), /Subscription\s+Zorv Premium\s+Ends\s+May 1, 2031/);
    await page.context().close();

    for (const [overrides, want] of [[{ accessDenied: true }, "Subscription has ended"], [{ subscriptionEndsAt: null, plan: null }, "No active date"]]) {
      const ended = await openSubscription({ state: { ...idle, ...overrides } });
      assert.match(await ended.locator(".facts").innerText(), new RegExp(`Status\\s+${want}`));
      await ended.context().close();
    }
  });

  for (const [answer, want, ok, refreshes] of [
    [{ resolve: "ACTIVE" }, "Subscription refreshed and active. You can connect.", true, true],
    [{ resolve: "EXPIRED" }, "Your subscription is not active on the server yet. If you just paid, check again later.", false, true],
    [{ reject: "API_UNAVAILABLE" }, "Could not check your subscription. Check your internet connection and try again. Saved details have not changed.", false, false],
  ]) {
    it(`refresh answering ${JSON.stringify(answer)}`, async () => {
      // A fake clock holds the polls back, so every get_state here comes from the screen.
      const page = await openSubscription({ answers: { refresh_subscription: answer }, clock: true });
      const before = await countOf(page, "get_state");
      await button(page, "Refresh").click();
      const result = page.locator(".subscription-actions [role=status]");
      await result.waitFor();
      assert.equal(await result.innerText(), want);
      assert.equal(await result.getAttribute("class"), ok ? "ok-text" : "error-text");
      assert.equal((await countOf(page, "get_state")) - before, refreshes ? 1 : 0);
      await page.context().close();
    });
  }
});

describe("a refresh or a redemption outlives the view", () => {
  // Each is pressed more than once before the page can draw again; the user leaves Subscription while it
  // runs and comes back.
  const kRuns = [
    {
      name: "refresh",
      command: "refresh_subscription",
      answer: { resolve: "ACTIVE" },
      control: (page) => button(page, "Refresh"),
      fill: async () => {},
      press: (page) => button(page, "Refresh").evaluate((b) => (b.click(), b.click())),
      result: ".subscription-actions [role=status]",
      want: "Subscription refreshed and active. You can connect.",
    },
    {
      name: "redemption",
      command: "redeem_code",
      answer: { resolve: { addedDays: 30, subscriptionEndsAt: "2031-06-01T12:00:00.000Z" } },
      control: (page) => button(page, "Renew"),
      fill: (page) => codeField(page).fill("CODE1"),
      press: async (page) => {
        await button(page, "Renew").evaluate((b) => (b.click(), b.click()));
        await codeField(page).press("Enter");
      },
      result: ".redeem [role=status]",
      want: "Code applied. Subscription is valid until Jun 1, 2031",
    },
  ];
  for (const run of kRuns) {
    for (const answered of ["while away", "after coming back"]) {
      it(`a ${run.name} answered ${answered}: no second command, and its result shows`, async () => {
        const page = await openSubscription({ answers: { [run.command]: { hold: true } } });
        await run.fill(page);
        await run.press(page);
        await heldCalls(page, run.command);
        if (answered === "while away") {
          await page.click('.nav-button[data-view="help"]');
          await page.locator(".help-view").waitFor();
          await answerHeld(page, run.command, run.answer);
          await page.click('.nav-button[data-view="subscription"]');
          await page.locator(".subscription-view").waitFor();
        } else {
          await leaveAndReturn(page);
          // The same presses again, as a user who found the screen as new would make them.
          await run.fill(page);
          assert.equal(await run.control(page).isDisabled(), true, "off while the first runs");
          await run.press(page);
          await answerHeld(page, run.command, run.answer);
        }
        await page.locator(run.result).waitFor();
        assert.equal(await page.locator(run.result).innerText(), run.want);
        assert.equal(await countOf(page, run.command), 1);
        await page.context().close();
      });
    }
  }
});

describe("renewal", () => {
  it("the inline chooser tries every link in turn; Telegram finishes where both mirrors failed", async () => {
    const page = await openSubscription({ storage: { "zorv.language": "zh-Hant" } });
    await answerByArgument(page, "renewal_urls", "channel", {
      mirror1: { resolve: ["https://m1.example/a", "https://m1.example/b"] },
      mirror2: { reject: "CHECKOUT_TICKET_UNAVAILABLE" },
      telegram: { resolve: ["tg://resolve?domain=zorv_bot", "https://t.me/zorv_bot"] },
    });
    await answerByArgument(page, "open_url", "url", { "https://t.me/zorv_bot": { resolve: null } }, { reject: "NO_HANDLER" });
    await page.locator(".subscription-actions .button.primary").click();
    const card = page.locator(".renewal-card");
    const channels = card.locator(".renewal-chooser button");
    await channels.nth(0).click();
    await card.locator(".error-text").waitFor();
    await channels.nth(1).click();
    await page.waitForFunction(() => window.__bus.log.filter((c) => c.name === "renewal_urls").length === 2);
    await channels.nth(2).click();
    await card.waitFor({ state: "detached" });
    const log = await busLog(page);
    assert.deepEqual(log.filter((c) => c.name === "renewal_urls").map((c) => c.args), [
      { channel: "mirror1", language: "zh" }, { channel: "mirror2", language: "zh" }, { channel: "telegram", language: "zh" },
    ]);
    assert.deepEqual(log.filter((c) => c.name === "open_url").map((c) => c.args.url), [
      "https://m1.example/a", "https://m1.example/b", "tg://resolve?domain=zorv_bot", "https://t.me/zorv_bot",
    ]);
    await page.context().close();
  });

  it("the contact dialog sends the texts and device request, and notes the opened contact until it opens again", async () => {
    const page = await openSubscription({ answers: { renewal_support_urls: { resolve: ["tg://resolve?domain=zorv_help", "https://t.me/zorv_help"] } } });
    await answerByArgument(page, "open_url", "url", { "https://t.me/zorv_help": { resolve: null } }, { reject: "NO_HANDLER" });
    await button(page, "Problems with renewal?").click();
    const dialog = page.locator('[role="dialog"][aria-label="Subscription problems"]');
    await dialog.getByRole("textbox", { name: "Describe the issue" }).fill("  Paid twice\n");
    await dialog.getByRole("button", { name: "Open Telegram", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    assert.deepEqual((await callsTo(page, "renewal_support_urls"))[0], {
      channel: "telegram", text: "  Paid twice\n", prefix: "Zorv VPN subscription renewal issue", subject: "Zorv VPN renewal issue",
    });
    assert.deepEqual((await callsTo(page, "open_url", 2)).map((a) => a.url), ["tg://resolve?domain=zorv_help", "https://t.me/zorv_help"]);
    assert.equal(await page.locator(".subscription-actions .sent-note").innerText(), "Message sent");
    await button(page, "Problems with renewal?").click();
    assert.equal(await page.locator(".sent-note").count(), 0);
    await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
    assert.equal(await page.locator(".sent-note").count(), 0);
    await page.context().close();
  });

  for (const [answers, want] of [
    [{ renewal_support_urls: { resolve: ["mailto:help@zorv.example?subject=S"] }, open_url: { reject: "NO_HANDLER" } }, "Could not open the selected contact option."],
    [{ renewal_support_urls: { reject: "DEVICE_ID" } }, "Could not get the Device ID. Restart the app and try again."],
    [{ renewal_support_urls: { reject: "UNKNOWN_CHANNEL" } }, "Something went wrong: UNKNOWN_CHANNEL"],
  ]) {
    it(`the contact dialog stays open with "${want}"`, async () => {
      const page = await openSubscription({ answers });
      await button(page, "Problems with renewal?").click();
      const dialog = page.locator('[role="dialog"]');
      await dialog.getByRole("button", { name: "Email support", exact: true }).click();
      assert.equal(await dialog.locator(".error-text").innerText(), want);
      assert.equal(await page.locator(".sent-note").count(), 0);
      await page.context().close();
    });
  }
});

describe("a renewal link in flight", () => {
  const kCheckout = "https://pay.zorv.example/checkout";
  const openedUrls = async (page) => (await busLog(page)).filter((c) => c.name === "open_url").map((c) => c.args.url);
  const dialog = (label) => (page) => page.locator(`[role="dialog"][aria-label="${label}"]`);
  const card = (page) => page.locator(".renewal-card");
  const renewButton = (page) => page.locator(".subscription-actions .button.primary");
  const pill = (page) => page.locator(".pill-button");
  // An ended subscription without an end date: no expiry warning, and the pill opens the chooser.
  const endedUndated = () => ({ ...idle, accessDenied: true, subscriptionEndsAt: null, imported: [] });

  // Each place shows the chooser, is left by its own cancel label, and can show a chooser again.
  const places = [
    {
      name: "Cancel in the subscription view",
      open: (options) => openSubscription(options),
      show: (page) => renewButton(page).click(),
      chooser: card,
      cancel: "Cancel",
      again: (page) => renewButton(page).click(),
      chooserAgain: card,
    },
    {
      name: "Cancel in the renewal dialog",
      open: (options) => openPage(browser, server.url, { ...options, state: endedUndated() }),
      show: (page) => pill(page).click(),
      chooser: dialog("Renew subscription"),
      cancel: "Cancel",
      again: (page) => pill(page).click(),
      chooserAgain: dialog("Renew subscription"),
    },
    {
      name: "Later on the expiry warning",
      open: (options) => openPage(browser, server.url, { ...options, state: { ...idle, accessDenied: true, imported: [] } }),
      show: async () => {},
      chooser: dialog("Subscription has ended"),
      cancel: "Later",
      again: (page) => pill(page).click(),
      chooserAgain: dialog("Renew subscription"),
    },
  ];

  for (const place of places) {
    it(`${place.name}: the late links open nothing and leave the chooser opened again alone`, async () => {
      const page = await place.open({ storage: { "zorv.language": "en" }, answers: { renewal_urls: { hold: true } } });
      await place.show(page);
      await place.chooser(page).getByRole("button", { name: "Mirror 1", exact: true }).click();
      await heldCalls(page, "renewal_urls");
      await place.chooser(page).getByRole("button", { name: place.cancel, exact: true }).click();
      await place.chooser(page).waitFor({ state: "detached" });
      await place.again(page);
      const again = place.chooserAgain(page);
      await again.waitFor();
      assert.equal(await again.getByRole("button", { name: "Mirror 2", exact: true }).isEnabled(), true);
      await answerHeld(page, "renewal_urls", { resolve: [kCheckout] });
      assert.deepEqual(await openedUrls(page), []);
      assert.equal(await again.count(), 1);
      assert.equal(await again.getByRole("button", { name: "Mirror 2", exact: true }).isEnabled(), true);
      await page.context().close();
    });
  }

  // The contact dialog's links are its own: Cancel stops them, and a dialog opened again starts afresh.
  for (const [name, reopen] of [
    ["closed", false],
    ["opened again", true],
  ]) {
    it(`Cancel in the contact dialog while its links are fetched, the dialog then ${name}: the late links open nothing`, async () => {
      const page = await openSubscription({ answers: { renewal_support_urls: { hold: true }, open_url: { resolve: null } } });
      const contact = dialog("Subscription problems");
      await button(page, "Problems with renewal?").click();
      await contact(page).getByRole("button", { name: "Email support", exact: true }).dblclick();
      await heldCalls(page, "renewal_support_urls");
      await contact(page).getByRole("button", { name: "Cancel", exact: true }).click();
      await contact(page).waitFor({ state: "detached" });
      if (reopen) await button(page, "Problems with renewal?").click();
      await answerHeld(page, "renewal_support_urls", { resolve: ["mailto:help@zorv.example?subject=S"] });
      assert.deepEqual(await openedUrls(page), []);
      assert.equal(await page.locator(".sent-note").count(), 0);
      assert.equal(await contact(page).count(), reopen ? 1 : 0);
      if (reopen) assert.equal(await contact(page).getByRole("button", { name: "Email support", exact: true }).isEnabled(), true);
      assert.equal(await countOf(page, "renewal_support_urls"), 1);
      await page.context().close();
    });
  }

  // Leaving the view is not a cancel: the links still open, and the view shows the run when back.
  for (const [name, answer, answeredAway, opened, failure] of [
    ["answered after coming back", { resolve: [kCheckout] }, false, [kCheckout], null],
    ["answered while away", { resolve: [kCheckout] }, true, [kCheckout], null],
    ["failing while away", { reject: "CHECKOUT_TICKET_UNAVAILABLE" }, true, [], "Could not open the payment page. Try the other mirror or Telegram."],
  ]) {
    it(`leaving the view with a renewal link ${name}`, async () => {
      const page = await openSubscription({ answers: { renewal_urls: { hold: true } } });
      await renewButton(page).click();
      await card(page).getByRole("button", { name: "Mirror 1", exact: true }).click();
      await heldCalls(page, "renewal_urls");
      await page.click('.nav-button[data-view="settings"]');
      await page.locator('.page-card[data-view="settings"]').waitFor();
      if (answeredAway) await answerHeld(page, "renewal_urls", answer);
      await page.click('.nav-button[data-view="subscription"]');
      await page.locator(".subscription-view").waitFor();
      if (!answeredAway) {
        const channels = card(page).locator(".renewal-chooser button.primary");
        assert.deepEqual(await channels.evaluateAll((buttons) => buttons.map((b) => b.disabled)), [true, true, true]);
        assert.equal(await card(page).getByRole("button", { name: "Mirror 1", exact: true }).locator(".spinner").count(), 1);
        await card(page).getByRole("button", { name: "Mirror 2", exact: true }).click({ force: true });
        assert.equal(await countOf(page, "renewal_urls"), 1);
        await answerHeld(page, "renewal_urls", answer);
      }
      assert.deepEqual(await openedUrls(page), opened);
      if (failure) {
        assert.equal(await card(page).locator(".error-text").innerText(), failure);
        assert.equal(await card(page).getByRole("button", { name: "Mirror 2", exact: true }).isEnabled(), true);
      } else {
        await card(page).waitFor({ state: "detached" });
      }
      await page.context().close();
    });
  }
});

describe("renewal codes", () => {
  it("sends the code as typed; spaces alone keep the button off and Enter does nothing", async () => {
    const page = await openSubscription({ answers: { redeem_code: { reject: "Already_Claimed" } } });
    const field = page.getByRole("textbox", { name: "Enter code" });
    const renew = button(page, "Renew");
    await field.fill("   ");
    assert.equal(await renew.isDisabled(), true);
    await field.press("Enter");
    assert.equal(await countOf(page, "redeem_code"), 0);
    await field.fill(" ab12 ");
    await field.press("Enter");
    assert.deepEqual(await callsTo(page, "redeem_code"), [{ code: " ab12 " }]);
    await page.locator(".redeem .error-text").waitFor();
    assert.equal(await page.locator(".redeem .error-text").innerText(), "This code has already been used.");
    assert.equal(await field.inputValue(), " ab12 ");
    await page.context().close();
  });

  for (const [answer, want] of [
    [{ reject: "INVALID_CODE" }, "The code is invalid."],
    [{ reject: "API_UNAVAILABLE" }, "Couldn't apply the code. Try again."],
    [{ resolve: { addedDays: 30, subscriptionEndsAt: "2031-06-01T12:00:00.000Z" } }, "Code applied. Subscription is valid until Jun 1, 2031"],
    [{ resolve: { addedDays: null, subscriptionEndsAt: null } }, "Code applied. Your subscription has been extended."],
  ]) {
    it(`redemption answering ${JSON.stringify(answer)}`, async () => {
      const page = await openSubscription({ answers: { redeem_code: answer }, clock: true });
      const before = await countOf(page, "get_state");
      await page.getByRole("textbox", { name: "Enter code" }).fill("CODE1");
      await button(page, "Renew").click();
      const result = page.locator(".redeem [role=status]");
      await result.waitFor();
      assert.equal(await result.innerText(), want);
      const ok = "resolve" in answer;
      assert.equal(await page.getByRole("textbox", { name: "Enter code" }).inputValue(), ok ? "" : "CODE1");
      assert.equal((await countOf(page, "get_state")) - before, ok ? 1 : 0);
      await page.context().close();
    });
  }

  it("a code corrected while the first is redeemed stays when the first succeeds", async () => {
    const page = await openSubscription({ answers: { redeem_code: { hold: true } } });
    await codeField(page).fill("CODE1");
    await button(page, "Renew").click();
    await heldCalls(page, "redeem_code");
    await codeField(page).fill("CODE2");
    await answerHeld(page, "redeem_code", { resolve: { addedDays: null, subscriptionEndsAt: null } });
    await page.locator(".redeem [role=status]").waitFor();
    assert.equal(await page.locator(".redeem [role=status]").innerText(), "Code applied. Your subscription has been extended.");
    assert.equal(await codeField(page).inputValue(), "CODE2");
    assert.equal(await button(page, "Renew").isDisabled(), false);
    await page.context().close();
  });
});

describe("referrals and the invitation", () => {
  for (const [answer, want] of [
    [{ resolve: { successfulReferrals: 3, bonusDaysEarned: 21 } }, "Friends: 3 Bonus days: 21"],
    [{ resolve: null }, "Friends: 0 Bonus days: 0"],
    [{ reject: "API_UNAVAILABLE" }, "Friends: 0 Bonus days: 0"],
  ]) {
    it(`referral figures for ${JSON.stringify(answer)}`, async () => {
      const page = await openSubscription({ answers: { referral_summary: answer } });
      await callsTo(page, "referral_summary");
      await page.waitForFunction((text) => document.querySelector(".invite-figures").innerText.replace(/\s+/g, " ") === text, want);
      assert.equal(await countOf(page, "referral_summary"), 1);
      await page.context().close();
    });
  }

  it("copies the invitation; the copied mark lasts 1600 ms; a failed copy marks nothing", async () => {
    const page = await openSubscription({ clock: true });
    await allowClipboard(page);
    const copy = page.locator(".invite-copy");
    await copy.click();
    await page.waitForFunction(() => document.querySelector(".invite-copy").innerText === "Invitation copied");
    assert.equal(await readClipboard(page), "Try Zorv VPN for iPhone, iPad and Mac: https://zorv-vpn.example/app");
    await page.clock.runFor(1599);
    assert.equal(await copy.innerText(), "Invitation copied");
    await page.clock.runFor(1);
    assert.equal(await copy.innerText(), "Invite a friend");
    await breakClipboard(page);
    await copy.click();
    await page.clock.runFor(10);
    assert.equal(await copy.innerText(), "Invite a friend");
    await page.context().close();
  });
});

it("every control of the screen and its dialog has a name", async () => {
  const page = await openSubscription();
  await page.locator(".subscription-actions .button.primary").click();
  assert.deepEqual(await unnamedControls(page), []);
  await button(page, "Problems with renewal?").click();
  assert.deepEqual(await unnamedControls(page), []);
  await page.context().close();
});
