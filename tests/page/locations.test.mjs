// The locations screen in Chromium: the latency prober against the scripted bridge, the sort, the
// search, "My keys" and the refresh.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { answerHeld, busLog, heldCalls, openPage, readFixture, setAnswer, setState, useBrowser } from "./harness.mjs";

const shared = useBrowser({ before, after });
let stocked;

before(async () => {
  stocked = await readFixture("stocked");
});

// The fake clock of openPage starts here.
const kNow = Date.parse("2030-06-01T12:00:00Z");
const kHour = 3_600_000;
const kCacheKey = "zorv.locationLatency.v2";
const kLatencies = { "optimal.example.net": 2, "198.51.100.23": 35, "shared.example.net": 20, "198.51.100.41": 60, "203.0.113.30": { reject: "HELPER_UNAVAILABLE" } };

const cacheWith = (entries) =>
  JSON.stringify(Object.fromEntries(entries.map(([host, milliseconds, age]) => [`unknown|${host}`, { milliseconds, network: "unknown", measuredAt: kNow - age }])));

async function openLocations(options) {
  const page = await openPage(shared.browser, shared.url, {
    clock: true,
    answers: { probe_latency: { byArg: ["host", kLatencies] } },
    ...options,
    storage: { "zorv.language": "en", ...options.storage },
  });
  await page.click('.nav-button[data-view="locations"]');
  await page.locator(".locations-view").waitFor();
  return page;
}

const calls = async (page, name) => (await busLog(page)).filter((c) => c.name === name);
const probes = (page) => calls(page, "probe_latency");
const goTo = async (page, view) => {
  await page.click(`.nav-button[data-view="${view}"]`);
  await page.locator(view === "connection" ? ".connection-view" : `.page-card[data-view="${view}"]`).waitFor();
};
const shownView = (page) =>
  page.evaluate(() => (document.querySelector(".connection-view") ? "connection" : document.querySelector(".page-card")?.dataset.view));
const withStatus = (status) => ({ ...stocked, connection: { ...stocked.connection, status } });
const cachedLatency = async (page, host) => JSON.parse((await page.evaluate((key) => localStorage.getItem(key), kCacheKey)) ?? "{}")[`unknown|${host}`];
const rowTexts = (page, section) =>
  page.locator(`.locations-section:nth-of-type(${section}) .list-row .row-text`).evaluateAll((rows) => rows.map((r) => r.innerText.replace(/\s*\n\s*/g, " | ").trim()));

describe("latency prober", () => {
  it("probes each host once, in list order, 120 ms apart, skipping fresh answers; the list sorts by tier and latency", async () => {
    const storage = { [kCacheKey]: cacheWith([["203.0.113.7", 77, 1000], ["198.51.100.41", 15, 25 * kHour]]) };
    const page = await openLocations({ state: stocked, storage });
    await page.clock.runFor(2000);

    const run = await probes(page);
    assert.deepEqual(run.map((c) => c.args), [
      { host: "optimal.example.net", port: 443 },
      { host: "198.51.100.23", port: 443 },
      { host: "shared.example.net", port: 443 },
      { host: "198.51.100.41", port: 443 },
      { host: "203.0.113.30", port: 443 },
      { host: "203.0.113.40", port: 443 },
    ]);
    // The wait starts when an answer arrives, so starts lie at least 120 ms apart.
    assert.ok(run.slice(1).every((c, i) => c.at - run[i].at >= 120), JSON.stringify(run.map((c) => c.at - run[0].at)));

    const cache = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), kCacheKey));
    assert.deepEqual(cache["unknown|shared.example.net"], { milliseconds: 20, network: "unknown", measuredAt: run[2].at });
    assert.equal(cache["unknown|optimal.example.net"].milliseconds, null, "under 3 ms is no answer");
    assert.equal(cache["unknown|203.0.113.30"].milliseconds, null, "a failed probe is no answer");
    assert.equal(cache["unknown|203.0.113.7"].milliseconds, 77, "a fresh entry stays as it was");

    // Japan is VIP, Germany Premium; the rest by latency, no answer last, then list order.
    assert.deepEqual(await rowTexts(page, 2), [
      "Auto | Best server for this network",
      "Japan | VIP | 203.0.113.7 · 77 ms",
      "Germany | Premium | 198.51.100.23 · 20 ms",
      "Netherlands | 20 ms",
      "Optimal | No answer",
      "France | unavailable",
      "Finland | switched off",
    ]);
    await page.context().close();
  });

  it("a reshuffled poll starts no run; a new host starts one; reopening probes nothing fresh", async () => {
    const page = await openLocations({ state: stocked });
    await page.clock.runFor(2000);
    const first = (await probes(page)).length;

    await setState(page, { ...stocked, locations: [...stocked.locations].reverse().map((l) => ({ ...l, hosts: [...l.hosts].reverse() })) });
    await page.clock.runFor(4000);
    assert.equal((await probes(page)).length, first);

    const grown = structuredClone(stocked);
    grown.locations[3].hosts.push("jp2.example.net");
    await setState(page, grown);
    await page.clock.runFor(4000);
    assert.deepEqual((await probes(page)).slice(first).map((c) => c.args.host), ["jp2.example.net"]);

    await page.click('.nav-button[data-view="connection"]');
    await page.click('.nav-button[data-view="locations"]');
    await page.clock.runFor(4000);
    assert.equal((await probes(page)).length, first + 1);
    await page.context().close();
  });

  it("nothing is probed while connected, and the cached latencies still show", async () => {
    const connected = { ...stocked, connection: { ...stocked.connection, status: "connected", locationId: "location-v1:country:de", name: "Germany · Frankfurt · VLESS" } };
    const page = await openLocations({ state: connected, storage: { [kCacheKey]: cacheWith([["203.0.113.7", 77, 1000]]) } });
    await page.clock.runFor(4000);
    assert.equal((await probes(page)).length, 0);
    const rows = await rowTexts(page, 2);
    assert.ok(rows.includes("Japan | VIP | 203.0.113.7 · 77 ms"), rows.join("\n"));
    assert.ok(rows.includes("Germany | Premium | Now: Germany · Frankfurt"), rows.join("\n"));

    await setState(page, { ...stocked, connection: { ...stocked.connection, status: "disconnecting" } });
    await page.clock.runFor(4000);
    assert.equal((await probes(page)).length, 0);
    await setState(page, stocked);
    await page.clock.runFor(4000);
    assert.ok((await probes(page)).length > 0);
    await page.context().close();
  });
  it("a run stops once a tunnel is up or changing: the answer then is neither cached nor shown, and a later disconnect probes again", async (t) => {
    const first = "optimal.example.net";
    const cases = [
      ...["connected", "connecting", "disconnecting"].map((status) => ({
        name: status,
        turn: async (page) => {
          await setState(page, withStatus(status));
          await page.clock.runFor(2000);
        },
        back: async (page) => {
          await setState(page, stocked);
          await page.clock.runFor(2000);
        },
      })),
      {
        // A run goes on after the view closed, and still stops once the tunnel is up.
        name: "the view closed, then connected",
        turn: async (page) => {
          await goTo(page, "connection");
          await setState(page, withStatus("connected"));
          await page.clock.runFor(2000);
        },
        back: async (page) => {
          await setState(page, stocked);
          await page.clock.runFor(2000);
          await goTo(page, "locations");
        },
      },
    ];
    for (const { name, turn, back } of cases) {
      await t.test(name, async () => {
        const page = await openLocations({ state: stocked, answers: { probe_latency: { hold: true } } });
        try {
          await heldCalls(page, "probe_latency", 1);
          await turn(page);
          await answerHeld(page, "probe_latency", { resolve: 40 });
          await page.clock.runFor(1000);
          assert.deepEqual((await probes(page)).map((c) => c.args.host), [first], "no probe after the tunnel came up");
          assert.equal(await cachedLatency(page, first), undefined, "not cached");
          if ((await shownView(page)) === "locations") {
            const optimal = await page.locator('[data-id="location-v1:optimal"] .row-meta').innerText();
            assert.ok(!/40 ms|Measuring/.test(optimal), optimal);
          }
          await back(page);
          await heldCalls(page, "probe_latency", 2);
          assert.deepEqual((await probes(page)).map((c) => c.args.host), [first, first], "a new run for the hosts not yet fresh");
        } finally {
          await page.context().close();
        }
      });
    }
  });
  it("a run goes on after the view closed: its answers still reach the cache", async () => {
    const page = await openLocations({ state: stocked, answers: { probe_latency: { hold: true } } });
    await heldCalls(page, "probe_latency", 1);
    await goTo(page, "connection");
    await answerHeld(page, "probe_latency", { resolve: 40 });
    await page.clock.runFor(1000);
    await heldCalls(page, "probe_latency", 2);
    assert.equal((await cachedLatency(page, "optimal.example.net"))?.milliseconds, 40);
    await page.context().close();
  });
});

describe("the list", () => {
  const search = (page, text) => page.fill('.locations-view input[type="search"]', text);

  it("searches by region names in English and Russian; Auto answers to its English name in Arabic", async () => {
    const page = await openLocations({ state: stocked });
    await search(page, "германия");
    assert.deepEqual(await page.locator(".list-row").evaluateAll((r) => r.map((x) => x.dataset.id)), ["location-v1:country:de"]);
    await search(page, "  TOKYO ");
    assert.deepEqual(await page.locator(".list-row").evaluateAll((r) => r.map((x) => x.dataset.id)), ["imported:" + "12".repeat(32), "location-v1:country:jp"]);
    await search(page, "nowhere at all");
    assert.equal(await page.locator(".empty-note").innerText(), "Nothing found");
    await page.getByRole("button", { name: "Clear search" }).click();
    assert.equal(await page.locator('.locations-view input[type="search"]').inputValue(), "");
    await page.context().close();

    const arabic = await openLocations({ state: stocked, storage: { "zorv.language": "ar" } });
    await search(arabic, "auto");
    assert.deepEqual(await arabic.locator(".list-row").evaluateAll((r) => r.map((x) => x.dataset.id)), ["auto"]);
    await arabic.context().close();
  });

  it("My keys: own configurations with delete, list groups with their status; choosing selects and returns", async () => {
    const page = await openLocations({ state: stocked });
    const myKeys = page.locator(".locations-section").first();
    assert.deepEqual(await myKeys.locator(".list-group-head .row-text").allInnerTexts(), ["Friends' relays\nServers: 2", "Server list\nExpired"]);
    assert.equal(await myKeys.locator(".list-group-head .error-text").count(), 1);
    // The service's own list shows none of its configurations.
    assert.equal(await page.locator('[data-id="imported:' + "34".repeat(32) + '"]').count(), 0);
    assert.match(await page.locator('[data-id="imported:' + "ab".repeat(32) + '"]').innerText(), /🇫🇮\s*Helsinki home server · VLESS\s*VLESS · \[2001:db8::1\]:443/);

    await myKeys.getByRole("button", { name: "Delete", exact: true }).first().click();
    await myKeys.getByRole("button", { name: "Delete list" }).last().click();
    await page.locator('[data-id="location-v1:country:nl"] .row-main').click();
    await page.locator(".connection-view").waitFor();
    const calls = (await busLog(page)).filter((c) => ["delete_imported", "delete_server_list", "select"].includes(c.name));
    assert.deepEqual(calls.map((c) => [c.name, c.args]), [
      ["delete_imported", { id: "imported:" + "ab".repeat(32) }],
      ["delete_server_list", { id: "list:fedcba9876543210" }],
      ["select", { selection: { mode: "location", id: "location-v1:country:nl" } }],
    ]);
    await page.context().close();
  });

  it("a stored name with direction controls shows without them wherever it shows", async () => {
    // "pay<RLO>gpj.exe<PDF>" would read "payexe.jpg"; the embeddings and isolates all go, the marks stay.
    const spoofed = "pay\u202Egpj.exe\u202C";
    const office = stocked.imported[1];
    const places = [
      {
        place: "an imported row",
        state: { ...stocked, imported: [{ ...office, name: spoofed }, { ...office, name: "\u2067a\u200Fb\u202A\u202B\u202D\u2066\u2068\u2069", id: "imported:" + "ef".repeat(32) }] },
        view: "locations",
        names: ".locations-section:nth-of-type(1) bdi.row-name",
        want: ["paygpj.exe", "a\u200Fb"],
      },
      {
        place: "the connection view's title",
        state: { ...stocked, imported: [{ ...office, name: spoofed }], selection: { mode: "imported", id: office.id } },
        view: "connection",
        names: ".connection-view .selector-title",
        want: ["paygpj.exe"],
      },
      {
        place: "a server list's title",
        state: { ...stocked, serverLists: [{ ...stocked.serverLists[0], title: spoofed }, stocked.serverLists[1]] },
        view: "locations",
        names: ".list-group-head .row-name",
        want: ["paygpj.exe", "Server list"],
      },
    ];
    for (const { place, state, view, names, want } of places) {
      const page = await openLocations({ state });
      await page.click(`.nav-button[data-view="${view}"]`);
      await page.locator(`.${view}-view`).waitFor();
      assert.deepEqual(await page.locator(names).evaluateAll((all) => all.map((n) => n.textContent)), want, place);
      await page.context().close();
    }
  });

  it("rows are locked while connecting, except Auto", async () => {
    const page = await openLocations({ state: { ...stocked, connection: { ...stocked.connection, status: "connecting" } } });
    assert.equal(await page.locator('[data-id="auto"] .row-main').isDisabled(), false);
    assert.equal(await page.locator('[data-id="location-v1:country:jp"] .row-main').isDisabled(), true);
    assert.equal(await page.locator('[data-id="imported:' + "cd".repeat(32) + '"] .row-main').isDisabled(), true);
    await page.context().close();
  });

  it("a snapshot whose sync failed says the list is old, keeps the list, and is announced", async () => {
    const syncFailed = { ...stocked, sync: { running: false, error: "API_UNAVAILABLE" } };
    const page = await openLocations({ state: stocked, answers: { refresh_locations: { state: syncFailed } } });
    const notice = page.getByRole("status").filter({ hasText: "Couldn't update the location list. Showing the last saved list." });
    assert.equal(await notice.count(), 0);
    // The refresh answers a snapshot rather than rejecting: locations are still listed.
    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await notice.waitFor();
    assert.equal(await page.locator('[data-id="location-v1:country:jp"]').count(), 1);
    assert.equal(await page.locator('[role="alert"]').count(), 0);
    // A later sync that succeeds takes the notice away; a background one that fails brings it back.
    await setState(page, stocked);
    await page.clock.runFor(2000);
    await notice.waitFor({ state: "detached" });
    await setState(page, syncFailed);
    await page.clock.runFor(2000);
    await notice.waitFor();
    await page.context().close();
  });

  it("a failed refresh shows the notice and still takes a snapshot; an empty list offers the import", async () => {
    const empty = { ...stocked, locations: [], imported: [], serverLists: [], sync: { running: false, error: "API_UNAVAILABLE" } };
    const page = await openLocations({ state: empty, answers: { refresh_locations: { reject: "API_UNAVAILABLE" } } });
    assert.equal(await page.locator(".locations-section").count(), 1, "no My keys without own keys or lists");
    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await page.locator(".notice").waitFor();
    assert.equal(await page.locator(".notice").innerText(), "Couldn't update the location list. Showing the last saved list.");
    const names = (await busLog(page)).map((c) => c.name);
    assert.equal(names[names.indexOf("refresh_locations") + 1], "get_state");
    assert.equal(await page.locator('[role="alert"]').count(), 0, "no banner: the runner got a snapshot");
    assert.match(await page.locator(".empty-card").innerText(), /No saved connection profiles yet, and the server is unreachable/);
    await page.locator(".empty-card button").click();
    await page.locator('.page-card[data-view="import"]').waitFor();
    await page.context().close();
  });
});

describe("a press while its answer is slow", () => {
  const kImported = "imported:" + "ab".repeat(32);
  const kOtherImported = "imported:" + "cd".repeat(32);
  const kList = "list:0123456789abcdef";
  const rowButton = (page, id) => page.locator(`[data-id="${id}"] .row-main`);

  it("a pick sends one select; its answer returns to the connection view only while the user stayed on Locations", async (t) => {
    const connected = { ...withStatus("connected"), connection: { ...withStatus("connected").connection, locationId: "location-v1:country:de", name: "Germany · Frankfurt · VLESS" } };
    const cases = [
      { name: "stayed", meanwhile: async () => {}, want: "connection" },
      { name: "stayed, and the pick failed: back with the banner", meanwhile: async () => {}, answer: { reject: "HELPER_UNAVAILABLE" }, want: "connection", banner: 1 },
      { name: "left for Settings", meanwhile: (page) => goTo(page, "settings"), want: "settings" },
      {
        name: "left and came back: the rows wait for the pick",
        meanwhile: async (page) => {
          await goTo(page, "settings");
          await goTo(page, "locations");
          await rowButton(page, "auto").click({ force: true });
        },
        want: "locations",
      },
    ];
    for (const { name, meanwhile, answer, want, banner = 0 } of cases) {
      await t.test(name, async () => {
        const page = await openLocations({ state: connected, answers: { select: { hold: true } } });
        try {
          await rowButton(page, "location-v1:country:nl").dblclick();
          await heldCalls(page, "select", 1);
          const othersWaited = await rowButton(page, "location-v1:country:jp").isDisabled();
          await meanwhile(page);
          await answerHeld(page, "select", answer);
          await page.clock.runFor(100);
          assert.equal(await shownView(page), want);
          assert.equal(await page.locator('[role="alert"]').count(), banner);
          assert.deepEqual((await calls(page, "select")).map((c) => c.args.selection.id), ["location-v1:country:nl"]);
          assert.equal(othersWaited, true, "the other rows wait for the pick");
        } finally {
          await page.context().close();
        }
      });
    }
  });

  it("a delete sends one command per row, also when the user leaves and comes back while it runs", async (t) => {
    const cases = [
      {
        name: "own key",
        command: "delete_imported",
        button: `[data-id="${kImported}"] button[aria-label="Delete"]`,
        other: `[data-id="${kOtherImported}"] button[aria-label="Delete"]`,
        gone: { ...stocked, imported: stocked.imported.filter((c) => c.id !== kImported) },
      },
      {
        name: "server list",
        command: "delete_server_list",
        button: `.list-group[data-id="${kList}"] button[aria-label="Delete list"]`,
        other: '.list-group[data-id="list:fedcba9876543210"] button[aria-label="Delete list"]',
        gone: { ...stocked, serverLists: stocked.serverLists.filter((l) => l.id !== kList), imported: stocked.imported.filter((c) => c.listId !== kList) },
      },
    ];
    for (const { name, command, button, other, gone } of cases) {
      await t.test(name, async () => {
        const page = await openLocations({ state: stocked, answers: { [command]: { hold: true } } });
        try {
          await page.locator(button).dblclick();
          await heldCalls(page, command, 1);
          assert.equal((await calls(page, command)).length, 1, "a double click sends one");
          assert.equal(await page.locator(button).isDisabled(), true);
          assert.equal(await page.locator(other).isDisabled(), false, "another row's delete is its own");
          await goTo(page, "settings");
          await goTo(page, "locations");
          assert.equal(await page.locator(button).isDisabled(), true, "still running after coming back");
          await page.locator(button).click({ force: true });
          await answerHeld(page, command, { state: gone });
          await page.locator(button).waitFor({ state: "detached" });
          assert.equal((await calls(page, command)).length, 1);
          assert.equal(await page.locator('[role="alert"]').count(), 0);
        } finally {
          await page.context().close();
        }
      });
    }
  });

  it("a refresh runs once, also when the user leaves and comes back while it runs", async () => {
    const page = await openLocations({ state: stocked, answers: { refresh_locations: { hold: true } } });
    const refreshes = page.locator('button[aria-label="Refresh"], button[aria-label="Refresh list"]');
    await page.getByRole("button", { name: "Refresh", exact: true }).dblclick();
    await heldCalls(page, "refresh_locations", 1);
    assert.equal((await calls(page, "refresh_locations")).length, 1, "a double click sends one");
    await goTo(page, "settings");
    await goTo(page, "locations");
    assert.deepEqual(await refreshes.evaluateAll((all) => all.map((b) => b.disabled)), [true, true, true]);
    await page.getByRole("button", { name: "Refresh list" }).first().click({ force: true });
    await answerHeld(page, "refresh_locations");
    assert.deepEqual(await refreshes.evaluateAll((all) => all.map((b) => b.disabled)), [false, false, false]);
    assert.equal((await calls(page, "refresh_locations")).length, 1);
    await page.context().close();
  });

  it("the advice's Refresh locations is the list's own refresh: Locations shows it running, and its failure as the notice", async () => {
    const failed = { ...stocked, connection: { ...stocked.connection, status: "failed", errorCode: "API_UNAVAILABLE", error: "x" } };
    const page = await openPage(shared.browser, shared.url, { state: failed, clock: true, answers: { refresh_locations: { hold: true } }, storage: { "zorv.language": "en" } });
    await page.getByRole("button", { name: "Refresh locations", exact: true }).click();
    await page.locator(".locations-view").waitFor();
    await heldCalls(page, "refresh_locations", 1);
    const refresh = page.getByRole("button", { name: "Refresh", exact: true });
    assert.equal(await refresh.isDisabled(), true, "off while the advice's refresh runs");
    await refresh.click({ force: true });
    await answerHeld(page, "refresh_locations", { reject: "API_UNAVAILABLE" });
    await page.getByRole("status").filter({ hasText: "Couldn't update the location list. Showing the last saved list." }).waitFor();
    assert.equal(await page.locator('[role="alert"] .banner-text').count(), 0);
    assert.equal((await calls(page, "refresh_locations")).length, 1);
    await page.context().close();
  });

  it("a failed refresh's notice shows until a later snapshot shows a sync that succeeded", async (t) => {
    const empty = { ...stocked, locations: [], imported: [], serverLists: [], catalogSyncedAt: null, sync: { running: false, error: "API_UNAVAILABLE" } };
    const cases = [
      { name: "answered on Locations", meanwhile: async () => {} },
      // The outcome waits for the view to open again.
      { name: "answered while away", meanwhile: (page) => goTo(page, "settings"), back: (page) => goTo(page, "locations") },
    ];
    for (const { name, meanwhile, back = async () => {} } of cases) {
      await t.test(name, async () => {
        const page = await openLocations({ state: empty, answers: { refresh_locations: { hold: true } } });
        try {
          const notice = page.getByRole("status").filter({ hasText: "Couldn't update the location list. Showing the last saved list." });
          await page.getByRole("button", { name: "Refresh", exact: true }).click();
          await heldCalls(page, "refresh_locations", 1);
          await meanwhile(page);
          await answerHeld(page, "refresh_locations", { reject: "API_UNAVAILABLE" });
          await back(page);
          await notice.waitFor();
          // Polls while the sync still fails keep it.
          await page.clock.runFor(4000);
          assert.equal(await notice.count(), 1);
          await setState(page, { ...stocked, sync: { running: false, error: null } });
          await page.clock.runFor(2000);
          await page.locator('[data-id="location-v1:country:jp"]').waitFor();
          assert.equal(await notice.count(), 0);
        } finally {
          await page.context().close();
        }
      });
    }
  });
});
