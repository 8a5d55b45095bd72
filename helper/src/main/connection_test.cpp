#include "main/connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sys/host_resolver.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

using namespace std::chrono_literals;

class RecordingLogger final : public Logger {
 public:
  void log(std::string_view message) override { lines.emplace_back(message); }
  std::vector<std::string> lines;
};

// One connection served in-process over a socket pair; the peer credentials are this process's.
class ConnectionTest : public ::testing::Test {
 protected:
  std::string serve(const std::string& request, bool close_after = true, std::chrono::milliseconds timeout = 2s) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    UniqueFd client(fds[1]);
    if (!request.empty()) {
      EXPECT_EQ(::send(client.get(), request.data(), request.size(), 0), (ssize_t)request.size());
    }
    if (close_after) ::shutdown(client.get(), SHUT_WR);
    handle_connection(context_, UniqueFd(fds[0]), timeout);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::read(client.get(), buffer, sizeof buffer)) > 0;) reply.append(buffer, (std::size_t)n);
    return reply;
  }

  testing::TempRoot root_;
  PosixProcessRunner runner_;
  RecordingLogger log_;
  SystemClock clock_;
  HelperContext context_{"/nonexistent/sing-box",
                         HelperSeams{runner_, log_, clock_, DaemonPaths::under(root_.path()), daemon_host_resolver()}};
};

TEST_F(ConnectionTest, EveryRequestGetsOneReplyLine) {
  const std::string bad = R"({"ok":false,"status":null,"errorCode":"BAD_REQUEST","error":)";
  struct Case {
    const char* name;
    std::string request;
    bool close_after;
    std::string want;
  };
  const Case cases[] = {
      {"nothing within the time-out", "", false, bad + R"("unreadable request"})" "\n"},
      {"connect and close", "", true, bad + R"("malformed request"})" "\n"},
      {"not a request", "{\"cmd\":\"STATUS\"}\n", false, bad + R"("malformed request"})" "\n"},
      {"status without newline, then end of stream", R"({"cmd":"status"})", true,
       R"({"ok":true,"status":{"protocolVersion":2,"helperVersion":"0.3.0","state":"idle","session":null,)"
       R"("runningSince":null,"errorCode":null,"error":null,"rxBytes":null,"txBytes":null,"zorvBytes":null},)"
       R"("errorCode":null,"error":null})" "\n"},
      {"unsupported transport as sent",
       R"({"cmd":"start","session":"s","envelope":{"transport":"FOO","config":{}}})" "\n", false,
       R"({"ok":false,"status":null,"errorCode":"CONFIG_UNSUPPORTED","error":"unsupported: FOO"})" "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serve(c.request, c.close_after, 200ms), c.want);
  }
  EXPECT_EQ(log_.lines, std::vector<std::string>{"start failed: CONFIG_UNSUPPORTED"});
}

TEST_F(ConnectionTest, SplitRulesThatDoNotApplyFailTheStart) {
  const std::string envelope =
      R"({"transport":"SHADOWSOCKS","config":{"server":{"host":"203.0.113.7","port":8388},)"
      R"("method":"aes-256-gcm","password":"pw"}})";
  std::string many_apps;
  for (int i = 0; i < 201; ++i) {
    many_apps += std::string(i ? "," : "") + R"({"path":"/usr/bin/app)" + std::to_string(i) + R"("})";
  }
  struct Case {
    const char* name;
    std::string split;
    std::string want_field;
  };
  const Case cases[] = {
      {"more than 200 applications", "{\"apps\":[" + many_apps + "]}", "split.apps"},
      {"a relative path", R"({"apps":[{"path":"usr/bin/app"}]})", "split.path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string request =
        R"({"cmd":"start","session":"s","envelope":)" + envelope + R"(,"split":)" + c.split + "}\n";
    EXPECT_EQ(serve(request), R"({"ok":false,"status":null,"errorCode":"CONFIG_INVALID","error":)"
                                  R"("invalid configuration field: )" + c.want_field + "\"}\n");
    EXPECT_FALSE(std::filesystem::exists(context_.paths.active_config));
  }
}

TEST_F(ConnectionTest, AStartThatCannotLaunchSingBoxFailsWithTheSystemError) {
  std::filesystem::create_directories(context_.paths.run_dir);
  const std::string reply = serve(
      R"({"cmd":"start","session":"s","envelope":{"transport":"SHADOWSOCKS","config":)"
      R"({"server":{"host":"203.0.113.7","port":8388},"method":"aes-256-gcm","password":"pw"}}})" "\n");
  EXPECT_EQ(reply, R"({"ok":false,"status":null,"errorCode":"TUNNEL_FAILED",)"
                   R"x("error":"cannot start sing-box: No such file or directory (os error 2)"})x" "\n");
  EXPECT_FALSE(std::filesystem::exists(context_.paths.active_config));
  const std::string status = serve(R"({"cmd":"status"})" "\n");
  EXPECT_NE(status.find(R"("state":"failed","session":"s")"), std::string::npos) << status;
}

}  // namespace
}  // namespace zorv::helper
