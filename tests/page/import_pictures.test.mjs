// The import screen's QR codes in Chromium: codes read from generated pictures in the decoding worker,
// and what a search may still change once the user did something else.
import assert from "node:assert/strict";
import { once } from "node:events";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { setAnswer, useBrowser } from "./harness.mjs";
import { alertCount, box, boxText, calls, errorLine, openImport as openImportOf, previewOf, shownForm, toEmptyEntry } from "./importTools.mjs";

const uiDir = process.env.ZORV_PAGE_UI_DIR ?? fileURLToPath(new URL("../../ui", import.meta.url));
const qrcode = createRequire(join(uiDir, "package.json"))("qrcode-generator");

const shared = useBrowser({ before, after });
const openImport = (options) => openImportOf(shared, options);

describe("QR codes", () => {
  /** A PNG of the given size with the QR code of `text` drawn in its middle (or none), made in the page. */
  async function picture(page, { width, height, text, inverted = false }) {
    let modules = null;
    if (text) {
      const qr = qrcode(0, "M");
      qr.addData(text);
      qr.make();
      const n = qr.getModuleCount();
      modules = Array.from({ length: n }, (_, r) => Array.from({ length: n }, (_, c) => qr.isDark(r, c)));
    }
    const dataUrl = await page.evaluate(
      ({ width, height, modules, inverted }) => {
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        const ctx = canvas.getContext("2d");
        const [light, dark] = inverted ? ["#000", "#fff"] : ["#fff", "#000"];
        ctx.fillStyle = light;
        ctx.fillRect(0, 0, width, height);
        if (modules) {
          const cell = Math.floor((Math.min(width, height) * 0.6) / modules.length);
          const x0 = Math.floor((width - cell * modules.length) / 2);
          const y0 = Math.floor((height - cell * modules.length) / 2);
          ctx.fillStyle = dark;
          modules.forEach((row, r) => row.forEach((on, c) => on && ctx.fillRect(x0 + c * cell, y0 + r * cell, cell, cell)));
        }
        return canvas.toDataURL("image/png");
      },
      { width, height, modules, inverted },
    );
    return { name: "photo.png", mimeType: "image/png", buffer: Buffer.from(dataUrl.split(",")[1], "base64") };
  }

  const qrButton = (page) => page.getByRole("button", { name: "QR code" });
  const noCodeShown = (page) => page.waitForFunction(() => /No QR code/.test(document.querySelector('.import-view [role="alert"]')?.textContent ?? ""));

  /**
   * The import view with the decoding worker started (by a first picture without a code) and the sizes
   * it decodes pictures at recorded from then on; `worker` runs code in the worker itself. The page
   * counts the worker's answers once it has dealt with each (`answersDealtWith`), and the worker holds
   * each picture's decoding while told to (`holdDecodes`, `heldDecodes`, `releaseDecode`).
   */
  async function openWithDecodeSizes() {
    const page = await openImport({ answers: { parse_import: { reject: { error: "MALFORMED", detail: null } } } });
    await page.evaluate(() => {
      window.__qrAnswers = 0;
      const NativeWorker = window.Worker;
      window.Worker = class extends NativeWorker {
        constructor(...args) {
          super(...args);
          // Heard before the page's own handler; counted in a later task, after the page dealt with it.
          this.addEventListener("message", () => setTimeout(() => window.__qrAnswers++));
        }
      };
    });
    const started = page.waitForEvent("worker");
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 1, height: 1 }));
    const worker = await started;
    await noCodeShown(page);
    await worker.evaluate(() => {
      self.__decodeSizes = [];
      const original = OffscreenCanvasRenderingContext2D.prototype.getImageData;
      OffscreenCanvasRenderingContext2D.prototype.getImageData = function (...args) {
        self.__decodeSizes.push([args[2], args[3]]);
        return original.apply(this, args);
      };
      const decode = self.createImageBitmap;
      self.__hold = { holding: false, held: [], listeners: new Set() };
      self.createImageBitmap = (picture) => {
        if (!self.__hold.holding) return decode(picture);
        return new Promise((resume) => {
          self.__hold.held.push(() => resume(decode(picture)));
          for (const listener of self.__hold.listeners) listener();
        });
      };
    });
    page.decodeSizes = () => worker.evaluate(() => self.__decodeSizes);
    page.worker = worker;
    return page;
  }

  const holdDecodes = (page) => page.worker.evaluate(() => (self.__hold.holding = true));
  /** Whether the worker came to hold `count` pictures within 20 s. */
  const heldDecodes = (page, count) =>
    page.worker.evaluate(
      (n) =>
        new Promise((resolve) => {
          const finish = (held) => {
            clearTimeout(timer);
            self.__hold.listeners.delete(check);
            resolve(held);
          };
          const check = () => self.__hold.held.length >= n && finish(true);
          const timer = setTimeout(() => finish(false), 20_000);
          self.__hold.listeners.add(check);
          check();
        }),
      count,
    );
  /** Lets the oldest held picture be decoded and waits until the page has dealt with its answer. */
  async function releaseDecode(page) {
    const answered = await page.evaluate(() => window.__qrAnswers);
    await page.worker.evaluate(() => self.__hold.held.shift()());
    await page.waitForFunction((n) => window.__qrAnswers > n, answered);
  }
  /** Releases whatever pictures a row left held, so that the next row starts with none. */
  async function releaseHeldDecodes(page) {
    while (await page.worker.evaluate(() => self.__hold.held.length > 0)) await releaseDecode(page);
  }

  const decodeSizes = (page) => page.decodeSizes();
  const kPasted = "vless://11111111-2222-3333-4444-555555555555@pasted.example:443#Pasted";
  const kScanned = "trojan://pw@scanned.example:443";
  /** The view whose worker holds each picture's decoding, with kPasted on the clipboard; kPasted and kScanned check fine. */
  async function openHoldingPictures() {
    const page = await openWithDecodeSizes();
    await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.evaluate((text) => navigator.clipboard.writeText(text), kPasted);
    await setAnswer(page, "parse_import", { byArg: ["text", { [kPasted]: previewOf("pasted.example"), [kScanned]: previewOf("scanned.example") }] });
    await holdDecodes(page);
    return page;
  }
  const checkedTexts = (page) => page.waitForFunction(() => window.__bus.log.some((c) => c.name === "parse_import"));

  it("a code in a 4000 × 3000 photo is read from a 1600 × 1200 copy and checked as QR", async () => {
    const page = await openWithDecodeSizes();
    const link = "vless://11111111-2222-3333-4444-555555555555@qr.example:443?security=tls#QR";
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 4000, height: 3000, text: link }));
    await checkedTexts(page);
    await page.waitForFunction(() => /damaged/.test(document.querySelector('.import-view [role="alert"]')?.textContent ?? ""));
    assert.deepEqual(await decodeSizes(page), [[1600, 1200]]);
    assert.deepEqual(await calls(page, "parse_import"), [{ text: link, fileName: null }]);
    assert.equal(await box(page).inputValue(), link, "a scanned text stays for editing after a failure");
    await page.context().close();
  });

  it("a light-on-dark code is read too; a 10 × 10 picture is read at its own size; a broken file is unreadable", async () => {
    const page = await openWithDecodeSizes();
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 300, height: 300, text: "trojan://pw@t.example:443", inverted: true }));
    await checkedTexts(page);
    assert.deepEqual(await calls(page, "parse_import"), [{ text: "trojan://pw@t.example:443", fileName: null }]);

    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 10, height: 10 }));
    await noCodeShown(page);
    assert.deepEqual((await decodeSizes(page)).at(-1), [10, 10]);

    await page.setInputFiles('input[data-input="picture"]', { name: "photo.png", mimeType: "image/png", buffer: Buffer.from("not a picture") });
    await page.waitForFunction(() => /could not be opened/.test(document.querySelector('.import-view [role="alert"]')?.textContent ?? ""));
    assert.equal(await errorLine(page), "The image could not be opened.");
    await page.context().close();
  });

  /**
   * Blocks the worker's thread inside a request that a server of the test answers only when the
   * returned call says so: nothing sent to the worker can end before the test has used the page. The
   * server goes with the test, whether it passed or not.
   */
  async function blockWorker(page, t) {
    const held = [];
    const holder = createServer((_request, response) => held.push(response));
    t.after(() => {
      for (const response of held) response.end();
      holder.closeAllConnections();
      return new Promise((resolve) => holder.close(resolve));
    });
    await new Promise((resolve) => holder.listen(0, "127.0.0.1", resolve));
    const requested = once(holder, "request").then(() => "held");
    const blocking = page.worker.evaluate((url) => {
      const request = new XMLHttpRequest();
      request.open("GET", url, false);
      try {
        request.send();
      } catch {
        // Answered without CORS headers: only the wait mattered.
      }
    }, `http://127.0.0.1:${holder.address().port}/hold`);
    assert.equal(await Promise.race([requested, blocking.then(() => "ended")]), "held", "the worker's request ended unheld");
    return async () => {
      held[0].end();
      await blocking;
    };
  }

  it("a picture's late answer gives way to a paste that came after it, with a code or without", async (t) => {
    const page = await openHoldingPictures();
    const cases = [
      ["a code", { width: 300, height: 300, text: kScanned }],
      ["no code", { width: 300, height: 300 }],
    ];
    for (const [name, drawn] of cases) {
      await t.test(name, async () => {
        await toEmptyEntry(page);
        const checks = (await calls(page, "parse_import")).length;
        try {
          await page.setInputFiles('input[data-input="picture"]', await picture(page, drawn));
          assert.equal(await heldDecodes(page, 1), true, "the worker never got the picture");
          await page.getByRole("button", { name: "Paste" }).click();
          await page.locator('[data-form="preview"]').waitFor();
        } finally {
          await releaseHeldDecodes(page);
        }
        assert.match(await page.locator(".import-view").innerText(), /Server\s+pasted\.example:443/);
        assert.equal(await alertCount(page), 0, "an error under the pasted preview");
        assert.deepEqual((await calls(page, "parse_import")).slice(checks).map((a) => a.text), [kPasted]);
      });
    }
    await toEmptyEntry(page);
    await page.getByRole("button", { name: "Paste" }).click();
    await page.getByRole("button", { name: "Save and select" }).click();
    await page.locator(".connection-view").waitFor();
    assert.deepEqual((await calls(page, "save_import")).map((a) => [a.text, a.source]), [[kPasted, "CLIPBOARD"]]);
    await page.context().close();
  });

  it("a change of the box's text takes over from a picture's search: the text stays, the picture's code or error never shows", async (t) => {
    const page = await openHoldingPictures();
    const kDropped = "ss://dropped@drop.example:8388";
    // Text to drag into the box, above the page's own layers.
    await page.evaluate((text) => {
      const source = document.createElement("p");
      source.id = "drag-source";
      source.textContent = "drag me";
      source.draggable = true;
      source.style = "position: fixed; top: 0; left: 300px; z-index: 1000; background: #fff";
      source.addEventListener("dragstart", (event) => event.dataTransfer.setData("text/plain", text));
      document.body.append(source);
    }, kDropped);
    const changes = [
      ["typed", () => box(page).pressSequentially("typed"), "typed"],
      ["pasted by Ctrl+V", async () => {
        await box(page).focus();
        await page.keyboard.press("Control+V");
      }, kPasted],
      ["dropped", () => page.dragAndDrop("#drag-source", ".import-view textarea"), kDropped],
    ];
    const pictures = [
      ["a code", { width: 300, height: 300, text: kScanned }],
      ["no code", { width: 300, height: 300 }],
    ];
    for (const [change, makeChange, wantText] of changes) {
      for (const [drawnName, drawn] of pictures) {
        await t.test(`${change}, a picture with ${drawnName}`, async () => {
          await toEmptyEntry(page);
          const checks = (await calls(page, "parse_import")).length;
          let spinnerAfterChange;
          try {
            await page.setInputFiles('input[data-input="picture"]', await picture(page, drawn));
            assert.equal(await heldDecodes(page, 1), true, "the worker never got the picture");
            assert.equal(await qrButton(page).getAttribute("aria-busy"), "true");
            await makeChange();
            assert.equal(await box(page).inputValue(), wantText);
            spinnerAfterChange = await qrButton(page).getAttribute("aria-busy");
          } finally {
            await releaseHeldDecodes(page);
          }
          assert.equal(await boxText(page), wantText, "the picture's answer replaced the text");
          assert.equal(await shownForm(page), "entry");
          assert.equal(await alertCount(page), 0, "the picture's answer shows an error");
          assert.deepEqual((await calls(page, "parse_import")).slice(checks), [], "the picture's code was checked");
          assert.equal(spinnerAfterChange, null, "the search's spinner outlived the change");
        });
      }
    }
    await page.context().close();
  });

  it("a picture chosen after a superseded one is searched, and the superseded search's end leaves its spinner", async () => {
    const page = await openHoldingPictures();
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 300, height: 300 }));
    assert.equal(await heldDecodes(page, 1), true, "the worker never got the first picture");
    await page.getByRole("button", { name: "Paste" }).click();
    await page.getByRole("button", { name: "Back" }).click();
    assert.equal(await qrButton(page).getAttribute("aria-busy"), null, "the superseded picture's spinner still shows");
    assert.equal(await qrButton(page).isDisabled(), false);

    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 300, height: 300, text: kScanned }));
    assert.equal(await heldDecodes(page, 2), true, "the worker never got the second picture");
    assert.equal(await qrButton(page).getAttribute("aria-busy"), "true");
    await releaseDecode(page);
    assert.equal(await qrButton(page).getAttribute("aria-busy"), "true", "the first search's end took the second one's spinner");
    assert.equal(await page.locator('.import-view [role="alert"]').count(), 0, "the first picture's missing code was reported");
    await releaseDecode(page);
    await page.locator('[data-form="preview"]').waitFor();
    assert.match(await page.locator(".import-view").innerText(), /Server\s+scanned\.example:443/);
    assert.deepEqual((await calls(page, "parse_import")).map((a) => a.text), [kPasted, kScanned]);
    await page.context().close();
  });

  it("a large picture is searched off the page's thread: the button shows busy, the page answers, and the code is read", async (t) => {
    const page = await openWithDecodeSizes();
    const link = "vless://11111111-2222-3333-4444-555555555555@large.example:443?security=tls#Large";
    const large = await picture(page, { width: 6000, height: 4000, text: link });
    const unblock = await blockWorker(page, t);

    await page.setInputFiles('input[data-input="picture"]', large);
    await page.locator('.import-sources button[aria-busy="true"]').waitFor();
    assert.equal(await qrButton(page).isDisabled(), true);
    assert.equal(await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true)))), true);
    assert.equal(await page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(true), 10))), true);
    assert.deepEqual(await calls(page, "parse_import"), [], "nothing was decoded yet");
    // Typing answers at once, and the typed text takes over from the search.
    const typed = "typed while the picture is searched";
    await box(page).fill(typed);
    assert.equal(await box(page).inputValue(), typed);
    const spinnerAfterTyping = await qrButton(page).getAttribute("aria-busy");
    const answered = await page.evaluate(() => window.__qrAnswers);
    await unblock();
    await page.waitForFunction((n) => window.__qrAnswers > n, answered);
    assert.deepEqual(await decodeSizes(page), [[1600, 1067]]);
    assert.deepEqual(await calls(page, "parse_import"), [], "the superseded search's code was checked");
    assert.equal(await box(page).inputValue(), typed);
    assert.equal(spinnerAfterTyping, null, "the search's spinner outlived the typing");

    // Left alone, the same picture's code is read and checked.
    await page.setInputFiles('input[data-input="picture"]', large);
    await checkedTexts(page);
    assert.deepEqual(await calls(page, "parse_import"), [{ text: link, fileName: null }]);
    await page.waitForFunction(() => !document.querySelector(".import-sources button[aria-busy]"));
    assert.equal(await qrButton(page).isDisabled(), false);

    // A large picture without a code.
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 6000, height: 4000 }));
    await noCodeShown(page);
    assert.equal(await errorLine(page), "No QR code was found in the image.");
    assert.equal(await qrButton(page).isDisabled(), false);
    await page.context().close();
  });

  it("where no worker can be started the page reads the code itself", async () => {
    const page = await openImport({ answers: { parse_import: { reject: { error: "MALFORMED", detail: null } } } });
    await page.evaluate(() => {
      window.Worker = function Worker() {
        throw new DOMException("refused", "SecurityError");
      };
    });
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 300, height: 300, text: "trojan://pw@page.example:443" }));
    await checkedTexts(page);
    assert.deepEqual(await calls(page, "parse_import"), [{ text: "trojan://pw@page.example:443", fileName: null }]);
    await page.setInputFiles('input[data-input="picture"]', await picture(page, { width: 40, height: 40 }));
    await noCodeShown(page);
    await page.context().close();
  });
});
