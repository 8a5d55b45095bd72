// The built page in headless Chromium against a scripted bridge.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { answerHeld, busLog, heldCalls, holdAnswers, launchBrowser, openPage, readFixture, servePage, setAnswer, setState } from "./harness.mjs";
import { pauseClock } from "./screenTools.mjs";

let browser;
let server;
let fixtures;

before(async () => {
  server = await servePage();
  browser = await launchBrowser();
  fixtures = {
    idle: await readFixture("idle"),
    connected: await readFixture("connected"),
    failed: await readFixture("failed_no_traffic"),
  };
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const open = (options) => openPage(browser, server.url, { storage: { "zorv.language": "en" }, ...options });
const failedWith = (code, error = "x") => ({ ...fixtures.idle, connection: { ...fixtures.failed.connection, errorCode: code, error } });
const callNames = async (page) => (await busLog(page)).map((c) => c.name);

describe("polling and focus", () => {
  it("asks for the launch argument, then polls every 2 s; focus adds refresh_if_stale", async () => {
    const page = await open({ state: fixtures.idle, clock: true });
    await pauseClock(page);
    const stoppedAt = await page.evaluate(() => Date.now());
    await page.clock.runFor(6000);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.clock.runFor(10);
    const log = await busLog(page);
    assert.equal(log[0].name, "launch_argument");
    // The installed clock flows with real time until it stops: the poll due on the way ran once, at
    // the stop; from there only runFor moved the clock.
    const polls = log.filter((c) => c.name === "get_state" && c.at >= stoppedAt).map((c) => c.at - stoppedAt);
    assert.deepEqual(polls, [0, 2000, 4000, 6000]);
    assert.equal(log.at(-1).name, "refresh_if_stale");
    assert.ok(log.every((c) => c.name !== "sync_catalog"));
    await page.context().close();
  });

  it("an unchanged poll changes nothing in the document", async () => {
    const page = await open({ state: fixtures.connected, clock: true });
    await page.evaluate(() => {
      window.__mutations = 0;
      new MutationObserver((records) => (window.__mutations += records.length)).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    await page.clock.runFor(4000);
    assert.equal(await page.evaluate(() => window.__mutations), 0);
    await setState(page, { ...fixtures.connected, connection: { ...fixtures.connected.connection, rxBytes: 2048 } });
    await page.clock.runFor(2000);
    assert.ok((await page.evaluate(() => window.__mutations)) > 0);
    await page.context().close();
  });
});

describe("handed-over links", () => {
  // A failed check leaves a handed-over link in the box for editing.
  const failedCheck = { parse_import: { reject: { error: "MALFORMED", detail: null } } };
  it("a link from the launch argument or from open-link switches to the import view from any view", async () => {
    const launched = await open({ state: fixtures.idle, answers: { ...failedCheck, launch_argument: { resolve: { text: "vless://first", fileName: null } } } });
    await launched.locator('.page-card[data-view="import"] textarea').waitFor();
    await launched.waitForFunction(() => document.querySelector("textarea")?.value === "vless://first");
    await launched.context().close();

    const page = await open({ state: fixtures.idle, answers: failedCheck });
    for (const view of ["settings", "help", "connection"]) {
      await page.click(`.nav-button[data-view="${view}"]`);
      await page.evaluate(() => window.__bus.fire("open-link", { text: "trojan://second", fileName: null }));
      await page.locator('.page-card[data-view="import"]').waitFor();
      await page.waitForFunction(() => document.querySelector("textarea")?.value === "trojan://second");
    }
    // Left through the sidebar, the request stays pending and is checked again on return.
    await page.click('.nav-button[data-view="locations"]');
    await page.click('.nav-button[data-view="import"]');
    await page.waitForFunction(() => window.__bus.log.filter((c) => c.name === "parse_import").length === 4);
    await page.context().close();
  });
});

describe("language and direction", () => {
  const htmlAttributes = (page) => page.evaluate(() => [document.documentElement.lang, document.documentElement.dir, document.documentElement.dataset.theme]);

  it("ar gives rtl; choosing de turns the page ltr at once and stores the choice", async () => {
    const page = await open({ state: fixtures.idle, storage: { "zorv.language": "ar" } });
    assert.deepEqual(await htmlAttributes(page), ["ar", "rtl", "dark"]);
    await page.click('.nav-button[data-view="settings"]');
    await page.selectOption(".page-card select", "de");
    await page.waitForFunction(() => document.documentElement.lang === "de");
    assert.deepEqual(await htmlAttributes(page), ["de", "ltr", "dark"]);
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv.language")), "de");
    await page.selectOption(".page-card select", "system");
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv.language")), null);
    await page.context().close();
  });

  for (const [languages, want] of [[["pt-PT"], "en"], [["zh_TW"], "zh-Hant"], [["es-419"], "es"]]) {
    it(`${JSON.stringify(languages)} gives ${want}`, async () => {
      const page = await open({ state: fixtures.idle, storage: {}, languages });
      await page.waitForFunction((lang) => document.documentElement.lang === lang, want);
      await page.context().close();
    });
  }

  it("follows the stored light theme", async () => {
    const page = await open({ state: fixtures.idle, storage: { "zorv.appearance": '{"theme":"light"}' } });
    assert.equal((await htmlAttributes(page))[2], "light");
    await page.context().close();
  });
});

describe("connection screen", () => {
  it("shows texts and byte counts: an unknown error code and 1536 bytes", async () => {
    const page = await open({ state: fixtures.connected, answers: { disconnect: { reject: "ACTIVE" } } });
    assert.match(await page.locator(".selector-traffic").innerText(), /1\.5 KB/);
    assert.equal(await page.locator(".pill").innerText(), "Connected");
    assert.equal(await page.locator(".selector-address").innerText(), "198.51.100.23");
    await page.click("button.power");
    assert.equal(await page.locator('[role="alert"] .banner-text').innerText(), "Something went wrong: ACTIVE");
    await page.click('[role="alert"] button');
    assert.equal(await page.locator('[role="alert"]').count(), 0);
    await page.context().close();
  });

  it("sends connect with the retry flag of a chosen location", async () => {
    const page = await open({ state: fixtures.idle });
    await page.click("button.power");
    const connect = (await busLog(page)).find((c) => c.name === "connect");
    assert.deepEqual(connect.args, { retrySelectedLocation: true });
    await page.context().close();
  });

  it("without the helper: power disabled and the helper card", async () => {
    const page = await open({ state: { ...fixtures.idle, helperAvailable: false } });
    assert.equal(await page.locator("button.power").isDisabled(), true);
    assert.match(await page.locator(".helper-card").innerText(), /The Zorv system component is not running\./);
    await page.click(".helper-card button");
    await page.locator('.page-card[data-view="settings"]').waitFor();
    await page.context().close();
  });

  it("a runner snapshot with NO_ACTIVE_SUBSCRIPTION opens the renewal chooser; a rejection shows the banner", async () => {
    const page = await open({ state: fixtures.idle, answers: { connect: { state: failedWith("NO_ACTIVE_SUBSCRIPTION", "ended") } } });
    await page.click("button.power");
    await page.locator('[role="dialog"][aria-label="Renew subscription"]').waitFor();
    await page.getByRole("button", { name: "Cancel", exact: true }).click();
    assert.equal(await page.locator('[role="dialog"]').count(), 0);
    await page.context().close();

    const rejected = await open({ state: fixtures.idle, answers: { connect: { reject: "NO_ACTIVE_SUBSCRIPTION" } } });
    await rejected.click("button.power");
    await rejected.locator('[role="alert"]').waitFor();
    assert.equal(await rejected.locator('[role="alert"] .banner-text').innerText(), "Renew your subscription or apply a renewal code to continue using VPN.");
    assert.equal(await rejected.locator('[role="dialog"]').count(), 0);
    await rejected.context().close();
  });

  it("the renewal chooser opens the first link that works", async () => {
    const page = await open({
      state: { ...fixtures.idle, accessDenied: true, imported: [] },
      answers: { renewal_urls: { resolve: ["https://a.example/pay", "https://b.example/pay"] }, open_url: { reject: "NO_HANDLER" } },
    });
    await page.getByRole("button", { name: "Mirror 2", exact: true }).click();
    await page.locator('[role="dialog"] .error-text').waitFor();
    assert.equal(await page.locator('[role="dialog"] .error-text').innerText(), "Could not open the payment page. Try the other mirror or Telegram.");
    const log = await busLog(page);
    assert.deepEqual(log.find((c) => c.name === "renewal_urls").args, { channel: "mirror2", language: "en" });
    assert.deepEqual(log.filter((c) => c.name === "open_url").map((c) => c.args.url), ["https://a.example/pay", "https://b.example/pay"]);
    await page.context().close();
  });

  it("three NO_TRAFFIC failures within 10 minutes offer Send report, which opens help on Problem", async () => {
    const page = await open({ state: fixtures.idle, clock: true });
    const connecting = { ...fixtures.idle, connection: { ...fixtures.idle.connection, status: "connecting" } };
    for (let i = 0; i < 3; i++) {
      await setState(page, fixtures.failed);
      await page.clock.runFor(2000);
      if (i < 2) {
        assert.equal(await page.getByRole("button", { name: "Send report" }).count(), 0);
        await setState(page, connecting);
        await page.clock.runFor(6000);
      }
    }
    await page.locator(".advice >> text=The server is not passing traffic").waitFor();
    await page.getByRole("button", { name: "Send report", exact: true }).click();
    await page.locator('.page-card[data-view="help"]').waitFor();
    await page.locator('[role="dialog"] [data-kind="PROBLEM"]').waitFor();
    assert.equal(await page.locator(".nav-button.active").getAttribute("data-view"), "help");
    await page.context().close();
  });

  it("three connects answered failed with the same code offer Send report, though no poll saw the status change", async () => {
    // Each connect fails before a poll could show "connecting": the snapshot goes from failed to failed.
    const tunnelFailed = failedWith("TUNNEL_FAILED", "sing-box exited");
    const page = await open({ state: fixtures.idle, clock: true, answers: { connect: { state: tunnelFailed } } });
    const report = page.getByRole("button", { name: "Send report", exact: true });
    for (let press = 1; press <= 3; press++) {
      await page.click("button.power");
      await page.waitForFunction((n) => window.__bus.log.filter((c) => c.name === "connect").length === n, press);
      await page.locator(".advice").waitFor();
      if (press === 3) break;
      assert.equal(await report.count(), 0, `no report after ${press} failures`);
      // Past the 4096-ms unit within which one code counts once.
      await page.clock.runFor(5000);
    }
    await report.waitFor();
    await page.context().close();
  });

  it("advice actions: Choose Auto selects auto then connects; a dismissed card stays hidden for the same failure", async () => {
    const page = await open({ state: fixtures.failed });
    await page.getByRole("button", { name: "Choose Auto", exact: true }).click();
    await page.waitForFunction(() => window.__bus.log.some((c) => c.name === "connect"));
    const log = await busLog(page);
    const tail = log.filter((c) => c.name === "select" || c.name === "connect").map((c) => [c.name, c.args]);
    assert.deepEqual(tail, [["select", { selection: { mode: "auto" } }], ["connect", { retrySelectedLocation: false }]]);
    await setState(page, fixtures.failed);
    await page.waitForTimeout(2500);
    assert.equal(await page.locator(".advice").count(), 0);
    await setState(page, failedWith("TUNNEL_DIED", "gone"));
    await page.locator(".advice >> text=Could not connect").waitFor();
    await page.context().close();
  });
});

describe("one press, one command", () => {
  const prompt = { kind: "REPEATED_FAILURES", locationId: "location-v1:country:de", locationName: "Germany" };
  const kConnectionCommands = new Set(["connect", "disconnect", "select", "dismiss_prompt"]);
  const power = (page) => page.locator("button.power");
  const named = (name) => (page) => page.getByRole("button", { name, exact: true });
  // The second press is forced: a disabled control must swallow it, not make the test wait for it.
  const thenPower = (name) => async (page) => {
    await named(name)(page).click();
    await power(page).click({ force: true });
  };
  const doubleClick = (control) => (page) => control(page).dblclick();
  // States are read when a row runs: the fixtures load in the file's before().
  const rows = [
    { name: "the power button connects once", state: () => fixtures.idle, held: "connect", press: doubleClick(power), control: power, sent: ["connect"] },
    { name: "the power button disconnects once", state: () => fixtures.connected, held: "disconnect", press: doubleClick(power), control: power, sent: ["disconnect"] },
    { name: "Try again, then the power button", state: () => failedWith("NO_INTERNET"), held: "connect", press: thenPower("Try again"), control: power, sent: ["connect"] },
    { name: "Choose Auto, then the power button", state: () => fixtures.failed, held: "select", press: thenPower("Choose Auto"), control: power, sent: ["select", "connect"] },
    ...["Switch to Auto", "Choose location", "Cancel"].map((label) => ({
      name: `the prompt's ${label}`,
      state: () => ({ ...fixtures.idle, prompt }),
      held: label === "Switch to Auto" ? "select" : "dismiss_prompt",
      press: doubleClick(named(label)),
      control: named(label),
      sent: label === "Switch to Auto" ? ["select", "connect"] : ["dismiss_prompt"],
    })),
  ];
  const connectionCalls = async (page) => (await busLog(page)).filter((c) => kConnectionCommands.has(c.name)).map((c) => c.name);

  for (const row of rows) {
    it(`${row.name}: held until its answer, the control stays off and a second press sends nothing`, async () => {
      const page = await open({ state: row.state() });
      await holdAnswers(page, row.held);
      await row.press(page);
      await heldCalls(page, row.held);
      assert.deepEqual(await connectionCalls(page), [row.held]);
      assert.equal(await row.control(page).isDisabled(), true);
      if (row.control === power) assert.equal(await page.locator(".power-ring.spinning").count(), 1);
      await answerHeld(page, row.held);
      await page.waitForFunction(([names, n]) => window.__bus.log.filter((c) => names.includes(c.name)).length === n, [[...kConnectionCommands], row.sent.length]);
      assert.deepEqual(await connectionCalls(page), row.sent);
      await row.control(page).and(page.locator(":enabled")).waitFor();
      await page.context().close();
    });
  }
});

describe("the command runner's banner", () => {
  // An imported key that is gone: its advice selects a Zorv location, a run that does not connect.
  const missing = () => ({ ...failedWith("IMPORTED_CONFIG_MISSING", "gone"), selection: { mode: "imported", id: "imported:gone" } });
  const banner = (page) => page.locator('[role="alert"] .banner-text');

  /** A page with an older run (the power button's connect) and a newer one (the advice's select), both held. */
  async function olderConnectNewerSelect() {
    const page = await open({ state: missing(), clock: true });
    await pauseClock(page);
    await holdAnswers(page, "connect");
    await holdAnswers(page, "select");
    await page.click("button.power");
    await heldCalls(page, "connect");
    await page.getByRole("button", { name: "Choose a Zorv location", exact: true }).click();
    await heldCalls(page, "select");
    return page;
  }

  it("an older run's failure stays out of the banner once a newer run started; the newer one's shows", async () => {
    const page = await olderConnectNewerSelect();
    await answerHeld(page, "connect", { reject: "TUNNEL_BUSY" });
    assert.equal(await banner(page).count(), 0);
    await answerHeld(page, "select", { reject: "STORE_FAILED" });
    assert.equal(await banner(page).innerText(), "The configuration could not be saved.");
    await page.context().close();
  });

  it("an older run's snapshot is still applied after a newer run answered", async () => {
    const page = await olderConnectNewerSelect();
    await answerHeld(page, "select", { state: { ...fixtures.idle, selection: { mode: "auto", id: null } } });
    await answerHeld(page, "connect", { state: fixtures.connected });
    assert.equal(await page.locator(".shell.connected").count(), 1);
    await page.context().close();
  });
});

describe("views loaded on demand", () => {
  const kSubscriptionChunk = /\/assets\/SubscriptionView-[\w-]+\.js$/;
  const viewCard = (page, view) => page.locator(`.page-card[data-view="${view}"]`);

  it("a view whose script fails to load says so; Try again loads it", async () => {
    const page = await open({ state: fixtures.idle });
    await page.route(kSubscriptionChunk, (route) => route.abort());
    await page.click('.nav-button[data-view="subscription"]');
    const failed = viewCard(page, "subscription").locator('[role="alert"]');
    await failed.waitFor();
    assert.match(await failed.innerText(), /^Something went wrong: /);
    await page.unroute(kSubscriptionChunk);
    await failed.getByRole("button", { name: "Try again", exact: true }).click();
    await page.locator(".subscription-view").waitFor();
    assert.equal(await failed.count(), 0);
    await page.context().close();
  });

  it("a load that fails after the view was left is tried again on the next open", async () => {
    const page = await open({ state: fixtures.idle });
    let release;
    const held = new Promise((resolve) => (release = resolve));
    let requested;
    const asked = new Promise((resolve) => (requested = resolve));
    await page.route(kSubscriptionChunk, async (route) => {
      requested();
      await held;
      await route.abort();
    });
    await page.click('.nav-button[data-view="subscription"]');
    await asked;
    await page.click('.nav-button[data-view="settings"]');
    await viewCard(page, "settings").locator("select").waitFor();
    // Vite's loader announces a failed chunk before the failure reaches the view.
    await page.evaluate(() => void (window.__chunkFailed = new Promise((resolve) => addEventListener("vite:preloadError", () => resolve(), { once: true }))));
    release();
    await page.evaluate(() => window.__chunkFailed);
    await page.unroute(kSubscriptionChunk);
    await page.click('.nav-button[data-view="subscription"]');
    await page.locator(".subscription-view").waitFor();
    await page.context().close();
  });
});

describe("dialogs", () => {
  it("an end date 23 h away warns once; after Later it stays away for that date", async () => {
    const ends = new Date(Date.parse("2030-06-01T12:00:00Z") + 23 * 3_600_000).toISOString();
    const page = await open({ state: { ...fixtures.idle, subscriptionEndsAt: ends }, clock: true });
    await page.locator('[role="dialog"][aria-label="Subscription ends soon"]').waitFor();
    await page.getByRole("button", { name: "Later", exact: true }).click();
    await page.clock.runFor(4000);
    assert.equal(await page.locator('[role="dialog"]').count(), 0);
    // Jump without running every poll of the day in between.
    await page.clock.fastForward(23 * 3_600_000);
    await page.clock.runFor(2000);
    await page.locator('[role="dialog"][aria-label="Subscription has ended"]').waitFor();
    await page.context().close();
  });

  it("the connection prompt switches to Auto and connects, or leads to the locations", async () => {
    const prompt = { kind: "REPEATED_FAILURES", locationId: "location-v1:country:de", locationName: "Germany" };
    const page = await open({ state: { ...fixtures.idle, prompt }, answers: { select: { state: fixtures.idle } } });
    const dialog = page.locator('[role="dialog"][aria-label="Can’t connect"]');
    assert.match(await dialog.innerText(), /Couldn’t connect to “Germany” 3 times in a row/);
    await page.getByRole("button", { name: "Switch to Auto", exact: true }).click();
    await page.locator('[role="dialog"]').waitFor({ state: "detached" });
    const names = (await callNames(page)).filter((n) => n === "select" || n === "connect");
    assert.deepEqual(names, ["select", "connect"]);
    await page.context().close();

    const choosing = await open({ state: { ...fixtures.idle, prompt: { ...prompt, kind: "SERVER_DISABLED" } }, answers: { dismiss_prompt: { state: fixtures.idle } } });
    await choosing.locator('[role="dialog"][aria-label="Location unavailable"]').getByRole("button", { name: "Choose location", exact: true }).click();
    await choosing.locator('.page-card[data-view="locations"]').waitFor();
    assert.ok((await callNames(choosing)).includes("dismiss_prompt"));
    await choosing.context().close();
  });
});

describe("backdrop", () => {
  const photo = (page) => page.locator(".backdrop-photo").getAttribute("data-photo");

  it("idle shows home; connected shows the country's place, night in the dark theme; hidePhoto shows none", async () => {
    const page = await open({ state: fixtures.idle });
    assert.match(await photo(page), /\/assets\/home_night-[\w-]{8}\.webp$/);
    await setState(page, fixtures.connected);
    await page.waitForFunction(() => /germany_night/.test(document.querySelector(".backdrop-photo")?.dataset.photo ?? ""));
    await page.context().close();

    const light = await open({ state: fixtures.connected, colorScheme: "light", storage: { "zorv.language": "en" } });
    assert.match(await photo(light), /germany_day-/);
    await light.context().close();

    const remote = { ...fixtures.connected, locations: fixtures.connected.locations.map((l) => ({ ...l, backgroundNight: "/home/u/.cache/zorv-vpn/backgrounds/de_night.webp" })) };
    const downloaded = await open({ state: remote });
    assert.equal(await photo(downloaded), "asset://localhost/%2Fhome%2Fu%2F.cache%2Fzorv-vpn%2Fbackgrounds%2Fde_night.webp");
    await downloaded.context().close();

    const hidden = await open({ state: fixtures.connected, storage: { "zorv.language": "en", "zorv.appearance": '{"hidePhoto":true}' } });
    assert.equal(await hidden.locator(".backdrop-photo").count(), 0);
    await hidden.context().close();
  });

  it("every embedded photo loads", async () => {
    const page = await open({ state: fixtures.idle });
    const failures = await page.evaluate(async () => {
      const script = [...document.scripts].find((s) => s.type === "module").src;
      const text = await (await fetch(script)).text();
      const urls = [...new Set(text.match(/\/assets\/[a-z_]+_(?:day|night)-[\w-]{8}\.webp/g))];
      const bad = [];
      for (const url of urls) {
        const image = new Image();
        image.src = url;
        await image.decode().catch(() => bad.push(url));
      }
      return { count: urls.length, bad };
    });
    assert.deepEqual(failures, { count: 44, bad: [] });
    await page.context().close();
  });
});
