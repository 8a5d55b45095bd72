// The split tunnelling and settings screens in Chromium, and that every control on the screens of
// this page has a name a screen reader can read.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { answerHeld, busLog, heldCalls, openPage, readFixture, setAnswer, unnamedControls, useBrowser } from "./harness.mjs";

const shared = useBrowser({ before, after });
let stocked;

before(async () => {
  stocked = await readFixture("stocked");
});

const app = (id, name, path, partial = false) => ({ id, name, path, telegram: false, partial });
const kInstalled = [
  app("firefox-esr", "Firefox ESR", "/usr/lib/firefox/firefox"),
  app("org.gimp.GIMP", "GNU Image Manipulation Program", "/app/bin/gimp", true),
  app("vlc", "VLC media player", "/usr/bin/vlc"),
];

async function openView(view, options = {}) {
  const page = await openPage(shared.browser, shared.url, { state: stocked, ...options, storage: { "zorv.language": "en", ...options.storage } });
  await page.click(`.nav-button[data-view="${view}"]`);
  await page.locator(`.page-card[data-view="${view}"] .page-body > *`).first().waitFor();
  return page;
}

const argsOf = async (page, name) => (await busLog(page)).filter((c) => c.name === name).map((c) => c.args);

describe("split tunnelling", () => {
  it("recommendation, switch, every-word search and removal", async () => {
    const page = await openView("apps");
    const card = page.locator(".recommend-card");
    assert.match(await card.innerText(), /Recommended for your country\s+This computer has apps that usually need the VPN: 2\. Send only them through the VPN\?\s+Discord, Firefox Web Browser/);
    await card.getByRole("button", { name: "Only these apps" }).click();
    await card.getByRole("button", { name: "All traffic through the VPN" }).click();
    await page.getByRole("switch", { name: "Split tunneling" }).click();
    assert.deepEqual(await argsOf(page, "answer_split_recommendation"), [{ accept: true }, { accept: false }]);
    assert.deepEqual(await argsOf(page, "set_split_enabled"), [{ enabled: false }]);
    assert.match(await page.locator(".apps-view").innerText(), /Only the chosen apps go through the VPN/);

    const shown = () => page.locator(".app-row").evaluateAll((rows) => rows.map((r) => r.dataset.id));
    await page.getByRole("searchbox", { name: "Search apps" }).fill("desktop  TELEGRAM");
    assert.deepEqual(await shown(), ["org.telegram.desktop"]);
    assert.match(await page.locator(".app-row").innerText(), /Partly: helper programs of this package may bypass the VPN/);
    await page.getByRole("searchbox", { name: "Search apps" }).fill("lib firefox");
    assert.deepEqual(await shown(), ["firefox"]);
    await page.getByRole("searchbox", { name: "Search apps" }).fill("telegram firefox");
    assert.equal(await page.locator(".empty-note").innerText(), "Nothing found");
    assert.equal(await page.locator(".apps-view .section-heading").innerText(), "SELECTED: 3");
    await page.getByRole("searchbox", { name: "Search apps" }).fill("");
    await page.getByRole("button", { name: "Remove Firefox Web Browser" }).click();
    assert.deepEqual(await argsOf(page, "remove_split_app"), [{ id: "firefox" }]);
    await page.context().close();
  });

  it("a second answer to the recommendation is ignored while the first runs", async () => {
    const page = await openView("apps");
    await page.evaluate(() => {
      const bridge = window.__zorvBridge;
      const inner = bridge.invoke.bind(bridge);
      bridge.invoke = (name, args) => {
        if (name !== "answer_split_recommendation") return inner(name, args);
        window.__bus.log.push({ name, args, at: Date.now() });
        return new Promise((resolve) => (window.__finishAnswer = () => resolve(structuredClone(window.__bus.state))));
      };
    });
    const card = page.locator(".recommend-card");
    const accept = card.getByRole("button", { name: "Only these apps" });
    // Two presses before the page can draw again, as a double click gives them.
    await accept.evaluate((button) => {
      button.click();
      button.click();
    });
    assert.deepEqual(await argsOf(page, "answer_split_recommendation"), [{ accept: true }]);
    assert.equal(await card.getByRole("button", { name: "All traffic through the VPN" }).isDisabled(), true);
    await page.evaluate(() => window.__finishAnswer());
    await accept.click();
    assert.deepEqual(await argsOf(page, "answer_split_recommendation"), [{ accept: true }, { accept: true }]);
    await page.context().close();
  });

  it("the picker hides chosen paths, adds the ticked ids or a path as typed, and keeps open on errors", async () => {
    const page = await openView("apps", { answers: { installed_apps: { resolve: kInstalled }, add_split_apps: { reject: "APP_PATH_INVALID" } } });
    await page.getByRole("button", { name: "Add app" }).click();
    const picker = page.locator('[role="dialog"][aria-label="Installed apps"]');
    await picker.locator(".picker-row").first().waitFor();
    // Firefox ESR shares its path with the chosen Firefox.
    assert.deepEqual(await picker.locator(".picker-row").allInnerTexts(), ["G\nGNU Image Manipulation Program\nPartly: helper programs of this package may bypass the VPN", "V\nVLC media player\n/usr/bin/vlc"]);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Search apps");
    await picker.getByRole("searchbox").fill("gimp image");
    assert.equal(await picker.locator(".picker-row").count(), 1);
    await picker.getByRole("searchbox").fill("usr bin");
    assert.equal(await picker.innerText().then((t) => /No apps found\./.test(t)), true, "paths are not searched in the picker");
    await picker.getByRole("searchbox").fill("");

    const addPath = picker.getByRole("button", { name: "Add by path" });
    assert.equal(await addPath.isDisabled(), true);
    await picker.getByRole("textbox", { name: /path to a program/ }).fill("  /opt/nothing  ");
    await addPath.click();
    await picker.locator('[role="alert"]').waitFor();
    assert.equal(await picker.locator('[role="alert"]').innerText(), "There is no such program or folder.");
    await setAnswer(page, "add_split_apps", { reject: "STORE_FAILED" });
    await addPath.click();
    await page.waitForFunction(() => /STORE_FAILED/.test(document.querySelector('[role="dialog"] [role="alert"]')?.textContent ?? ""));
    assert.equal(await picker.locator('[role="alert"]').innerText(), "Something went wrong: STORE_FAILED");

    const addSelected = picker.getByRole("button", { name: "Add selected" });
    assert.equal(await addSelected.isDisabled(), true);
    await picker.getByRole("checkbox", { name: /VLC/ }).check();
    await picker.getByRole("checkbox", { name: /GNU Image/ }).check();
    await setAnswer(page, "add_split_apps", { state: stocked });
    await addSelected.click();
    await picker.waitFor({ state: "detached" });
    assert.deepEqual(await argsOf(page, "add_split_apps"), [
      { ids: [], path: "  /opt/nothing  " },
      { ids: [], path: "  /opt/nothing  " },
      { ids: ["vlc", "org.gimp.GIMP"], path: null },
    ]);
    await page.context().close();
  });

  it("a failed app scan reads as no apps; no chosen app shows the empty card and the off hint", async () => {
    const none = { ...stocked, split: { enabled: false, apps: [], recommendation: [] } };
    const page = await openView("apps", { state: none, answers: { installed_apps: { reject: "HELPER_UNAVAILABLE" } } });
    assert.match(await page.locator(".apps-view .empty-card").innerText(), /No apps selected/);
    assert.match(await page.locator(".apps-view").innerText(), /All of this computer's traffic goes through the VPN/);
    await page.getByRole("button", { name: "Add app" }).click();
    await page.locator('[role="dialog"] >> text=No apps found.').waitFor();
    await page.context().close();
  });
});

describe("the picker's own command", () => {
  const openPicker = async (page) => {
    await page.getByRole("button", { name: "Add app" }).click();
    const picker = page.locator('[role="dialog"][aria-label="Installed apps"]');
    await picker.locator(".picker-row").first().waitFor();
    return picker;
  };
  const kAdds = [
    ["Add selected", (picker) => picker.getByRole("checkbox", { name: /VLC/ }).check()],
    ["Add by path", (picker) => picker.getByRole("textbox", { name: /path to a program/ }).fill("/opt/tool")],
  ];
  for (const [name, prepare] of kAdds) {
    it(`a double press on ${name} sends one command; both adds stay off until it answers`, async () => {
      const page = await openView("apps", { answers: { installed_apps: { resolve: kInstalled }, add_split_apps: { hold: true } } });
      const picker = await openPicker(page);
      await prepare(picker);
      await picker.getByRole("button", { name }).evaluate((b) => (b.click(), b.click()));
      await heldCalls(page, "add_split_apps");
      assert.equal((await argsOf(page, "add_split_apps")).length, 1, "one command for two presses");
      for (const [, other] of kAdds) await other(picker);
      const adds = kAdds.map(([add]) => picker.getByRole("button", { name: add }));
      assert.deepEqual(await Promise.all(adds.map((add) => add.isDisabled())), [true, true]);
      await answerHeld(page, "add_split_apps", { reject: "STORE_FAILED" });
      assert.equal(await picker.locator('[role="alert"]').innerText(), "Something went wrong: STORE_FAILED");
      assert.deepEqual(await Promise.all(adds.map((add) => add.isDisabled())), [false, false]);
      assert.equal((await argsOf(page, "add_split_apps")).length, 1);
      await page.context().close();
    });
  }

  it("after Cancel the old answer leaves a new picker open with its ticks", async () => {
    const page = await openView("apps", { answers: { installed_apps: { resolve: kInstalled }, add_split_apps: { hold: true } } });
    let picker = await openPicker(page);
    await picker.getByRole("checkbox", { name: /VLC/ }).check();
    await picker.getByRole("button", { name: "Add selected" }).click();
    await heldCalls(page, "add_split_apps");
    await picker.getByRole("button", { name: "Cancel" }).click();
    await picker.waitFor({ state: "detached" });
    picker = await openPicker(page);
    await picker.getByRole("checkbox", { name: /GNU Image/ }).check();
    await answerHeld(page, "add_split_apps");
    assert.equal(await picker.count(), 1, "the new picker is still open");
    assert.equal(await picker.getByRole("checkbox", { name: /GNU Image/ }).isChecked(), true);
    assert.equal(await picker.getByRole("button", { name: "Add selected" }).isDisabled(), false);
    await picker.getByRole("button", { name: "Add selected" }).click();
    await heldCalls(page, "add_split_apps", 2);
    await answerHeld(page, "add_split_apps");
    await picker.waitFor({ state: "detached" });
    assert.deepEqual(await argsOf(page, "add_split_apps"), [{ ids: ["vlc"], path: null }, { ids: ["org.gimp.GIMP"], path: null }]);
    await page.context().close();
  });
});

describe("commands that outlive their view", () => {
  // Pressed twice before the page can draw again, then the user leaves and comes back while it runs.
  const kRuns = [
    { name: "the system component's installation", view: "settings", command: "install_helper", control: (page) => page.getByRole("button", { name: "Install the system component" }) },
    { name: "the answer to the recommendation", view: "apps", command: "answer_split_recommendation", control: (page) => page.locator(".recommend-card").getByRole("button", { name: "Only these apps" }) },
  ];
  for (const run of kRuns) {
    it(`${run.name} sends one command until it answers, also after leaving and coming back`, async () => {
      const page = await openView(run.view, { answers: { [run.command]: { hold: true } } });
      await run.control(page).evaluate((b) => (b.click(), b.click()));
      await heldCalls(page, run.command);
      assert.equal((await argsOf(page, run.command)).length, 1, "one command for two presses");
      await page.click('.nav-button[data-view="help"]');
      await page.locator(".help-view").waitFor();
      await page.click(`.nav-button[data-view="${run.view}"]`);
      await page.locator(`.page-card[data-view="${run.view}"] .page-body > *`).first().waitFor();
      assert.equal(await run.control(page).isDisabled(), true, "off while the first runs");
      await run.control(page).evaluate((b) => b.click());
      await answerHeld(page, run.command);
      assert.equal(await run.control(page).isDisabled(), false, "on again once it answered");
      assert.equal((await argsOf(page, run.command)).length, 1);
      await page.context().close();
    });
  }
  it("an installation's failure reaches the banner though a quicker command ran meanwhile", async () => {
    const page = await openView("settings", { answers: { install_helper: { hold: true } } });
    await page.getByRole("button", { name: "Install the system component" }).click();
    await heldCalls(page, "install_helper");
    await page.click('.nav-button[data-view="apps"]');
    await page.getByRole("switch", { name: "Split tunneling" }).click();
    await page.waitForFunction(() => window.__bus.log.some((c) => c.name === "set_split_enabled"));
    await answerHeld(page, "install_helper", { reject: "INSTALL_CANCELLED" });
    await page.locator('[role="alert"]').waitFor();
    assert.equal(await page.locator('[role="alert"] .banner-text').innerText(), "Installation cancelled.");
    await page.context().close();
  });
});

describe("settings", () => {
  it("an unknown stored theme reads as Auto; choices are stored whole and applied at once", async () => {
    const page = await openView("settings", { storage: { "zorv.appearance": '{"theme":"sepia"}' } });
    assert.equal(await page.getByRole("radio", { name: "Auto" }).isChecked(), true);
    const photoSwitch = page.getByRole("switch", { name: "Hide background image" });
    assert.equal(await photoSwitch.getAttribute("aria-checked"), "false");
    await page.locator(".segment", { hasText: "Light" }).click();
    assert.equal(await page.getByRole("radio", { name: "Light" }).isChecked(), true);
    await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
    await photoSwitch.click();
    await page.locator(".backdrop-photo").waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv.appearance")), '{"theme":"light","hidePhoto":true}');
    await page.context().close();
  });

  it("languages by their own names, System first", async () => {
    const page = await openView("settings");
    const options = await page.getByRole("combobox", { name: "Language" }).locator("option").allInnerTexts();
    assert.deepEqual(options.slice(0, 4), ["System", "Deutsch", "English", "Español"]);
    assert.equal(options.length, 14);
    await page.context().close();
  });

  it("the system component: install button in an AppImage, else the command; failures reach the banner", async () => {
    const page = await openView("settings", { answers: { install_helper: { reject: "INSTALL_CANCELLED" } } });
    const facts = page.locator(".facts");
    assert.match(await facts.innerText(), /System component\s+The Zorv system component is not running\./);
    await facts.getByRole("button", { name: "Install the system component" }).click();
    await page.locator('[role="alert"]').waitFor();
    assert.equal(await page.locator('[role="alert"] .banner-text').innerText(), "Installation cancelled.");
    await page.context().close();

    const outdated = { ...stocked, helperAvailable: true, helperOutdated: true, appimage: false, keyStorage: "file", catalogSyncedAt: 0, usageToday: 1536 };
    const deb = await openView("settings", { state: outdated });
    const text = await deb.locator(".facts").innerText();
    assert.match(text, /older than the app/);
    assert.match(text, /Start it with this command:\s+sudo systemctl enable --now zorv-vpn-helper/);
    assert.match(text, /Encryption key\s+In a file in the app folder/);
    assert.match(text, /Configurations updated\s+not loaded yet/);
    assert.match(text, /Traffic through Zorv today\s+1\.5 KB/);
    assert.equal(await deb.locator(".facts button").count(), 0);
    await deb.context().close();

    const running = await openView("settings", { state: { ...stocked, helperAvailable: true } });
    assert.match(await running.locator(".facts").innerText(), /System component\s+Running/);
    await running.context().close();
  });
});

describe("screen readers", () => {
  it("every control of the locations, import, apps and settings screens and the picker has a name", async () => {
    const page = await openView("locations", { answers: { installed_apps: { resolve: kInstalled }, parse_import: { resolve: { transport: "OPENVPN", suggestedName: "o", endpointLabel: "h:1", insecureTls: false, ignoredParameters: [], protocolDisplayName: "OpenVPN", requiresCredentials: true } } } });
    await page.fill('.locations-view input[type="search"]', "a");
    const found = { locations: await unnamedControls(page) };
    for (const view of ["apps", "settings", "import"]) {
      await page.click(`.nav-button[data-view="${view}"]`);
      await page.locator(`.page-card[data-view="${view}"] .page-body > *`).first().waitFor();
      found[view] = await unnamedControls(page);
    }
    await page.locator(".import-view textarea").fill("client");
    await page.getByRole("button", { name: "Check" }).click();
    await page.locator('[data-form="preview"]').waitFor();
    found.preview = await unnamedControls(page);
    await page.click('.nav-button[data-view="apps"]');
    await page.getByRole("button", { name: "Add app" }).click();
    await page.locator(".picker-row").first().waitFor();
    found.picker = await unnamedControls(page);
    assert.deepEqual(found, { locations: [], apps: [], settings: [], import: [], preview: [], picker: [] });
    await page.context().close();
  });
});
