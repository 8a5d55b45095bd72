#!/usr/bin/env python3
"""zorv-vpn's page as a screen reader reads it: the real window under a private Xvfb, its accessibility
tree read over AT-SPI, in English and in Arabic.

Run under dbus-run-session: the session bus carries only the accessibility bus launcher. The program
itself gets no session bus (so its vault key lives in a key file), only the accessibility bus's
address, and no NO_AT_BRIDGE (which would keep GTK off that bus).

Usage: accessibility_e2e_test.py <zorv-vpn-driven-ui> <ui/src/i18n> <screenshot dir>
"""
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

kProgram, kDictionaries, kScreenshotDir = (os.path.abspath(arg) if arg else "" for arg in (sys.argv[1:4] + ["", "", ""])[:3])
del sys.argv[1:4]  # the rest is unittest's


def stop_group(process):
    """Ends a process started in a session of its own, with whatever it started."""
    try:
        os.killpg(process.pid, 9)
    except ProcessLookupError:
        pass
    process.wait()


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 1)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    return xvfb, ":" + number.decode().strip()


class DrivenProgram:
    """zorv-vpn-driven-ui over its standard input and output (see window_test_driver.hpp)."""

    def __init__(self, argv, env, cwd):
        self.process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, start_new_session=True, text=True)
        self.lines = []
        self.changed = threading.Condition()
        self.next_id = 1
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def wait_line(self, matches, limit=60.0):
        deadline = time.monotonic() + limit
        with self.changed:
            while True:
                for i, line in enumerate(self.lines):
                    if matches(line):
                        del self.lines[i]
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    return None
                self.changed.wait(left)

    def eval(self, body):
        request_id = str(self.next_id)
        self.next_id += 1
        self.process.stdin.write(f"eval {request_id} {body}\n")
        self.process.stdin.flush()
        line = self.wait_line(lambda l: l.startswith(f"result {request_id} "), 30.0)
        if line is None or not line.startswith(f"result {request_id} ok "):
            raise AssertionError(f"eval failed: {line}")
        return json.loads(line[len(f"result {request_id} ok "):])

    def stop(self):
        stop_group(self.process)
        self.reader.join(5)
        self.process.stdin.close()
        self.process.stdout.close()


def wait_until(condition, limit, pace):
    """Calls condition() until it gives a true value, which it returns, or `limit` seconds have passed
    (None): the one polling loop here, for what announces itself by no event we can wait on."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value or None
        time.sleep(pace)


def walk_tree(Atspi, root):
    """Every node under root, depth first, as (role, name, text, node)."""
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            text = Atspi.Text.get_text(node, 0, -1) if "Text" in node.get_interfaces() else ""
            found.append((node.get_role_name(), (node.get_name() or "").strip(), (text or "").strip(), node))
            count = node.get_child_count()
        except Exception:  # a node that went away during the walk
            continue
        stack.extend(c for c in (node.get_child_at_index(i) for i in reversed(range(count))) if c is not None)
    return found


def accessibility_bus_address():
    """The launcher's accessibility bus, asked on the session bus once the launcher owns its name there
    (it publishes nothing on the display)."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    owned = []

    def appeared(*_):
        owned.append(True)
        loop.quit()

    watch = Gio.bus_watch_name_on_connection(bus, "org.a11y.Bus", Gio.BusNameWatcherFlags.NONE, appeared, None)
    limit = GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if owned:
        GLib.source_remove(limit)
    Gio.bus_unwatch_name(watch)
    if not owned:
        raise AssertionError("the accessibility bus launcher never took its name on the session bus")
    reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None,
                          Gio.DBusCallFlags.NONE, 2000, None)
    return reply.unpack()[0]


def dictionary(language):
    texts = {}
    for part in ("desktop", "shared"):  # the shared map wins, as in the page
        with open(os.path.join(kDictionaries, language, part + ".json"), encoding="utf-8") as f:
            texts.update(json.load(f))
    return texts


def subtree_texts(Atspi, node):
    return [text for _, name, own, _ in walk_tree(Atspi, node) for text in (name, own) if text]


class AccessibilityTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("run under dbus-run-session")
        cls.xvfb, cls.display = start_xvfb()
        cls.addClassCleanup(stop_group, cls.xvfb)
        # The launcher runs the accessibility bus (a dbus-daemon of its own) and publishes its address.
        cls.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                        env={**os.environ, "DISPLAY": cls.display}, start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.addClassCleanup(stop_group, cls.launcher)
        os.environ["DISPLAY"] = cls.display
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
        cls.Atspi = Atspi
        cls.bus_address = accessibility_bus_address()
        # Once only: a second call answers "already initialised" whatever the first did.
        if Atspi.init() != 0:
            raise AssertionError("AT-SPI did not initialise on the accessibility bus")
        cls.make_home()

    @classmethod
    def make_home(cls):
        """A home whose store cannot be saved, so a command that saves fails and the banner shows."""
        cls.root = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.root.cleanup)
        cls.home = os.path.join(cls.root.name, "home")
        cls.runtime_dir = os.path.join(cls.root.name, "run")
        os.makedirs(cls.runtime_dir, mode=0o700)
        # The first start makes the key; a key is never made beside a store file that may exist.
        first = DrivenProgram([kProgram], cls.environment("en"), cls.root.name)
        started = first.wait_line(lambda l: l.startswith("answered get_state ok"))
        first.stop()
        if started is None:
            raise AssertionError("the first start gave no state")
        cls.write_support_conversation()
        # Saves write "store.tmp" first and rename it over the store file; a folder there stops them.
        os.makedirs(os.path.join(cls.home, ".local/share/zorv-vpn/store.tmp/blocked"))

    @classmethod
    def write_support_conversation(cls):
        """A stored conversation, all read: an English reply and an Arabic message, each long enough to wrap."""
        messages = [
            {"id": 1, "direction": "SUPPORT", "kind": "ANSWER", "reportId": None, "createdAt": "2026-12-10T11:02:00Z",
             "readAt": "2026-12-10T12:00:00Z",
             "text": "Hello! Please update to the newest version: https://example.com/download and tell us whether the connection holds."},
            {"id": 2, "direction": "USER", "kind": "PROBLEM", "reportId": None, "createdAt": "2026-12-11T08:00:00Z",
             "readAt": None,
             "text": "شكراً لكم، الاتصال يعمل الآن بعد التحديث، لكنه ينقطع أحياناً عندما أنتقل من شبكة المنزل إلى شبكة العمل."},
        ]
        store = {"schema": 1, "support": {"messages": messages, "readUpToId": 2, "refreshedAt": None, "loadFailed": False}}
        with open(os.path.join(cls.home, ".local/share/zorv-vpn/store.json"), "w", encoding="utf-8") as f:
            json.dump(store, f, ensure_ascii=False)

    @classmethod
    def environment(cls, language):
        return {"PATH": "/usr/bin:/bin", "HOME": cls.home, "XDG_RUNTIME_DIR": cls.runtime_dir, "DISPLAY": cls.display,
                "LANG": "C.UTF-8", "LANGUAGE": language, "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
                "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1", "AT_SPI_BUS_ADDRESS": cls.bus_address}

    def start_program(self, language):
        program = DrivenProgram([kProgram], self.environment(language), self.root.name)
        self.addCleanup(program.stop)
        self.assertIsNotNone(program.wait_line(lambda l: l.startswith("answered get_state ok")), "no state")
        return program

    def application(self, program):
        def joined():
            desktop = self.Atspi.get_desktop(0)
            apps = (desktop.get_child_at_index(i) for i in range(desktop.get_child_count()))
            return next((app for app in apps if app is not None and app.get_process_id() == program.process.pid), None)

        app = wait_until(joined, 20, 0.2)
        if app is None:
            self.fail("the program never joined the accessibility bus")
        return app

    def wait_for(self, app, found, what, limit=15.0):
        """Walks the tree until `found(nodes)` holds; nodes are (role, name, text, node)."""
        nodes = []

        def holds():
            nonlocal nodes
            app.clear_cache()
            nodes = walk_tree(self.Atspi, app)
            return found(nodes)

        if wait_until(holds, limit, 0.3):
            return nodes
        seen = sorted({text for _, name, own, _ in nodes for text in (name, own) if text})
        self.fail(f"{what} not in the accessibility tree; it holds: {seen}")

    def holds_role_with_text(self, nodes, role, want):
        return any(r == role and want in subtree_texts(self.Atspi, node) for r, _, _, node in nodes)

    def open_view(self, program, view):
        self.click(program, f'.nav-button[data-view="{view}"]')

    def click(self, program, selector):
        """Clicks the element once it is there (screens load on demand): the page waits for it with a
        MutationObserver, at most 15 s."""
        script = (f"const selector = {json.dumps(selector)};"
                  "const el = document.querySelector(selector) ?? await new Promise((resolve) => {"
                  "  const finish = (found) => { observer.disconnect(); clearTimeout(timer); resolve(found); };"
                  "  const observer = new MutationObserver(() => {"
                  "    const found = document.querySelector(selector); if (found) finish(found); });"
                  "  const timer = setTimeout(() => finish(null), 15000);"
                  "  observer.observe(document, {subtree: true, childList: true, attributes: true}); });"
                  "if (el) el.click(); return !!el;")
        self.assertTrue(program.eval(script), f"no {selector}")

    def screenshot(self, name):
        if kScreenshotDir:
            os.makedirs(kScreenshotDir, exist_ok=True)
            subprocess.run(["import", "-display", self.display, "-window", "root", os.path.join(kScreenshotDir, name)],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def check_language(self, language):
        texts = dictionary(language)
        program = self.start_program(language)
        app = self.application(program)
        zero = program.eval(f"return (0).toLocaleString('{language}');")

        # The status pill: a status bar that says whether the tunnel is up.
        status = texts["connection.disconnected"]
        self.wait_for(app, lambda nodes: self.holds_role_with_text(nodes, "status bar", status), f"status {status!r}")

        self.open_view(program, "settings")
        helper = [texts["linux.helper.missing"], texts["linux.helper.deb"]]
        self.wait_for(app, lambda nodes: all(any(t in (n, o) for _, n, o, _ in nodes) for t in helper), f"helper {helper}")

        self.open_view(program, "subscription")
        figures = [texts["referral.friendsCount"].replace("{0}", zero), texts["referral.bonusDaysCount"].replace("{0}", zero)]
        self.wait_for(app, lambda nodes: all(any(t in (n, o) for _, n, o, _ in nodes) for t in figures), f"figures {figures}")

        # Turning split tunnelling on saves the settings, which fails here: the banner is an alert with its text.
        self.open_view(program, "apps")
        selected = texts["macApps.selectedCount"].replace("{0}", zero)
        # The heading is upper-cased by its style, and WebKit reads it so.
        self.wait_for(app, lambda nodes: any(selected.upper() in (n.upper(), o.upper()) for _, n, o, _ in nodes),
                      f"count {selected!r}")
        self.click(program, ".apps-view [role=switch]")
        banner = texts["configImport.error.saveFailed"]
        self.wait_for(app, lambda nodes: self.holds_role_with_text(nodes, "notification", banner), f"banner {banner!r}")
        self.screenshot(f"readers-apps-{language}.png")

        self.open_view(program, "import")
        self.check_import_directions(program, "rtl" if language == "ar" else "ltr")
        self.screenshot(f"readers-import-{language}.png")

        # No service answers here: a refresh of the locations fails, and the status line says the list is old.
        self.open_view(program, "locations")
        self.click(program, ".locations-view .search-row .icon-button")
        stale = texts["route.refreshFailed"]
        self.wait_for(app, lambda nodes: self.holds_role_with_text(nodes, "status bar", stale), f"status {stale!r}")

        self.open_view(program, "help")
        self.click(program, ".help-view .row-button")
        # The box is described by its count of characters left.
        left = texts["linux.supportInbox.charsLeft"].replace("{0}", program.eval(f"return (4000).toLocaleString('{language}');"))
        self.wait_for(app, lambda nodes: any(r == "entry" and node.get_description() == left for r, _, _, node in nodes),
                      f"message box described by {left!r}")
        # No service answers here either: the conversation's refresh fails, and a status line says so.
        unread = texts["supportInbox.loadFailed"]
        self.wait_for(app, lambda nodes: self.holds_role_with_text(nodes, "status bar", unread), f"status {unread!r}")
        self.check_conversation(program)
        self.screenshot(f"readers-conversation-{language}.png")

    def check_conversation(self, program):
        """WebKit's drawing of the support dialog: each message's lines start on its own text's side (not the
        page's), and nothing of the screen behind shows through the dialog."""
        self.assertTrue(wait_until(lambda: program.eval("return document.querySelectorAll('.bubble-text').length;") >= 2,
                                   15, 0.1), "no messages in the dialog")
        lines = program.eval("""
            return [...document.querySelectorAll('.bubble-text')].map((p) => {
              const range = document.createRange();
              range.selectNodeContents(p);
              const rows = [];
              for (const box of [...range.getClientRects()].filter((b) => b.width > 0).sort((a, b) => a.top - b.top)) {
                const row = rows.find((r) => Math.abs(r.top - box.top) < 6);
                if (row) { row.left = Math.min(row.left, box.left); row.right = Math.max(row.right, box.right); }
                else rows.push({ top: box.top, left: box.left, right: box.right });
              }
              const own = p.getBoundingClientRect();
              const ltr = getComputedStyle(p).direction === "ltr";
              return { text: p.textContent.slice(0, 12), rows: rows.length,
                       offStart: rows.filter((r) => Math.abs(ltr ? r.left - own.left : own.right - r.right) > 1).length };
            });""".replace("\n", " "))
        for paragraph in lines:
            self.assertGreaterEqual(paragraph["rows"], 2, f"the message does not wrap: {paragraph}")
        self.assertEqual([p for p in lines if p["offStart"]], [], "lines not on their text's own side")

        # The dialog drawn over the screen and over nothing: the same pixels inside its border. WebKit draws
        # no backdrop blur here, so a see-through dialog shows the text beneath it.
        box = program.eval("""const r = document.querySelector('.modal').getBoundingClientRect();
            return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];""".replace("\n", " "))
        inner = f"{box[2] - 60}x{box[3] - 60}+{box[0] + 30}+{box[1] + 30}"
        # Repaints may shade a few edge pixels apart; see-through glass changes a third of the area or more.
        few = (box[2] - 60) * (box[3] - 60) / 100
        # The dialog's fade ends at once. WebKit shows and fades overlay scroll bars at its own pace, which
        # no event tells; they are not what this compares, so they go.
        program.eval("""const style = document.createElement('style');
            style.textContent = '::-webkit-scrollbar { display: none; }'; document.head.append(style);
            for (const running of document.getAnimations())
              if (running.effect.getComputedTiming().endTime !== Infinity) running.finish();
            await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;""".replace("\n", " "))
        with tempfile.TemporaryDirectory() as folder:
            over_screen, over_nothing = os.path.join(folder, "screen.png"), os.path.join(folder, "nothing.png")
            self.capture_still(inner, over_screen, few)
            program.eval("""document.querySelector('.page-card').style.visibility = 'hidden';
                document.querySelector('.modal-veil').style.visibility = 'visible';
                await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;""".replace("\n", " "))
            self.capture_still(inner, over_nothing, few)
            program.eval("""document.querySelector('.page-card').style.visibility = '';
                document.querySelector('.modal-veil').style.visibility = ''; return true;""".replace("\n", " "))
            self.assertLess(self.differing_pixels(over_screen, over_nothing), few,
                            "the screen behind shows through the dialog")

    def capture(self, geometry, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", geometry, path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def capture_still(self, geometry, path, few):
        """Captures the screen within `geometry` once what the window draws there holds still: two
        captures in a row differ in fewer than `few` pixels."""
        earlier = path + ".earlier.png"
        self.capture(geometry, earlier)

        def alike_again():
            self.capture(geometry, path)
            if self.differing_pixels(earlier, path) < few:
                return True
            os.replace(path, earlier)
            return False

        self.assertTrue(wait_until(alike_again, 15, 0.2), f"the window never held still within {geometry}")

    @staticmethod
    def differing_pixels(one, other):
        differ = subprocess.run(["compare", "-metric", "AE", "-fuzz", "1%", one, other, "null:"],
                                capture_output=True, text=True)
        return float(differ.stderr.split()[0])

    def check_import_directions(self, program, page_direction):
        """WebKit's own layout of the import screen: each technical token of the note drawn left to right
        (its first character left of its last), and the text box in the page's direction until a link
        is typed."""
        self.click(program, ".import-view .small-note")
        layout = program.eval("""
            const text = document.querySelector(".import-view .small-note").firstChild;
            const left = (i) => { const r = document.createRange(); r.setStart(text, i); r.setEnd(text, i + 1); return r.getBoundingClientRect().left; };
            const reversed = [".conf", "vpn://", ".ovpn", "https://"].filter((token) => {
              const at = text.data.indexOf(token);
              return at < 0 || left(at) >= left(at + token.length - 1);
            });
            const box = document.querySelector(".import-view textarea");
            const empty = getComputedStyle(box).direction;
            const type = (text) => new Promise((done) => {
              const rendered = new MutationObserver(() => { rendered.disconnect(); clearTimeout(timer); done(); });
              const timer = setTimeout(() => { rendered.disconnect(); done(); }, 5000);
              rendered.observe(box, { attributes: true, attributeFilter: ["dir"] });
              box.value = text;
              box.dispatchEvent(new Event("input", { bubbles: true }));
            });
            await type("vless://id@host.example:443#home");
            const typed = getComputedStyle(box).direction;
            await type("");
            return { reversed, empty, typed };""".replace("\n", " "))
        self.assertEqual(layout, {"reversed": [], "empty": page_direction, "typed": "ltr"})

    def test_english(self):
        self.check_language("en")

    def test_arabic(self):
        self.check_language("ar")


if __name__ == "__main__":
    unittest.main(verbosity=2)
