// Serves the built page on loopback and opens it in Debian's Chromium with a scripted bridge in place
// of the desktop shell.
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
export const distDir = process.env.ZORV_PAGE_DIST_DIR ?? join(here, "../../build/ui/dist");
const uiDir = process.env.ZORV_PAGE_UI_DIR ?? join(here, "../../ui");
const { chromium } = createRequire(join(uiDir, "package.json"))("playwright-core");

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png", ".webp": "image/webp" };

export async function readFixture(name) {
  return JSON.parse(await readFile(join(here, "fixtures", `${name}.json`), "utf8"));
}

/** A static server of the built page on 127.0.0.1; whole files only, as the shell serves them. */
export async function servePage() {
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    const file = normalize(join(distDir, path === "/" ? "index.html" : path));
    if (!file.startsWith(distDir)) return response.writeHead(403).end();
    try {
      const body = await readFile(file);
      response.writeHead(200, { "content-type": kTypes[extname(file)] ?? "application/octet-stream" }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/index.html`, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Debian's headless build of Chromium (same engine, no window system) opens a page in about a third of
// the full browser's time; the full one serves where the headless build is not installed.
const kHeadlessShell = "/usr/bin/chromium-headless-shell";
const defaultChromium = () => (existsSync(kHeadlessShell) ? kHeadlessShell : "/usr/bin/chromium");

export async function launchBrowser() {
  // Playwright gives each launch a fresh, temporary profile directory.
  return chromium.launch({
    executablePath: process.env.ZORV_CHROMIUM ?? defaultChromium(),
    headless: true,
    args: [
      "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync",
    ],
  });
}

/**
 * The stand-in for the shell's bridge, run in the page before its script. It logs every call, answers
 * `get_state` and the state commands with the current snapshot, answers or rejects other commands as
 * scripted (also by an argument's value), holds a command's answers while told to, and lets a test fire
 * "open-link".
 */
function installScriptedBridge({ state, answers, storage, languages }) {
  for (const [key, value] of Object.entries(storage ?? {})) localStorage.setItem(key, value);
  if (languages) Object.defineProperty(navigator, "languages", { get: () => languages });
  const listeners = [];
  const heldWaiters = new Set();
  const bus = {
    log: [],
    state,
    answers: answers ?? {},
    // Calls of a command scripted {hold: true}, oldest first, each waiting for `answerHeld`.
    held: [],
    setState(next) {
      bus.state = next;
    },
    fire(event, payload) {
      for (const listener of listeners) if (listener.event === event) listener.callback(payload);
    },
    /** Resolves once `count` calls of `name` have been held in all (answered ones included). */
    whenHeld(name, count) {
      return new Promise((resolve) => {
        const check = () => bus.log.filter((call) => call.name === name && call.held).length >= count && (heldWaiters.delete(check), resolve(), true);
        if (!check()) heldWaiters.add(check);
      });
    },
    /** Answers the oldest held call of `name`: as scripted by `answer` ({resolve}, {reject}, {state}), else as if never held. */
    answerHeld(name, answer) {
      const index = bus.held.findIndex((call) => call.name === name);
      if (index < 0) throw new Error(`no held call of ${name}`);
      const [call] = bus.held.splice(index, 1);
      answerOf(name, call.args, answer ?? {}).then(call.resolve, call.reject);
    },
  };
  const answerOf = (name, args, scripted) => {
    if (scripted && "reject" in scripted) return Promise.reject(scripted.reject);
    if (scripted && "state" in scripted) bus.state = scripted.state;
    if (scripted && "resolve" in scripted) return Promise.resolve(structuredClone(scripted.resolve));
    // {byArg: [key, table]}: the answer for the argument's value, null for any other.
    if (scripted && "byArg" in scripted) {
      const [key, table] = scripted.byArg;
      const answer = table[args?.[key]];
      return answer && typeof answer === "object" && "reject" in answer ? Promise.reject(answer.reject) : Promise.resolve(answer ?? null);
    }
    if (kStateCommands.has(name)) return Promise.resolve(structuredClone(bus.state));
    return Promise.resolve(null);
  };
  const kStateCommands = new Set([
    "get_state", "connect", "disconnect", "select", "dismiss_prompt", "refresh_if_stale", "refresh_locations",
    "save_import", "delete_imported", "add_server_list", "delete_server_list", "install_helper",
    "set_split_enabled", "add_split_apps", "remove_split_app", "answer_split_recommendation",
  ]);
  window.__bus = bus;
  window.__zorvBridge = {
    invoke(name, args) {
      const scripted = bus.answers[name];
      const held = Boolean(scripted?.hold);
      bus.log.push({ name, args, at: Date.now(), held });
      if (held) {
        return new Promise((resolve, reject) => {
          bus.held.push({ name, args, resolve, reject });
          for (const check of [...heldWaiters]) check();
        });
      }
      return answerOf(name, args, scripted);
    },
    listen(event, callback) {
      const entry = { event, callback };
      listeners.push(entry);
      return Promise.resolve(() => listeners.splice(listeners.indexOf(entry), 1));
    },
    assetUrl: (path) => `asset://localhost/${encodeURIComponent(path)}`,
  };
}

// Pages whose timers and frames the fake clock drives.
const kClockInstalled = new WeakMap();

/** A page in its own context (own storage) with the scripted bridge; `clock` installs fake timers first. */
export async function openPage(browser, url, { state, answers, storage, languages, clock = false, colorScheme = "dark", size = { width: 1120, height: 740 } }) {
  const context = await browser.newContext({ viewport: size, colorScheme, reducedMotion: "reduce" });
  const page = await context.newPage();
  if (clock) await page.clock.install({ time: new Date("2030-06-01T12:00:00Z") });
  kClockInstalled.set(page, clock);
  await page.addInitScript(installScriptedBridge, { state, answers, storage, languages });
  await page.goto(url);
  await page.locator(".shell").waitFor();
  return page;
}

export const busLog = (page) => page.evaluate(() => window.__bus.log.map(({ name, args, at }) => ({ name, args, at })));
export const setState = (page, state) => page.evaluate((next) => window.__bus.setState(next), state);
export const setAnswer = (page, name, answer) => page.evaluate(([n, a]) => (window.__bus.answers[n] = a), [name, answer]);

/** From now on the page's calls of `name` wait until the test answers them with `answerHeld`. */
export const holdAnswers = (page, name) => setAnswer(page, name, { hold: true });
/** Waits until `count` calls of `name` have been held since the page opened. */
export const heldCalls = (page, name, count = 1) => page.evaluate(([n, c]) => window.__bus.whenHeld(n, c), [name, count]);
/**
 * Answers the oldest held call of `name` ({resolve}, {reject}, {state}, or nothing for the usual answer),
 * then lets the page deal with it: its promise callbacks and the renders they cause. Effects that wait
 * for a frame still need one (under an installed clock, `page.clock.runFor`).
 */
export async function answerHeld(page, name, answer) {
  await page.evaluate(([n, a]) => window.__bus.answerHeld(n, a), [name, answer]);
  await pageTasksDone(page);
}

/**
 * Returns after the page's effects of what just happened ran: a few rounds of its task queue, which the
 * installed fake clock does not hold back, after two frames where no fake clock holds frames back (under
 * one, the test drives effects with `page.clock.runFor`).
 */
export async function pageTasksDone(page) {
  // Without the fake clock, effects run after the next frame: wait for two, as Preact's do.
  const frames = kClockInstalled.get(page) ? 0 : 2;
  await page.evaluate(
    (frameCount) =>
      new Promise((resolve) => {
        const channel = new MessageChannel();
        let rounds = 0;
        channel.port1.onmessage = () => (++rounds < 5 ? channel.port2.postMessage(0) : resolve());
        const tasks = () => channel.port2.postMessage(0);
        const frame = (left) => (left === 0 ? tasks() : requestAnimationFrame(() => setTimeout(() => frame(left - 1))));
        frame(frameCount);
      }),
    frames,
  );
}

/** Controls in view that a screen reader could not name: no label, text, aria-label, title or placeholder. */
export const unnamedControls = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("button, input, select, textarea, [role=switch], [role=radio]")]
      .filter((el) => el.getAttribute("aria-hidden") !== "true" && el.type !== "hidden" && getComputedStyle(el).display !== "none")
      .filter((el) => {
        const byIds = (el.getAttribute("aria-labelledby") ?? "").split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? "").join("");
        const byLabels = [...(el.labels ?? [])].map((l) => l.textContent).join("");
        const own = el.tagName === "BUTTON" ? el.textContent : "";
        return [el.getAttribute("aria-label"), byIds, byLabels, own, el.getAttribute("title"), el.getAttribute("placeholder")].every((t) => !t?.trim());
      })
      .map((el) => el.outerHTML.slice(0, 120)),
  );

/**
 * Registers one server and one browser for the test file that calls it (node:test's before/after);
 * the returned object's `browser` and `url` are set once they are up.
 */
export function useBrowser({ before, after }) {
  const shared = { browser: undefined, url: undefined };
  let server;
  before(async () => {
    server = await servePage();
    shared.url = server.url;
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await server?.close();
  });
  return shared;
}
