// zorv-vpn for real under Xvfb: the window, the page over the command bus, the single instance, the
// policy and the asset scheme. The driven build is zorv-vpn with a test driver compiled in; the
// plain program runs where no page access is needed (second starts, refused starts).
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "window_harness.hpp"
#include "xvfb_suite.hpp"

namespace zorv::window_test {
namespace {

const std::string kProgram = ZORV_PROGRAM_BINARY;

// Every process a test starts with env() gets the same display and the same user directories. The
// hand-over, locking and storage tests rest on that: a second process must meet what the first one
// left or holds.
class WindowTest : public XvfbSuite {
 protected:
  std::vector<std::string> env() const { return dirs_.environment(xvfb_->display()); }
  // Returns once the window is mapped, which does not mean that the page has loaded; page_state
  // waits for that. A missing window is reported with EXPECT because ASSERT cannot be used in a
  // function that returns a value, so the test goes on with the instance.
  std::unique_ptr<DrivenInstance> start(const std::vector<std::string>& extra_args = {},
                                        const std::string& program = kDriven) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    auto instance = std::make_unique<DrivenInstance>(argv, env(), dirs_.work_dir);
    EXPECT_TRUE(instance->wait_line("mapped")) << "the window never appeared";
    return instance;
  }
  // The state the stand-in page got from get_state, once it has it.
  static nlohmann::json page_state(DrivenInstance& instance) {
    // The state is read only after the program has logged its answer, as before that the page has
    // none to show.
    EXPECT_TRUE(instance.wait_line("answered get_state ok"));
    const EvalResult state = instance.eval("return window.__shellPage.state;");
    EXPECT_TRUE(state.ok) << state.value;
    // With exceptions off, malformed text gives a discarded value, so the caller's comparison
    // fails instead of the test ending in a throw.
    return nlohmann::json::parse(state.value, nullptr, false);
  }
  // Polls because links reach the page some time after the start that carried them. It waits for
  // at least the given number, so callers that need an exact count compare it themselves. After 5
  // s without enough entries it returns the page's last reply as a plain JSON string, and the
  // failed comparison then prints what the page really held.
  static nlohmann::json page_links(DrivenInstance& instance, std::size_t at_least) {
    nlohmann::json parsed;
    const bool listed = testing::wait_until(
        [&] {
          parsed = nlohmann::json::parse(instance.eval("return window.__shellPage.links;").value, nullptr, false);
          return parsed.is_array() && parsed.size() >= at_least;
        },
        5s, 50ms);
    if (listed) return parsed;
    return instance.eval("return window.__shellPage.links;").value;
  }

  UserDirs dirs_;
};

// Distinct colours in a PNG, as ImageMagick counts them.
int colour_count(const std::filesystem::path& png, const std::filesystem::path& work_dir) {
  const std::filesystem::path out = work_dir / "colours.txt";
  const ProgramRun run =
      run_program({"/bin/sh", "-c", "/usr/bin/identify -format %k '" + png.string() + "' > '" + out.string() + "'"},
                  {"PATH=/usr/bin:/bin"}, work_dir);
  // A failure must not look like a picture: -1 is below any threshold used here. An empty output
  // file leaves count at -1 too, and text that is no number sets it to 0.
  if (run.exit_status != 0) return -1;
  std::ifstream in{out};
  int count = -1;
  in >> count;
  return count;
}

TEST_F(WindowTest, OpensTheWindowAndThePageGetsItsState) {
  auto instance = start();
  const nlohmann::json state = page_state(*instance);
  EXPECT_EQ(state["appVersion"], "0.3.0");
  EXPECT_EQ(state["connection"]["status"], "idle");
  EXPECT_EQ(state["keyStorage"], "file");
  EXPECT_EQ(state["split"]["recommendation"], nlohmann::json::array());
  // The page learns the user's languages from the locale (LANGUAGE=pt_BR:de in the test's environment).
  // WebKit shows a page only the first of them.
  EXPECT_EQ(instance->eval("return navigator.language;").value, R"("pt-BR")");

  EXPECT_EQ(instance->request("title", "", "title"), "Zorv VPN");
  EXPECT_EQ(instance->request("size", "", "size"), "1120 740");
  // A resize takes effect once the X server has configured the window: until the size reads so.
  const auto resized_to = [&](const std::string& asked, const std::string& want) {
    instance->request("resize", asked, "done");
    std::optional<std::string> size;
    (void)testing::wait_until(
        [&] {
          size = instance->request("size", "", "size");
          return size == want;
        },
        5s, 20ms);
    return size;
  };
  // 400x300 is under the window's minimum in both directions and ends at 900x620. The next
  // request, 1300x800, lies above it and is taken as asked.
  EXPECT_EQ(resized_to("400 300", "900 620"), "900 620");
  EXPECT_EQ(resized_to("1300 800", "1300 800"), "1300 800");

  const std::filesystem::path shot = std::filesystem::path{ZORV_SCREENSHOT_DIR} / "window.png";
  std::filesystem::create_directories(shot.parent_path());
  ASSERT_TRUE(xvfb_->screenshot(shot));
  // A screen of one flat colour counts 1, and a failed count gives -1, so both fail here.
  EXPECT_GT(colour_count(shot, dirs_.work_dir), 50) << "the screen looks blank: " << shot;
}

// The program's own page: its script runs under the policy, it takes the state, and the language the
// locale asks for (LANGUAGE=pt_BR:de here) arrives as a script loaded later through the page scheme.
TEST_F(WindowTest, TheProgramsOwnPageShowsTheStateInTheLocalesLanguage) {
  auto instance = start({}, kDrivenUi);
  ASSERT_TRUE(instance->wait_line("answered get_state ok"));
  const std::string sidebar_entry = "Conex\u00e3o";  // "Connection"
  // dump() turns the word into a quoted script literal. The wait is needed although get_state is
  // answered, because the language script arrives later and the text changes only then.
  EXPECT_EQ(instance->wait_for_value("document.body.innerText.includes(" + nlohmann::json(sidebar_entry).dump() + ")",
                                     "true", 10s),
            "true");
  const nlohmann::json body =
      nlohmann::json::parse(instance->eval("return document.body.innerText;").value, nullptr, false);
  // If the reply is not a string, its JSON form is searched instead, so the failure messages below
  // still show what came back.
  const std::string text = body.is_string() ? body.get<std::string>() : body.dump();
  EXPECT_NE(text.find(sidebar_entry), std::string::npos) << "no Portuguese sidebar: " << text;
  EXPECT_NE(text.find("0.3.0"), std::string::npos) << "the state's version is not shown: " << text;

  const std::filesystem::path shot = std::filesystem::path{ZORV_SCREENSHOT_DIR} / "program_page.png";
  std::filesystem::create_directories(shot.parent_path());
  ASSERT_TRUE(xvfb_->screenshot(shot));
  EXPECT_GT(colour_count(shot, dirs_.work_dir), 50) << "the screen looks blank: " << shot;
}

// Searching a photo for a code takes seconds, which on the page's own thread would leave the window
// unanswering: the picture is decoded in the page's worker, as far as the policy and this WebKit allow.
// The page is watched from outside its code: the worker's answers as they arrive, and every read of a
// page canvas's pixels.
TEST_F(WindowTest, AChosenPictureIsDecodedInTheWorkerNotOnThePagesThread) {
  auto instance = start({}, kDrivenUi);
  ASSERT_TRUE(instance->wait_line("answered get_state ok"));
  // Each element is waited for before it is used: the import entry is drawn after the state
  // arrives, and the picture input only after the click.
  ASSERT_EQ(instance->wait_for_value("!!document.querySelector('[data-view=\"import\"]')", "true"), "true");
  ASSERT_TRUE(instance->eval("document.querySelector('[data-view=\"import\"]').click(); return true;").ok);
  ASSERT_EQ(instance->wait_for_value("!!document.querySelector('input[data-input=\"picture\"]')", "true"), "true");

  // The hooks go in before the picture is chosen, in the same call, because the replaced
  // constructor sees only workers created after it. The pixel hook counts and then calls the
  // original, so a decode on the page's thread would still work but be noticed. Workers have their
  // own globals, so their pixel reads are not counted.
  const EvalResult chosen = instance->eval(
      "window.__qr = {answers: [], pageReads: 0};"
      "const NativeWorker = window.Worker;"
      "window.Worker = class extends NativeWorker { constructor(...args) { super(...args);"
      "  this.addEventListener('message', (event) => window.__qr.answers.push(event.data.result)); } };"
      "const read = CanvasRenderingContext2D.prototype.getImageData;"
      "CanvasRenderingContext2D.prototype.getImageData = function (...args) {"
      "  window.__qr.pageReads++; return read.apply(this, args); };" +
      choose_qr_picture(QrPicture::kWithCode) + "return true;");
  ASSERT_TRUE(chosen.ok) << chosen.value;

  EXPECT_TRUE(instance->wait_line("answered parse_import ok", 20s)) << "the code was never read and checked";
  EXPECT_EQ(instance->wait_for_value("document.querySelector('.import-view').dataset.form", "\"preview\""),
            "\"preview\"");
  // The whole record is compared: exactly one worker answer with the decoded text, and no pixel
  // read by the page. A fallback to the page's thread would show as a missing answer or a count
  // above 0.
  EXPECT_EQ(nlohmann::json::parse(instance->eval("return window.__qr;").value, nullptr, false),
            nlohmann::json::parse(R"({"answers":[{"text":"trojan://pw@window.example:443"}],"pageReads":0})"));
}

TEST_F(WindowTest, FirstStartArgumentIsHandedToThePageOnce) {
  // The outer spaces are there to be trimmed, and the upper-case scheme must come through
  // unchanged.
  auto instance = start({"  TROJAN://pw@host:443  "});
  const nlohmann::json links = page_links(*instance, 1);
  EXPECT_EQ(links, nlohmann::json::parse(R"([{"text":"TROJAN://pw@host:443","fileName":null}])"));
  // The page has already taken the argument, so asking again must give nothing. eval returns JSON
  // text, so a script null arrives as the word null, and a string would keep its quotes.
  EXPECT_EQ(instance->eval("return await window.__zorvBridge.invoke('launch_argument');").value, "null");
}

TEST_F(WindowTest, SecondStartsHandOverAndRaiseTheWindow) {
  auto instance = start();
  // The first instance must be fully up, or the next start might find nobody to hand its argument
  // to.
  page_state(*instance);

  // Hidden first, so that a visible window afterwards can only come from the second start.
  instance->request("hide", "", "done");
  const ProgramRun link = run_program({kProgram, "  vless://id@host:443?security=tls#a  \n"}, env(), dirs_.work_dir);
  EXPECT_EQ(link.exit_status, 0) << link.err;
  nlohmann::json links = page_links(*instance, 1);
  EXPECT_EQ(links, nlohmann::json::parse(R"([{"text":"vless://id@host:443?security=tls#a","fileName":null}])"));
  EXPECT_EQ(instance->request("visible", "", "visible"), "1");

  // No argument: the window comes forward, nothing reaches the page.
  instance->request("hide", "", "done");
  const ProgramRun bare = run_program({kProgram}, env(), dirs_.work_dir);
  EXPECT_EQ(bare.exit_status, 0) << bare.err;
  (void)testing::wait_until([&] { return instance->request("visible", "", "visible") == "1"; }, 5s, 50ms);
  EXPECT_EQ(instance->request("visible", "", "visible"), "1");

  // A relative file path names a file of the second start's working directory.
  const std::filesystem::path other_dir = dirs_.root / "elsewhere";
  std::filesystem::create_directories(other_dir);
  // The file exists only in this directory, while the first instance runs in work_dir. Resolving
  // the name against the first instance's directory would find nothing.
  std::ofstream{other_dir / "Office.conf"} << "[Interface]\nPrivateKey = k\n";
  const ProgramRun file = run_program({kProgram, "Office.conf"}, env(), other_dir);
  EXPECT_EQ(file.exit_status, 0) << file.err;
  links = page_links(*instance, 2);
  // The page's list keeps growing, so exactly two entries, the link and the file, also show that
  // the bare start in between added none.
  ASSERT_EQ(links.size(), 2u) << links;
  // The page receives the file's content as text and its bare name, not the path.
  EXPECT_EQ(links[1], nlohmann::json::parse(R"({"text":"[Interface]\nPrivateKey = k\n","fileName":"Office.conf"})"));
}

TEST_F(WindowTest, StaleSocketDoesNotStopTheNextStart) {
  const std::filesystem::path socket_path = dirs_.runtime_dir / "zorv-vpn-app.sock";
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    // bind creates the socket file and close does not remove it. What remains is a path that
    // exists but refuses connections, since nothing listens there.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);  // the file stays, as after a killed instance
  }
  auto instance = start();
  page_state(*instance);
  // Surviving the stale file is not enough: the first instance must also have put its own listener
  // at that path, which this hand-over proves.
  const ProgramRun second = run_program({kProgram, "ss://handed"}, env(), dirs_.work_dir);
  EXPECT_EQ(second.exit_status, 0) << second.err;
  EXPECT_EQ(page_links(*instance, 1)[0]["text"], "ss://handed");
}

TEST_F(WindowTest, SecondEngineOnTheSameDataIsRefused) {
  auto instance = start();
  page_state(*instance);
  // Another runtime directory: the hand-off finds no listener, the data directory is the same.
  std::vector<std::string> other_env = env();
  const std::filesystem::path other_runtime = dirs_.root / "run2";
  std::filesystem::create_directories(other_runtime);
  // The existing entry is replaced rather than a second one added, since with duplicates it would
  // be unclear which value the program reads.
  for (std::string& var : other_env) {
    if (var.starts_with("XDG_RUNTIME_DIR=")) var = "XDG_RUNTIME_DIR=" + other_runtime.string();
  }
  const ProgramRun second = run_program({kProgram}, other_env, dirs_.work_dir);
  // A successful hand-over exits with 0, so 1 together with the message shows that the start was
  // refused and not passed on.
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
}

TEST_F(WindowTest, UnusableKeyStoreExitsWithTheKeyStoreLine) {
  std::filesystem::create_directories(dirs_.data_dir());
  // Written before the start, so the program meets an existing key file it cannot use instead of a
  // fresh data directory.
  std::ofstream{dirs_.data_dir() / "vault.key"} << "not a key\n";
  const ProgramRun run = run_program({kProgram}, env(), dirs_.work_dir);
  EXPECT_EQ(run.exit_status, 1);
  // The whole error output is compared, so any further line also fails the test.
  EXPECT_EQ(run.err, "Zorv VPN cannot open its key store: KEY_UNAVAILABLE\n");
  // The failed start must not leave a store behind.
  EXPECT_FALSE(std::filesystem::exists(dirs_.data_dir() / "store.json"));
}

// The engine and its run time are up when the shell fails: the start still ends with its line and 101.
TEST_F(WindowTest, AStartWithoutADisplayEndsWithItsLineAnd101) {
  std::vector<std::string> no_display = env();
  std::erase_if(no_display, [](const std::string& var) { return var.starts_with("DISPLAY="); });
  const ProgramRun run = run_program({kProgram}, no_display, dirs_.work_dir);
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.err, "Zorv VPN failed to start: cannot open the display\n");
  // The device-id file is the evidence that the start got past the engine before the missing
  // display ended it.
  EXPECT_TRUE(std::filesystem::exists(dirs_.data_dir() / "device-id"));
}

TEST_F(WindowTest, LocalStorageSurvivesARestart) {
  {
    auto first = start();
    page_state(*first);
    EXPECT_TRUE(first->eval("localStorage.setItem('zorv.language', 'pt-BR'); return true;").ok);
    // The first process must be gone before the next start on the same directories; otherwise that
    // start would hand over to it instead of opening a window of its own. The clean exit is
    // checked as well.
    first->request("close", "", "done");
    EXPECT_EQ(first->wait_exit(20s), 0);
  }
  auto second = start();
  page_state(*second);
  EXPECT_EQ(second->eval("return localStorage.getItem('zorv.language');").value, "\"pt-BR\"");
}

TEST_F(WindowTest, PolicyCarriesTheScriptHashAndBlocksRemoteFetches) {
  auto instance = start();
  page_state(*instance);
  // The policy text itself is checked on the table (tests/embedded_page); here its effect: an inline
  // script runs only when its hash is that of the served module script.
  const std::optional<std::string> script =
      instance->request("resource", "zorv://localhost/assets/main.js", "resource");
  ASSERT_TRUE(script);
  // The reply is a JSON string and is decoded to the exact script text. A hash covers every byte,
  // so any difference would block the inline copy.
  const std::string served = nlohmann::json::parse(*script).get<std::string>();
  ASSERT_FALSE(served.empty());
  // Running the page script again puts a new object in window.__shellPage, so a changed identity
  // shows that the hashed copy ran. The second script differs in text and has no matching hash.
  // One violation in total means that only this one was blocked. The pause gives both module
  // scripts time to run, as they start asynchronously.
  const EvalResult inline_scripts = instance->eval(
      "const violations = [];"
      "document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));"
      "const before = window.__shellPage;"
      "for (const text of [" +
      nlohmann::json(served).dump() +
      ", 'window.__otherRan = true;']) {"
      "  const s = document.createElement('script'); s.type = 'module'; s.textContent = text; document.head.append(s); "
      "}"
      "await new Promise((resolve) => setTimeout(resolve, 300));"
      "return {hashedRan: window.__shellPage !== before, otherRan: !!window.__otherRan, violations};");
  EXPECT_EQ(nlohmann::json::parse(inline_scripts.value, nullptr, false),
            nlohmann::json::parse(R"({"hashedRan":true,"otherRan":false,"violations":["script-src-elem"]})"))
      << inline_scripts.value;

  // A listener on loopback that must never see the page.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  // The port stays zero, so the system picks a free one, and getsockname reads it back for the
  // URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  socklen_t size = sizeof(address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  ::listen(listener, 4);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  const EvalResult fetched = instance->eval(
      "const violations = [];"
      "document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));"
      "let outcome = 'fetched';"
      "try { await fetch('" +
      url +
      "'); } catch (error) { outcome = 'refused'; }"
      "await new Promise((resolve) => setTimeout(resolve, 200));"
      "return outcome + ' ' + violations.join(',');");
  // A fetch can fail for other reasons, such as a missing answer, and would also end as refused.
  // The connect-src violation ties the failure to the policy.
  EXPECT_EQ(fetched.value, "\"refused connect-src\"");
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the page reached a loopback server";
  ::close(listener);
}

TEST_F(WindowTest, AssetSchemeServesOnlyCachedPhotos) {
  const std::filesystem::path photos = dirs_.backgrounds_dir();
  std::filesystem::create_directories(photos);
  std::filesystem::create_directories(dirs_.home / ".cache/other");
  // The odd size of 4x3 identifies these pictures: a load that reports it has really decoded one
  // of them.
  auto make_png = [&](const std::filesystem::path& path) {
    EXPECT_EQ(run_program({"/usr/bin/convert", "-size", "4x3", "xc:#336699", path.string()}, {"PATH=/usr/bin:/bin"},
                          dirs_.work_dir)
                  .exit_status,
              0);
  };
  make_png(photos / "tokyo-day.png");
  make_png(photos.parent_path() / "above.png");
  make_png(dirs_.home / ".cache/other/cached.png");
  // The link's own path lies inside the photo folder and only its target is outside, so a check of
  // the path text alone would let it through.
  std::filesystem::create_symlink(dirs_.home / ".cache/other/cached.png", photos / "link-out.png");

  auto instance = start();
  page_state(*instance);
  const std::string dir = photos.string();
  // Both outcomes resolve the promise, success with the picture's size and failure with a word, so
  // each case compares one plain string.
  const std::string load =
      "const load = (src) => new Promise((resolve) => { const img = new Image();"
      " img.onload = () => resolve(img.naturalWidth + 'x' + img.naturalHeight); img.onerror = () => resolve('refused');"
      " img.src = src; });";
  struct Case {
    std::string name, src_expression, want;
  };
  // The first two cases must load; they show that the refusals after them do not come from a page
  // where no picture loads at all. The encoded case builds its address by hand so that the dots
  // and the slash reach the scheme as percent codes.
  const Case cases[] = {
      {"photo in the folder", "window.__zorvBridge.assetUrl('" + dir + "/tokyo-day.png')", "4x3"},
      {"data URL",
       "'data:image/"
       "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='",
       "1x1"},
      {"dot-dot out of the folder", "window.__zorvBridge.assetUrl('" + dir + "/../above.png')", "refused"},
      {"encoded dot-dot", "'asset://localhost/' + encodeURIComponent('" + dir + "/') + '%2e%2e%2fabove.png'",
       "refused"},
      {"other cache folder", "window.__zorvBridge.assetUrl('" + dirs_.home.string() + "/.cache/other/cached.png')",
       "refused"},
      {"link out of the folder", "window.__zorvBridge.assetUrl('" + dir + "/link-out.png')", "refused"},
      {"any readable file", "window.__zorvBridge.assetUrl('/etc/passwd')", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(instance->eval(load + "return await load(" + c.src_expression + ");").value, "\"" + c.want + "\"");
  }
}

TEST_F(WindowTest, ThePageCannotLeaveOrOpenWindowsAndShellCommandsAreGated) {
  auto instance = start();
  page_state(*instance);
  // Tries a link in the same window, a link to a new one and window.open, then pauses before
  // reading the address, since navigation starts asynchronously.
  const EvalResult after_clicks = instance->eval(
      "for (const target of ['', '_blank']) { const a = document.createElement('a'); a.href = 'https://example.com/';"
      " a.target = target; document.body.append(a); a.click(); }"
      "window.open('https://example.com/');"
      "await new Promise((resolve) => setTimeout(resolve, 500));"
      "return location.href;");
  EXPECT_EQ(after_clicks.value, "\"zorv://localhost/index.html\"");
  instance->eval("location.href = 'file:///etc/passwd'; return true;");
  std::this_thread::sleep_for(500ms);  // the point: a refused navigation has no event; given time, none happens
  EXPECT_EQ(instance->eval("return location.href;").value, "\"zorv://localhost/index.html\"");

  // Turns a rejected command into an ordinary value, so eval succeeds either way and the exact
  // rejection text can be compared. NAME is a placeholder that invoke replaces with the quoted
  // command, for example 'Get_State'.
  const std::string rejection =
      "try { return {ok: await window.__zorvBridge.invoke(NAME, {})}; } catch (error) { return {err: error}; }";
  auto invoke = [&](const std::string& name) {
    std::string body = rejection;
    body.replace(body.find("NAME"), 4, "'" + name + "'");
    return nlohmann::json::parse(instance->eval(body).value, nullptr, false);
  };
  EXPECT_EQ(invoke("plugin:opener|open_url"),
            nlohmann::json::parse(R"({"err":"Command plugin:opener|open_url not allowed by ACL"})"));
  EXPECT_EQ(invoke("plugin:window|close"),
            nlohmann::json::parse(R"({"err":"Command plugin:window|close not allowed by ACL"})"));
  // Names are matched with their case: get_state is answered at start-up, yet this spelling is
  // unknown. The text also differs from that of a command that is known but not allowed.
  EXPECT_EQ(invoke("Get_State"), nlohmann::json::parse(R"({"err":"Command Get_State not found"})"));
  // The plugin prefix alone does not block a command: this one is let through and answers null.
  EXPECT_EQ(invoke("plugin:event|listen"), nlohmann::json::parse(R"({"ok":null})"));
}

}  // namespace
}  // namespace zorv::window_test
