// The import screen in Chromium: list-link routing, the text box after failures, sign-in, and what a
// save in flight may still change.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { answerHeld, heldCalls, holdAnswers, openPage, pageTasksDone, readFixture, setAnswer, useBrowser } from "./harness.mjs";
import { alertCount, box, calls, errorLine, form, heldSoFar, kPreview, openImport as openImportOf, previewOf, shownForm, toEmptyEntry } from "./importTools.mjs";

const shared = useBrowser({ before, after });
let idle;

before(async () => {
  idle = await readFixture("idle");
});

const openImport = (options) => openImportOf(shared, options);

describe("list links", () => {
  it("a pasted https link opens the list form without a check; adding it shows the connection", async () => {
    const page = await openImport();
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate(() => navigator.clipboard.writeText("  HTTPS://lists.example/sub?token=1\n"));
    await page.getByRole("button", { name: "Paste" }).click();
    await page.locator('[data-form="list"]').waitFor();
    assert.match(await page.locator(".import-view").innerText(), /Protocol\s+Server list/);
    await page.getByRole("button", { name: "Add list" }).click();
    await page.locator(".connection-view").waitFor();
    assert.deepEqual(await calls(page, "parse_import"), []);
    assert.deepEqual(await calls(page, "add_server_list"), [{ link: "HTTPS://lists.example/sub?token=1" }]);
    await page.context().close();
  });

  it("typed links: https and zorv://import? go to the list form; http and a link with a space are checked", async () => {
    const page = await openImport({ answers: { parse_import: { reject: { error: "SUBSCRIPTION_NOT_SUPPORTED", detail: null } } } });
    for (const [text, want] of [["zorv://import?url=abc", "list"], ["http://lists.example/sub", "entry"], ["https://lists.example/a b", "entry"]]) {
      await box(page).fill(text);
      await page.getByRole("button", { name: "Check" }).click();
      await page.waitForFunction((w) => document.querySelector(".import-view")?.dataset.form === w, want);
      if (want === "list") {
        await page.getByRole("button", { name: "Back" }).click();
        assert.equal(await box(page).inputValue(), "", "the box was emptied for the list link");
      } else {
        await page.locator('.import-view [role="alert"]').waitFor();
        assert.equal(await box(page).inputValue(), text, "a typed text stays for editing");
      }
    }
    assert.deepEqual((await calls(page, "parse_import")).map((a) => a.text), ["http://lists.example/sub", "https://lists.example/a b"]);
    assert.equal(await errorLine(page), "Server lists can only be added by an https:// link. An http:// link sends data unencrypted.");
    await page.context().close();
  });

  it("a zorv://import? link handed over by a second start shows the list form; a failed add keeps it", async () => {
    const page = await openPage(shared.browser, shared.url, { state: idle, storage: { "zorv.language": "en" }, answers: { add_server_list: { reject: "TOO_MANY_LISTS" } } });
    await page.evaluate(() => window.__bus.fire("open-link", { text: "zorv://import?url=https%3A%2F%2Fl.example", fileName: null }));
    await page.locator('[data-form="list"]').waitFor();
    await page.getByRole("button", { name: "Add list" }).click();
    await page.locator('.import-view [role="alert"]').waitFor();
    assert.equal(await errorLine(page), "Too many server lists have been added.");
    assert.equal(await form(page), "list");
    await page.context().close();
  });
});

describe("checks and saving", () => {
  it("after a failure the box holds handed-over and pasted text, but not a file's", async () => {
    const page = await openImport({ answers: { parse_import: { reject: { error: "UNSUPPORTED_PROTOCOL", detail: "socks" } } } });
    await page.evaluate(() => window.__bus.fire("open-link", { text: "socks://x", fileName: null }));
    await page.locator('.import-view [role="alert"]').waitFor();
    assert.equal(await errorLine(page), "The socks protocol is not supported yet.");
    assert.equal(await box(page).inputValue(), "socks://x");

    await page.setInputFiles('input[data-input="file"]', { name: "home.conf", mimeType: "text/plain", buffer: Buffer.from("[Interface]\n") });
    await page.waitForFunction(() => document.querySelector(".import-view textarea")?.value === "");
    assert.deepEqual((await calls(page, "parse_import")).at(-1), { text: "[Interface]\n", fileName: "home.conf" });
    await page.context().close();
  });

  it("sign-in: saving needs a trimmed user name and any password; a failed save keeps the preview", async () => {
    const page = await openImport({ answers: { parse_import: { resolve: kPreview }, save_import: { reject: "ALREADY_ADDED" } } });
    await box(page).fill("client\nremote vpn.office.example 1194\nauth-user-pass\n");
    await page.getByRole("button", { name: "Check" }).click();
    await page.locator('[data-form="preview"]').waitFor();
    const text = await page.locator(".import-view").innerText();
    assert.match(text, /Protocol\s+OpenVPN\s+Server\s+vpn\.office\.example:1194/);
    assert.match(text, /TLS certificate verification is disabled/);
    assert.match(text, /These parameters will not be applied: mux, xudp/);
    assert.equal(await page.getByLabel("Name", { exact: true }).inputValue(), "office");

    const save = page.getByRole("button", { name: "Save and select" });
    const user = page.getByRole("textbox", { name: "Username" });
    const password = page.getByLabel("Password", { exact: true });
    assert.equal(await save.isDisabled(), true);
    await user.fill("   ");
    await password.fill("  ");
    assert.equal(await save.isDisabled(), true, "a user name of spaces");
    await user.fill("  u  ");
    assert.equal(await save.isDisabled(), false, "a password of spaces is a password");
    await page.getByLabel("Name", { exact: true }).fill("  ");
    assert.equal(await save.isDisabled(), true, "a name of spaces");
    await page.getByLabel("Name", { exact: true }).fill("Office");
    assert.equal(await password.getAttribute("autocomplete"), "new-password");

    await save.click();
    await page.locator('.import-view [role="alert"]').waitFor();
    assert.equal(await errorLine(page), "This configuration has already been added.");
    assert.equal(await form(page), "preview");
    await setAnswer(page, "save_import", { state: idle });
    await save.click();
    await page.locator(".connection-view").waitFor();
    const saves = await calls(page, "save_import");
    assert.equal(saves.length, 2);
    assert.deepEqual(saves[1], {
      text: "client\nremote vpn.office.example 1194\nauth-user-pass\n",
      fileName: null,
      name: "Office",
      source: "MANUAL",
      username: "  u  ",
      password: "  ",
    });
    await page.context().close();
  });

  it("without sign-in the credentials are sent as null; Back shows the entry form; Cancel leads to the locations", async () => {
    const preview = { ...kPreview, requiresCredentials: false, insecureTls: false, ignoredParameters: [] };
    const page = await openImport({ answers: { parse_import: { resolve: preview } } });
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate(() => navigator.clipboard.writeText("vless://id@h:443#office"));
    await page.getByRole("button", { name: "Paste" }).click();
    await page.locator('[data-form="preview"]').waitFor();
    assert.equal(await page.getByLabel("Password", { exact: true }).count(), 0);
    await page.getByRole("button", { name: "Back" }).click();
    assert.equal(await form(page), "entry");
    await page.getByRole("button", { name: "Paste" }).click();
    await page.getByRole("button", { name: "Save and select" }).click();
    await page.locator(".connection-view").waitFor();
    const [save] = await calls(page, "save_import");
    assert.deepEqual(save, { text: "vless://id@h:443#office", fileName: null, name: "office", source: "CLIPBOARD", username: null, password: null });

    const cancelling = await openImport();
    await cancelling.getByRole("button", { name: "Cancel" }).click();
    await cancelling.locator('.page-card[data-view="locations"]').waitFor();
    await cancelling.context().close();
    await page.context().close();
  });

  it("one press, one check: a double click on Check or Paste checks once, and the button waits for the answer", async (t) => {
    const kText = "trojan://pw@twice.example:443";
    const page = await openImport({ answers: { parse_import: { hold: true } } });
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate((text) => navigator.clipboard.writeText(text), kText);
    const rows = [
      { name: "Check", fill: kText },
      { name: "Paste", fill: "" },
    ];
    for (const { name, fill } of rows) {
      await t.test(name, async () => {
        await toEmptyEntry(page);
        await holdAnswers(page, "parse_import");
        const held = await heldSoFar(page, "parse_import");
        let waited = false;
        try {
          await box(page).fill(fill);
          // Two clicks as a user makes them: the page redraws between them.
          await page.getByRole("button", { name, exact: true }).dblclick();
          await heldCalls(page, "parse_import", held + 1);
          await pageTasksDone(page);
          waited = await page.getByRole("button", { name, exact: true }).isDisabled();
        } finally {
          for (let answered = held; answered < (await heldSoFar(page, "parse_import")); answered++) {
            await answerHeld(page, "parse_import", { resolve: previewOf("twice.example") });
          }
        }
        await page.locator('[data-form="preview"]').waitFor();
        assert.equal((await calls(page, "parse_import")).length - held, 1, "checked more than once");
        assert.equal(waited, true, "enabled while the check runs");
      });
    }
    await page.context().close();
  });
});

describe("a save in flight", () => {
  const kFirst = "vless://11111111-2222-3333-4444-555555555555@first.example:443#First";
  const kSecond = "trojan://pw@second.example:443";
  const kList = "https://lists.example/sub?token=1";
  const kChecked = { parse_import: { byArg: ["text", { [kFirst]: previewOf("first.example"), [kSecond]: previewOf("second.example") }] } };

  /** The view with kFirst on the clipboard; kFirst and kSecond check fine. */
  async function openWithFirstCopied() {
    const page = await openImport({ answers: { ...kChecked } });
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate((text) => navigator.clipboard.writeText(text), kFirst);
    return page;
  }
  const toPreviewOfFirst = async (page) => {
    await page.getByRole("button", { name: "Paste" }).click();
    await page.locator('[data-form="preview"]').waitFor();
  };
  const toListForm = async (page) => {
    await box(page).fill(kList);
    await page.getByRole("button", { name: "Check" }).click();
    await page.locator('[data-form="list"]').waitFor();
  };
  const kSaves = [
    { name: "Save and select", command: "save_import", open: toPreviewOfFirst },
    { name: "Add list", command: "add_server_list", open: toListForm },
  ];

  it("Back and a newer check take the screen from a save in flight, whatever it answers", async (t) => {
    const page = await openWithFirstCopied();
    const rows = [
      { save: kSaves[0], answer: { state: idle }, name: "a save that succeeds" },
      { save: kSaves[0], answer: { reject: "ALREADY_ADDED" }, name: "a save that fails" },
      { save: kSaves[1], answer: { state: idle }, name: "a list add that succeeds" },
      { save: kSaves[1], answer: { reject: "TOO_MANY_LISTS" }, name: "a list add that fails" },
    ];
    for (const { save, answer, name } of rows) {
      await t.test(name, async () => {
        await toEmptyEntry(page);
        await holdAnswers(page, save.command);
        const held = await heldSoFar(page, save.command);
        try {
          await save.open(page);
          await page.getByRole("button", { name: save.name }).click();
          await heldCalls(page, save.command, held + 1);
          await page.getByRole("button", { name: "Back" }).click();
          await box(page).fill(kSecond);
          await page.getByRole("button", { name: "Check" }).click();
          await page.locator('[data-form="preview"]').waitFor();
        } finally {
          // Answered whatever happened above, so that the next row starts with nothing held.
          if ((await heldSoFar(page, save.command)) > held) await answerHeld(page, save.command, answer);
        }
        assert.equal(await shownForm(page), "preview", "the late answer took the screen");
        assert.match(await page.locator(".import-view").innerText(), /Server\s+second\.example:443/);
        assert.equal(await alertCount(page), 0, "the late answer's error shows under the newer preview");
        assert.equal(await page.getByRole("button", { name: "Save and select" }).isDisabled(), false);
      });
    }

    // The newer preview saves as usual.
    await setAnswer(page, "save_import", { state: idle });
    await page.getByRole("button", { name: "Save and select" }).click();
    await page.locator(".connection-view").waitFor();
    assert.deepEqual((await calls(page, "save_import")).map((a) => a.text), [kFirst, kFirst, kSecond]);
    await page.context().close();
  });

  it("one press, one command: two clicks before the page redraws send one save", async (t) => {
    const page = await openWithFirstCopied();
    for (const save of kSaves) {
      await t.test(save.name, async () => {
        await toEmptyEntry(page);
        await holdAnswers(page, save.command);
        const held = await heldSoFar(page, save.command);
        try {
          await save.open(page);
          // Both clicks in one task: the button is not yet redrawn as disabled for the second.
          await page.evaluate((label) => {
            const button = [...document.querySelectorAll(".import-view button")].find((b) => b.textContent.trim() === label);
            button.click();
            button.click();
          }, save.name);
          await heldCalls(page, save.command, held + 1);
          await pageTasksDone(page);
          assert.equal(await page.getByRole("button", { name: save.name }).isDisabled(), true, "enabled while the save runs");
        } finally {
          for (let answered = held; answered < (await heldSoFar(page, save.command)); answered++) await answerHeld(page, save.command, { state: idle });
        }
        await page.locator(".connection-view").waitFor();
        assert.equal((await calls(page, save.command)).length, 1, "sent more than once");
      });
    }
    await page.context().close();
  });

  it("a link handed over during a save is checked and stays; a handed link once saved is not checked again", async (t) => {
    const page = await openWithFirstCopied();
    await holdAnswers(page, "save_import");
    const handOver = (text) => page.evaluate((link) => window.__bus.fire("open-link", { text: link, fileName: null }), text);
    await toPreviewOfFirst(page);
    await page.getByRole("button", { name: "Save and select" }).click();
    await heldCalls(page, "save_import", 1);
    await handOver(kSecond);
    await page.locator('[data-form="preview"]').getByText("second.example:443").waitFor();
    await answerHeld(page, "save_import", { state: idle });
    assert.equal(await shownForm(page), "preview", "the first save's answer left the handed link's preview");
    assert.match(await page.locator(".import-view").innerText(), /Server\s+second\.example:443/);

    // Saved, whether the user stayed or went, the handed link is done with.
    const leaving = [
      ["saved on the screen", async () => {}, ".connection-view"],
      ["Back before the answer", () => page.getByRole("button", { name: "Back" }).click(), '.import-view[data-form="entry"]'],
      ["the sidebar before the answer", () => page.click('.nav-button[data-view="locations"]'), '.page-card[data-view="locations"]'],
    ];
    for (const [index, [name, leave, shownAfter]] of leaving.entries()) {
      await t.test(name, async () => {
        if (index > 0) {
          await toEmptyEntry(page);
          await handOver(kSecond);
          await page.locator('[data-form="preview"]').waitFor();
        }
        const held = await heldSoFar(page, "save_import");
        try {
          await page.getByRole("button", { name: "Save and select" }).click();
          await heldCalls(page, "save_import", held + 1);
          await leave();
        } finally {
          if ((await heldSoFar(page, "save_import")) > held) await answerHeld(page, "save_import", { state: idle });
        }
        assert.equal(await page.locator(shownAfter).count(), 1, `not shown after the answer: ${shownAfter}`);
        const checks = (await calls(page, "parse_import")).length;
        await page.click('.nav-button[data-view="locations"]');
        await page.click('.nav-button[data-view="import"]');
        await page.locator(".import-view").waitFor();
        assert.equal(await shownForm(page), "entry");
        assert.equal((await calls(page, "parse_import")).length, checks, "the saved link was checked again");
      });
    }
    await page.context().close();
  });

  it("a picture the page cannot read at all shows that it could not be opened", async () => {
    const page = await openImport();
    const thrown = [];
    page.on("pageerror", (error) => thrown.push(error.message));
    await page.evaluate(() => {
      window.Worker = function Worker() {
        throw new DOMException("refused", "SecurityError");
      };
      CanvasRenderingContext2D.prototype.getImageData = () => {
        throw new RangeError("out of memory");
      };
    });
    const blank = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 40;
      return canvas.toDataURL("image/png");
    });
    await page.setInputFiles('input[data-input="picture"]', { name: "photo.png", mimeType: "image/png", buffer: Buffer.from(blank.split(",")[1], "base64") });
    await page.waitForFunction(() => !document.querySelector(".import-sources button[aria-busy]"));
    await page.locator('.import-view [role="alert"]').waitFor({ timeout: 5000 });
    assert.equal(await errorLine(page), "The image could not be opened.");
    assert.deepEqual(thrown, []);
    await page.context().close();
  });
});

describe("names from third parties", () => {
  it("in Arabic a Latin name in the name box keeps its own direction", async () => {
    const preview = { ...kPreview, suggestedName: "Office server.", requiresCredentials: false };
    const page = await openImport({ storage: { "zorv.language": "ar" }, answers: { launch_argument: { resolve: { text: "vless://id@h:443#x", fileName: null } }, parse_import: { resolve: preview } } });
    await page.locator('[data-form="preview"]').waitFor();
    const nameBox = page.locator('[data-form="preview"] label input[type="text"]').first();
    assert.equal(await nameBox.inputValue(), "Office server.");
    assert.equal(await nameBox.evaluate((b) => getComputedStyle(b).direction), "ltr");
    // Emptied, the box follows the page again (WebKit reads an empty automatic box as left to right).
    await nameBox.fill("");
    assert.equal(await nameBox.evaluate((b) => getComputedStyle(b).direction), "rtl");
    await page.context().close();
  });
});
