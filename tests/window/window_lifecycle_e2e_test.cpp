// zorv-vpn's window over its life, for real under Xvfb: closing it ends the process even while a
// daemon call or a name lookup hangs, a start right after the close opens a window of its own, a
// close during a connect leaves no unproven tunnel running, what the page may reach through WebKit
// itself (the clipboard, the context menu, downloads), and a paste that takes over from a picture's search.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "helper_protocol/records.hpp"
#include "testing/fake_helper.hpp"
#include "testing/unix_socket_queues.hpp"
#include "window_harness.hpp"
#include "xvfb_suite.hpp"

namespace zorv::window_test {
namespace {

// A daemon socket that takes connections and never answers them.
class SilentDaemon {
 public:
  explicit SilentDaemon(const std::filesystem::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd_, 16) == 0;
  }
  ~SilentDaemon() {
    for (int fd : accepted_) ::close(fd);
    ::close(fd_);
  }
  bool bound() const { return bound_; }
  // Waits for a connection and keeps it open, unanswered.
  bool wait_for_call(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return false;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    accepted_.push_back(fd);
    return true;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool bound_ = false;
  std::vector<int> accepted_;
};

// A name server that takes every query and never answers: a UDP socket on port 53 of a loopback
// address of its own (tests run side by side), named by a resolv.conf that waits 5 s three times.
class SilentNameServer {
 public:
  explicit SilentNameServer(const std::filesystem::path& resolv_conf) : resolv_conf_(resolv_conf) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::mt19937 pick{std::random_device{}()};
    for (int tries = 0; tries < 50 && address_.empty(); ++tries) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(53);
      address.sin_addr.s_addr = htonl(0x7f000000u | (pick() % 0xfffffeu + 1));
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) continue;
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
      address_ = text;
    }
    std::ofstream{resolv_conf_} << "nameserver " << address_ << "\noptions timeout:5 attempts:3\n";
  }
  ~SilentNameServer() { ::close(fd_); }
  bool bound() const { return !address_.empty(); }
  const std::filesystem::path& resolv_conf() const { return resolv_conf_; }
  // Waits for a query (and drops it unanswered).
  bool wait_for_query(std::chrono::milliseconds limit) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return false;
    char query[512];
    return ::recv(fd_, query, sizeof(query), 0) > 0;
  }
  // Drops queries unanswered until one asks about one of `hosts`, at most `limit`.
  bool wait_for_query_about(const std::vector<std::string>& hosts, std::chrono::milliseconds limit) {
    std::vector<std::string> wire_names;  // as a query carries them: each label after its length
    for (const std::string& host : hosts) {
      std::string wire;
      for (std::size_t at = 0; at <= host.size();) {
        const std::size_t dot = std::min(host.find('.', at), host.size());
        wire += static_cast<char>(dot - at);
        wire += host.substr(at, dot - at);
        at = dot + 1;
      }
      wire_names.push_back(wire + '\0');
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd ready{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
      char query[512];
      const ssize_t got = ::recv(fd_, query, sizeof(query), 0);
      if (got <= 0) return false;
      const std::string_view packet{query, static_cast<std::size_t>(got)};
      if (std::ranges::any_of(wire_names, [&](const std::string& name) { return packet.find(name) != packet.npos; }))
        return true;
    }
  }

 private:
  std::filesystem::path resolv_conf_;
  int fd_ = -1;
  std::string address_;
};

// A loopback HTTP server that answers every request with a small file to save.
class FileServer {
 public:
  FileServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    ::listen(fd_, 4);
    port_ = ntohs(address.sin_port);
    server_ = std::thread{[this] {
      // At most a few requests, and it ends with the test (shutdown wakes the accept).
      for (int served = 0; served < 8; ++served) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        char request[4096];
        (void)::recv(connection, request, sizeof(request), 0);
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 5\r\n"
            "Connection: close\r\n\r\nbytes";
        (void)::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(connection);
      }
    }};
  }
  ~FileServer() {
    ::shutdown(fd_, SHUT_RDWR);
    server_.join();
    ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread server_;
};

std::string lifecycle_file_text(const std::filesystem::path& path) {
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

class WindowLifecycleTest : public XvfbSuite {
 protected:
  std::vector<std::string> env() const {
    std::vector<std::string> vars = dirs_.environment(xvfb_->display());
    vars.push_back("ZORV_TEST_HELPER_SOCKET=" + daemon_socket_.string());
    return vars;
  }
  std::unique_ptr<DrivenInstance> launch(const std::string& program = kDriven) {
    return std::make_unique<DrivenInstance>(std::vector<std::string>{program}, env(), dirs_.work_dir);
  }
  // The program in a mount namespace of its own whose /etc/resolv.conf names `names` (root only).
  std::unique_ptr<DrivenInstance> launch_resolving_with(const SilentNameServer& names,
                                                        const std::string& program = kDriven) {
    const std::string script =
        "mount --bind '" + names.resolv_conf().string() + "' /etc/resolv.conf && exec '" + program + "'";
    return std::make_unique<DrivenInstance>(
        std::vector<std::string>{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script},
        env(), dirs_.work_dir);
  }
  // The page's own connection status, from a fresh get_state.
  static std::string connection_status(DrivenInstance& instance) {
    const EvalResult state = instance.eval("return (await window.__zorvBridge.invoke('get_state')).connection.status;");
    return state.ok ? state.value : "error " + state.value;
  }
  // The window's listener for later starts is up (its socket file is there), or has gone (main
  // stops it once the window is destroyed, before the process ends, and removes the file).
  bool wait_for_listener(bool up, std::chrono::milliseconds limit) const {
    return testing::wait_until([&] { return std::filesystem::exists(app_socket_) == up; }, limit);
  }
  static std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point end) {
    return std::max(std::chrono::milliseconds{0},
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
  }
  bool run_x_tool(const std::string& command) {
    return run_program({"/bin/sh", "-c", command}, {"PATH=/usr/bin:/bin", "DISPLAY=" + xvfb_->display()},
                       dirs_.work_dir)
               .exit_status == 0;
  }
  // Clicks the centre of the element that `selector` finds with a mouse button (1 left, 3 right), as a
  // user would (the window sits at the screen's corner: there is no window manager).
  bool click(DrivenInstance& instance, const std::string& selector, int button) {
    const EvalResult at =
        instance.eval("const box = document.querySelector('" + selector +
                      "').getBoundingClientRect();"
                      "return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];");
    const nlohmann::json point = nlohmann::json::parse(at.value, nullptr, false);
    if (!point.is_array()) return false;
    return run_x_tool("xdotool mousemove " + std::to_string(point[0].get<int>()) + " " +
                      std::to_string(point[1].get<int>()) + " click " + std::to_string(button));
  }
  // xclip owns the clipboard with `text` (offering only UTF8_STRING, STRING and TEXT, as terminals
  // do) and answers for it; the types it offers are left in xclip_targets_. xclip stays in the
  // background as the owner until another program takes the clipboard. Its child takes it after the
  // command returns: until then the last owner still answers.
  bool copy_with_xclip(const std::string& text) {
    const std::filesystem::path copied = dirs_.work_dir / "xclip-copied";
    const std::filesystem::path pasted = dirs_.work_dir / "xclip-pasted";
    std::ofstream{copied, std::ios::binary | std::ios::trunc} << text;
    if (!run_x_tool("xclip -selection clipboard -i '" + copied.string() + "' >/dev/null 2>&1")) return false;
    return testing::wait_until(
        [&] {
          return run_x_tool("xclip -selection clipboard -o -t TARGETS >'" + xclip_targets_.string() +
                            "' 2>/dev/null") &&
                 lifecycle_file_text(xclip_targets_).find("UTF8_STRING") != std::string::npos &&
                 run_x_tool("xclip -selection clipboard -o >'" + pasted.string() + "' 2>/dev/null") &&
                 lifecycle_file_text(pasted) == text;
        },
        15s, 50ms);
  }
  // The program's own page on its import view.
  std::unique_ptr<DrivenInstance> launch_on_import_view() {
    auto instance = launch(kDrivenUi);
    EXPECT_TRUE(instance->wait_line("answered get_state ok"));
    EXPECT_EQ(instance->wait_for_value("!!document.querySelector('[data-view=\"import\"]')", "true"), "true");
    EXPECT_TRUE(instance->eval("document.querySelector('[data-view=\"import\"]').click(); return true;").ok);
    EXPECT_EQ(instance->wait_for_value("!!document.querySelector('.import-sources button')", "true"), "true");
    return instance;
  }

  UserDirs dirs_;
  std::filesystem::path daemon_socket_ = dirs_.root / "helper.sock";
  std::filesystem::path app_socket_ = dirs_.runtime_dir / "zorv-vpn-app.sock";
  std::filesystem::path xclip_targets_ = dirs_.work_dir / "xclip-targets";
};

// The daemon call of the start-up sync waits up to 40 s for a reply; the closed window must not.
TEST_F(WindowLifecycleTest, ClosingEndsTheProcessWhileADaemonCallHangsAndTheNextStartOpensAWindow) {
  SilentDaemon daemon{daemon_socket_};
  ASSERT_TRUE(daemon.bound());
  auto first = launch();
  ASSERT_TRUE(first->wait_line("mapped"));
  ASSERT_TRUE(daemon.wait_for_call(20s)) << "the start-up never called the daemon";

  ASSERT_TRUE(wait_for_listener(true, 10s)) << "the window's listener never started";
  first->request("close", "", "done");
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_for_listener(false, 2s)) << "the closed window's listener still runs";
  auto second = launch();
  // 2 s after the close in all.
  EXPECT_EQ(first->wait_exit(time_left(closed + 2s)), 0) << "the closed window's process is still running";
  EXPECT_TRUE(second->wait_line("mapped")) << "the start after the close opened no window";
}

// A name lookup of the start-up's service calls waits 15 s for a silent name server; the closed
// window must not, and neither must the start after it.
TEST_F(WindowLifecycleTest, ClosingEndsTheProcessWhileANameLookupHangsAndTheNextStartOpensAWindow) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the program gets its own resolv.conf in a private mount namespace";
  SilentNameServer names{dirs_.root / "resolv.conf"};
  ASSERT_TRUE(names.bound());
  auto first = launch_resolving_with(names);
  ASSERT_TRUE(first->wait_line("mapped"));
  ASSERT_TRUE(names.wait_for_query(30s)) << "the start-up looked no name up";

  ASSERT_TRUE(wait_for_listener(true, 10s)) << "the window's listener never started";
  first->request("close", "", "done");
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(wait_for_listener(false, 2s)) << "the closed window's listener still runs";
  auto second = launch_resolving_with(names);
  // 2 s after the close in all.
  EXPECT_EQ(first->wait_exit(time_left(closed + 2s)), 0) << "the closed window's process is still running";
  EXPECT_TRUE(second->wait_line("mapped")) << "the start after the close opened no window";
}

// A second start whose line waits for the listener (busy with a peer that trickles) when the
// window closes: the closed window cannot take it, so that start opens a window of its own rather
// than end as if it had handed over.
TEST_F(WindowLifecycleTest, AHandOffTheClosingWindowCannotTakeOpensAWindowOfItsOwn) {
  auto first = launch();
  ASSERT_TRUE(first->wait_line("answered get_state ok"));
  const std::filesystem::path app_socket = dirs_.runtime_dir / "zorv-vpn-app.sock";
  // Two peers that never end their lines hold the listener for up to 2 s each, the start behind them.
  std::vector<int> tricklers;
  for (int i = 0; i < 2; ++i) {
    tricklers.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, app_socket.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::connect(tricklers.back(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(tricklers.back(), "ss://", 5, MSG_NOSIGNAL), 5);
  }

  // The second start is queued once the socket's path names one more connection (the listener,
  // the trickler being read, the one waiting, and then the start).
  const auto connections = [&] {
    std::ifstream table{"/proc/net/unix"};
    int count = 0;
    for (std::string row; std::getline(table, row);) count += row.ends_with(" " + app_socket.string()) ? 1 : 0;
    return count;
  };
  const int before = connections();
  auto second = launch();
  (void)testing::wait_until([&] { return connections() > before; }, 30s, 50ms);
  ASSERT_GT(connections(), before) << "the second start never connected";
  // Its line waits in the backlog behind the tricklers.
  std::vector<ino_t> trickler_sockets;
  for (int fd : tricklers) {
    struct stat info {};
    ::fstat(fd, &info);
    trickler_sockets.push_back(info.st_ino);
  }
  const bool line_queued = testing::wait_until(
      [&] {
        return std::ranges::any_of(
            testing::unix_listener_queues(app_socket).backlog, [&](const testing::UnixBacklogEntry& entry) {
              return entry.sent && std::ranges::find(trickler_sockets, entry.client) == trickler_sockets.end();
            });
      },
      30s);
  ASSERT_TRUE(line_queued) << "the second start's line never reached the listener";
  first->request("close", "", "done");
  EXPECT_EQ(first->wait_exit(2s), 0);
  EXPECT_TRUE(second->wait_line("mapped", 20s)) << "the second start ended without a window";
  for (int fd : tricklers) ::close(fd);
}

// A close while the connect's probes wait for a name lookup: that attempt's tunnel never proved it
// carries traffic and goes with the window, so the next start's "disconnected" is true.
TEST_F(WindowLifecycleTest, ClosingDuringAConnectStopsThatAttemptsTunnel) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the program gets its own resolv.conf in a private mount namespace";
  SilentNameServer names{dirs_.root / "resolv.conf"};
  ASSERT_TRUE(names.bound());
  testing::FakeHelper daemon{daemon_socket_};
  auto first = launch_resolving_with(names);
  ASSERT_TRUE(first->wait_line("answered get_state ok"));
  const EvalResult saved = first->eval(
      "const state = await window.__zorvBridge.invoke('save_import', {text: "
      "'vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@203.0.113.7:443?security=tls#Office', fileName: null, "
      "name: 'Office', source: 'URI', username: null, password: null});"
      "window.__zorvBridge.invoke('connect', {retrySelectedLocation: false});"
      "return true;");
  ASSERT_TRUE(saved.ok) << saved.value;
  bool started = false;
  (void)testing::wait_until(
      [&] {
        for (const std::string& line : daemon.request_lines())
          started = started || line.starts_with(R"({"cmd":"start")");
        return started;
      },
      20s, 50ms);
  ASSERT_TRUE(started) << "the connect never asked the daemon for a tunnel";
  ASSERT_TRUE(names.wait_for_query_about({"www.gstatic.com", "www.cloudflare.com", "www.apple.com"}, 20s))
      << "the connect's probes looked no name up";
  ASSERT_EQ(connection_status(*first), R"("connecting")");
  ASSERT_EQ(daemon.status().state, helper_protocol::HelperState::kRunning);

  first->request("close", "", "done");
  EXPECT_EQ(first->wait_exit(2s), 0) << "the closed window's process is still running";
  EXPECT_EQ(daemon.status().state, helper_protocol::HelperState::kIdle) << "the attempt's tunnel still runs";
  const std::vector<std::string> calls = daemon.request_lines();
  const auto start =
      std::ranges::find_if(calls, [](const std::string& line) { return line.starts_with(R"({"cmd":"start")"); });
  EXPECT_NE(std::find(start, calls.end(), "{\"cmd\":\"stop\"}\n"), calls.end()) << "no stop after the start";

  auto second = launch_resolving_with(names);
  ASSERT_TRUE(second->wait_line("answered get_state ok"));
  EXPECT_EQ(connection_status(*second), R"("idle")");
}

// Another program owns the clipboard: the page's Paste reads it through the shell, while WebKit's own
// read, which needs a permission, is refused.
TEST_F(WindowLifecycleTest, PasteReadsTextThatAnotherProgramCopied) {
  auto instance = launch_on_import_view();
  // A GTK program owns the clipboard (offering every text type, as an editor would) and stays in the
  // background until the X server ends; it leaves a mark once it owns the clipboard.
  const std::filesystem::path owned = dirs_.work_dir / "clipboard-owned";
  ASSERT_TRUE(run_x_tool(
      "/usr/bin/python3 -c \"import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, Gdk, GLib;"
      " Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text('trojan://secret@host.example:443#Pasted', -1);"
      " GLib.idle_add(lambda: open('" +
      owned.string() +
      "', 'w').close());"
      " Gtk.main()\" >/dev/null 2>&1 &"));
  (void)testing::wait_until([&] { return std::filesystem::exists(owned); }, 10s, 50ms);
  ASSERT_TRUE(std::filesystem::exists(owned)) << "the clipboard's owner did not start";

  const EvalResult own_read =
      instance->eval("try { return await navigator.clipboard.readText(); } catch (error) { return error.name; }");
  EXPECT_EQ(own_read.value, "\"NotAllowedError\"") << "WebKit's own read of the clipboard was allowed";

  ASSERT_TRUE(instance->eval("document.querySelector('.import-sources button').click(); return true;").ok);
  EXPECT_TRUE(instance->wait_line("answered parse_import ok", 10s)) << "the pasted text was never checked";
  EXPECT_EQ(instance->wait_for_value("document.querySelector('.import-view').dataset.form", "\"preview\""),
            "\"preview\"");
}

// xclip and terminals offer only UTF8_STRING, STRING and TEXT, no text/plain: WebKit's own clipboard
// read finds nothing there, where Ctrl+V pastes the text. Paste must read whatever Ctrl+V reads, a
// clipboard of 300,000 characters included, and an empty clipboard still reads as empty.
TEST_F(WindowLifecycleTest, PasteReadsTextThatXclipCopied) {
  struct XclipCase {
    std::string name;
    std::string copied;
    std::string expression;  // the page's answer once the paste is done
    std::string want;
  };
  const std::string link = "trojan://" + std::string(110, 'p') + "@host.example:443#Copied-by-xclip";
  ASSERT_GE(link.size(), 150U);
  // Ordered so that each case leaves the entry form for the next; the last one leaves for the preview.
  // The page speaks the harness's first language, Brazilian Portuguese: the empty text's error is
  // "Paste a link or the contents of a configuration file." there.
  const std::vector<XclipCase> cases = {
      {"empty", "", "document.querySelector('.import-view .error-text')?.textContent",
       "\"Cole um link ou o conte\u00fado de um arquivo de configura\u00e7\u00e3o.\""},
      {"300,000 characters", std::string(300'000, 'x'), "document.querySelector('.import-text').value.length",
       "300000"},
      {"a link", link, "document.querySelector('.import-view').dataset.form", "\"preview\""},
  };

  auto instance = launch_on_import_view();
  for (const XclipCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(copy_with_xclip(c.copied)) << "xclip never owned the clipboard";
    ASSERT_EQ(lifecycle_file_text(xclip_targets_).find("text/plain"), std::string::npos)
        << lifecycle_file_text(xclip_targets_);

    ASSERT_TRUE(instance->eval("document.querySelector('.import-sources button').click(); return true;").ok);
    EXPECT_EQ(instance->wait_for_value(c.expression, c.want, 10s), c.want);
  }
}

// A text box takes the clipboard's text from Ctrl+V and from its context menu's Paste: WebKit's own
// editing, which asks for no permission.
TEST_F(WindowLifecycleTest, CtrlVAndTheMenusPastePutTheClipboardsTextIntoATextBox) {
  auto instance = launch_on_import_view();
  struct EditingPaste {
    std::string name;
    std::string copied;
    std::function<bool()> paste;
  };
  const std::vector<EditingPaste> ways = {
      {"Ctrl+V", "vless://id@keys.example:443#Ctrl-V",
       [&] { return click(*instance, ".import-text", 1) && run_x_tool("xdotool key ctrl+v"); }},
      {"the context menu's Paste", "vless://id@menu.example:443#Menu",
       [&] {
         instance->request("choose", "paste", "done");
         return click(*instance, ".import-text", 3) && instance->wait_line("chose paste", 10s).has_value();
       }},
  };
  for (const EditingPaste& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(copy_with_xclip(way.copied)) << "xclip never owned the clipboard";
    ASSERT_TRUE(instance
                    ->eval("const box = document.querySelector('.import-text'); box.value = '';"
                           "box.dispatchEvent(new Event('input', {bubbles: true})); box.focus(); return true;")
                    .ok);
    ASSERT_TRUE(way.paste());
    const std::string want = nlohmann::json(way.copied).dump();
    EXPECT_EQ(instance->wait_for_value("document.querySelector('.import-text').value", want, 10s), want);
  }
}

// Ctrl+V into the box while a chosen picture is searched: the pasted text is the user's newer input,
// so the picture's answer, a code or none, shows nowhere. The decoding worker's answer reaches the page
// only once the paste is in the box, and the screen is read after the page has dealt with it.
TEST_F(WindowLifecycleTest, CtrlVDuringAPictureSearchKeepsThePastedTextAndNoLatePreviewOrErrorShows) {
  auto instance = launch_on_import_view();
  const EvalResult holding = instance->eval(
      "window.__qr = {held: [], waiter: null};"
      "const NativeWorker = window.Worker;"
      "window.Worker = class extends NativeWorker {"
      "  get onmessage() { return super.onmessage; }"
      "  set onmessage(handler) { super.onmessage = (event) => {"
      "    window.__qr.held.push(() => new Promise((dealt) => { handler(event); setTimeout(dealt); }));"
      "    window.__qr.waiter?.(); }; } };"
      "return true;");
  ASSERT_TRUE(holding.ok) << holding.value;
  struct PictureCase {
    std::string name;
    QrPicture picture;
    std::string pasted;
  };
  const std::vector<PictureCase> cases = {
      {"no code", QrPicture::kBlank, "vless://id@keys.example:443#Pasted-over-a-blank-picture"},
      {"a code", QrPicture::kWithCode, "vless://id@keys.example:443#Pasted-over-a-code"},
  };
  // A row that cannot go on says why and leaves the next row to run.
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!copy_with_xclip(c.pasted)) {
      ADD_FAILURE() << "xclip never owned the clipboard";
      continue;
    }
    // From the entry form with an empty box, and nothing left held by an earlier row.
    const EvalResult emptied = instance->eval(
        "while (window.__qr.held.length > 0) await window.__qr.held.shift()();"
        "const view = document.querySelector('.import-view');"
        "if (view.dataset.form !== 'entry') view.querySelector('.row-buttons .ghost').click();"
        "await new Promise((shown) => setTimeout(shown));"
        "const box = document.querySelector('.import-text'); box.value = '';"
        "box.dispatchEvent(new Event('input', {bubbles: true})); return true;");
    const EvalResult chosen = instance->eval(choose_qr_picture(c.picture) + "return true;");
    if (!emptied.ok || !chosen.ok) {
      ADD_FAILURE() << "no picture chosen: " << emptied.value << " " << chosen.value;
      continue;
    }
    const EvalResult answered = instance->eval(
        "return await new Promise((held) => { window.__qr.waiter = () => held(window.__qr.held.length);"
        "  if (window.__qr.held.length > 0) held(window.__qr.held.length); });");
    if (answered.value != "1") {
      ADD_FAILURE() << "the worker never answered: " << answered.value;
      continue;
    }
    EXPECT_EQ(instance->eval("return document.querySelectorAll('.import-sources [aria-busy]').length;").value, "1")
        << "no search shows as running";

    const std::string pasted = nlohmann::json(c.pasted).dump();
    if (!click(*instance, ".import-text", 1) || !run_x_tool("xdotool key ctrl+v") ||
        instance->wait_for_value("document.querySelector('.import-text').value", pasted, 10s) != pasted) {
      ADD_FAILURE() << "Ctrl+V put nothing into the box";
      continue;
    }
    EXPECT_EQ(instance->eval("return document.querySelectorAll('.import-sources [aria-busy]').length;").value, "0")
        << "the search still shows as running after the paste";
    // A check the page asked for now would be answered before this get_state: the shell takes the
    // page's calls in order.
    const EvalResult screen = instance->eval(
        "await window.__qr.held.shift()();"
        "await window.__zorvBridge.invoke('get_state');"
        "await new Promise((shown) => setTimeout(shown));"
        "return {form: document.querySelector('.import-view').dataset.form,"
        "  text: document.querySelector('.import-text')?.value ?? null,"
        "  error: document.querySelector('.import-view .error-text')?.textContent ?? null,"
        "  searching: document.querySelectorAll('.import-sources [aria-busy]').length};");
    EXPECT_EQ(nlohmann::json::parse(screen.value, nullptr, false),
              (nlohmann::json{{"form", "entry"}, {"text", c.pasted}, {"error", nullptr}, {"searching", 0}}))
        << screen.value;
  }
  const std::vector<std::string> lines = instance->lines_seen();
  EXPECT_EQ(
      std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("answered parse_import"); }),
      0)
      << "a picture's code was checked";
}

// A link's menu would fetch and save what it points at from the view itself, past every check.
TEST_F(WindowLifecycleTest, TheContextMenuKeepsOnlyEditingItemsAndDownloadsAreCancelled) {
  const FileServer port;
  auto instance = launch();
  ASSERT_TRUE(instance->wait_line("answered get_state ok"));
  ASSERT_TRUE(instance
                  ->eval("const a = document.createElement('a'); a.id = 'reply-link'; a.href = '" +
                         port.url("/file.bin") +
                         "'; a.textContent = 'a support reply link'; a.style = 'display:block;font-size:40px';"
                         "const box = document.createElement('textarea'); box.id = 'box'; box.value = 'text';"
                         "document.body.prepend(a, box); box.focus(); box.select(); return true;")
                  .ok);

  ASSERT_TRUE(click(*instance, "#box", 3));
  const std::optional<std::string> box_menu = instance->wait_line("context-menu", 10s);
  ASSERT_TRUE(box_menu) << "no menu in a text box";
  for (const std::string nick : {"cut", "copy", "paste", "select-all"}) {
    EXPECT_NE(box_menu->find(nick), std::string::npos) << *box_menu;
  }
  EXPECT_EQ(box_menu->find("input-methods"), std::string::npos) << *box_menu;

  ASSERT_TRUE(click(*instance, "#reply-link", 3));
  const std::optional<std::string> link_menu = instance->wait_line("context-menu", 3s);
  EXPECT_FALSE(link_menu) << "a link's menu was offered: " << *link_menu;

  // However a download starts, nothing is saved.
  instance->request("download", port.url("/file.bin"), "done");
  EXPECT_TRUE(instance->wait_line("download-finished", 10s)) << "the download never ended";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dirs_.home)) {
    EXPECT_EQ(entry.path().filename().string().find("file.bin"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace zorv::window_test
