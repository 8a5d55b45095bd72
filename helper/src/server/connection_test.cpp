#include "server/connection.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "posix_process_runner.hpp"
#include "server/request_server.hpp"
#include "sys/recording_logger_test_support.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

using namespace std::chrono_literals;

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

  zorv::testing::TempRoot root_;
  PosixProcessRunner runner_;
  testing::RecordingLogger log_;
  SystemClock clock_;
  ThreadSleeper sleeper_;
  HelperContext context_{"/nonexistent/sing-box",
                         HelperSeams{runner_, log_, clock_, sleeper_, DaemonPaths::under(root_.path())}};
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
      {"nothing within the time-out", "", false,
       bad + R"("unreadable request"})"
             "\n"},
      {"connect and close", "", true,
       bad + R"("malformed request"})"
             "\n"},
      {"not a request", "{\"cmd\":\"STATUS\"}\n", false,
       bad + R"("malformed request"})"
             "\n"},
      {"status without newline, then end of stream", R"({"cmd":"status"})", true,
       R"({"ok":true,"status":{"protocolVersion":2,"helperVersion":"0.3.0","state":"idle","session":null,)"
       R"("runningSince":null,"errorCode":null,"error":null,"rxBytes":null,"txBytes":null,"zorvBytes":null},)"
       R"("errorCode":null,"error":null})"
       "\n"},
      {"unsupported transport as sent",
       R"({"cmd":"start","session":"s","envelope":{"transport":"FOO","config":{}}})"
       "\n",
       false,
       R"({"ok":false,"status":null,"errorCode":"CONFIG_UNSUPPORTED","error":"unsupported: FOO"})"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serve(c.request, c.close_after, 200ms), c.want);
  }
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"start failed: CONFIG_UNSUPPORTED"});
}

TEST_F(ConnectionTest, SplitRulesThatDoNotApplyFailTheStart) {
  const std::string envelope = R"({"transport":"SHADOWSOCKS","config":{"server":{"host":"203.0.113.7","port":8388},)"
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
                              R"("invalid configuration field: )" +
                                  c.want_field + "\"}\n");
    EXPECT_FALSE(std::filesystem::exists(context_.paths.active_config));
  }
}

TEST_F(ConnectionTest, AStartThatCannotLaunchSingBoxFailsWithTheSystemError) {
  std::filesystem::create_directories(context_.paths.run_dir);
  const std::string reply =
      serve(R"({"cmd":"start","session":"s","envelope":{"transport":"SHADOWSOCKS","config":)"
            R"({"server":{"host":"203.0.113.7","port":8388},"method":"aes-256-gcm","password":"pw"}}})"
            "\n");
  EXPECT_EQ(reply, R"({"ok":false,"status":null,"errorCode":"TUNNEL_FAILED",)"
                   R"x("error":"cannot start sing-box: No such file or directory (os error 2)"})x"
                   "\n");
  EXPECT_FALSE(std::filesystem::exists(context_.paths.active_config));
  const std::string status = serve(R"({"cmd":"status"})"
                                   "\n");
  EXPECT_NE(status.find(R"("state":"failed","session":"s")"), std::string::npos) << status;
}

// The reply to a status that echoes a long session does not fit the socket buffer; a client that
// never reads it holds its thread only for what is left of the budget.
TEST_F(ConnectionTest, AClientThatDoesNotReadItsReplyIsDroppedAtTheEndOfTheBudget) {
  context_.tunnel.session = std::string(250000, 's');
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  UniqueFd client(fds[1]);
  const std::string status = "{\"cmd\":\"status\"}\n";
  ASSERT_EQ(::send(client.get(), status.data(), status.size(), 0), static_cast<ssize_t>(status.size()));

  const auto begin = std::chrono::steady_clock::now();
  serve_connection(context_, UniqueFd(fds[0]), ::getuid(), 300ms);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 2s);

  std::string reply;
  char buffer[65536];
  for (ssize_t n; (n = ::read(client.get(), buffer, sizeof buffer)) > 0;) reply.append(buffer, (std::size_t)n);
  EXPECT_GT(reply.size(), 0u);
  EXPECT_LT(reply.size(), 250000u) << "the connection was closed before the whole reply went";
}

TEST(ConnectionSlots, EachUserHasAShareAndRootKeepsItsOwn) {
  ConnectionSlots slots(ConnectionLimits{.total = 5, .per_user = 2, .kept_for_root = 2});
  struct Step {
    const char* name;
    uid_t caller;
    bool release;
    bool want;
  };
  const Step steps[] = {
      {"first of user A", 1000, false, true},
      {"second of user A", 1000, false, true},
      {"third of user A: past its share", 1000, false, false},
      {"first of user B: the last slot for users", 1001, false, true},
      {"first of user C: only root's are left", 1002, false, false},
      {"root", 0, false, true},
      {"root again", 0, false, true},
      {"root past the total", 0, false, false},
      {"user A gives one back", 1000, true, true},
      {"user C now", 1002, false, true},
      {"user A again: users hold all theirs", 1000, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.release) {
      slots.release(step.caller);
    } else {
      EXPECT_EQ(slots.try_acquire(step.caller), step.want);
    }
  }
  EXPECT_EQ(slots.in_use(), 5u);
}

}  // namespace
}  // namespace zorv::helper
