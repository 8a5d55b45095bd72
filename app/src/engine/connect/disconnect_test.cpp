/*
 * Drives disconnect_tunnel from a connected tunnel, an idle engine, an unreachable daemon, refused
 * stops and a connect still in progress. In each case with a stored session that session ends,
 * whatever the daemon answers. The view tells the results apart: back to its defaults after a real
 * stop, failed with a code and message otherwise. The session's event goes through the outbox to a
 * flush that the disconnect does not wait for.
 */
#include "engine/connect/disconnect.hpp"

#include <gtest/gtest.h>

#include <future>

#include "engine/connect/connect_selection.hpp"
#include "engine/connect/connect_test_support.hpp"
#include "engine/engine.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperState;
using nlohmann::json;
using zorv::testing::FakeReply;
using namespace testing;

constexpr std::string_view kSessionResults = "/vpn/session-results";

// A stored session of a managed configuration whose tunnel the fake daemon runs.
std::shared_ptr<Engine> connected_engine(ConnectBed& s) {
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    data.selection = store::Selection::imported("c1");
  });
  // A real connect through the fakes, so daemon, store and view agree with each other as they
  // would before a user's disconnect.
  s.bed.run(connect_selection(*engine, ConnectTrigger::kUserTap, false));
  // A fatal assertion needs a function returning void, so this one only records the failure and
  // the caller still gets its engine.
  EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
  return engine;
}

TEST(Disconnect, ConnectedTunnelStopsAndItsSessionIsDelivered) {
  ConnectBed s;
  s.service.on("POST", std::string(kSessionResults), FakeReply::with(200));
  auto engine = connected_engine(s);
  // Read after the connect, so the check below counts only what the disconnect raises.
  const std::uint64_t reconnects = engine->reconnect_generation();

  s.bed.run(disconnect_tunnel(*engine));

  EXPECT_EQ(view_of(*engine), ConnectionView{});
  EXPECT_EQ(s.bed.helper().status().state, HelperState::kIdle);
  EXPECT_EQ(engine->reconnect_generation(), reconnects + 1);
  EXPECT_FALSE(held_store(*engine).active_session);
  // The flush is spawned and may still be running when disconnect_tunnel returns, hence the
  // polling. The assertion guards the index below.
  ASSERT_TRUE(
      zorv::testing::wait_until([&] { return !s.requests_to(kSessionResults).empty(); }, std::chrono::seconds{10}));
  EXPECT_EQ(json::parse(s.requests_to(kSessionResults)[0].body).at("disconnectReason"), "USER_DISCONNECT");
}

TEST(Disconnect, WhileIdleStillAsksTheDaemonToStop) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData&, const store::VaultKey&) {});
  s.bed.helper();

  s.bed.run(disconnect_tunnel(*engine));

  EXPECT_EQ(view_of(*engine), ConnectionView{});
  // The stop is sent without asking for the status first, so a tunnel the client does not know of
  // is taken down too.
  EXPECT_EQ(commands_sent(s.bed.helper()), std::vector<std::string>{"stop"});
}

TEST(Disconnect, DaemonGoneFailsButTheSessionEnds) {
  ConnectBed s{false};
  // The flush that follows the disconnect must not take the event away before it is read (a 404 counts
  // as delivered): the service refuses it, so it stays queued however soon the flush runs.
  s.service.on("POST", std::string(kSessionResults), FakeReply::with(500));
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    // Seeded directly, because without a daemon no connect could have created it.
    data.active_session = store::ActiveSession{.session_id = "s", .attempt_id = "a", .config_id = "c1"};
  });

  s.bed.run(disconnect_tunnel(*engine));

  const ConnectionView view = view_of(*engine);
  // No reply arrived, so code and message come from the call's own error. ENOENT is error number
  // 2.
  EXPECT_EQ(view.error_code, "HELPER_UNAVAILABLE");
  EXPECT_EQ(view.error, "No such file or directory (os error 2)");
  const store::StoreData data = held_store(*engine);
  EXPECT_FALSE(data.active_session);
  ASSERT_EQ(data.outbox.size(), 1u);
  EXPECT_EQ(data.outbox[0].at("disconnectReason"), "USER_DISCONNECT");
}

TEST(Disconnect, StopTheDaemonRefusesIsNoDisconnect) {
  helper_protocol::HelperStatus still_running;
  still_running.state = HelperState::kRunning;
  struct Case {
    std::string_view name;
    helper_protocol::HelperResponse reply;
    std::string_view code;
    std::string_view message;
  };
  // The first reply keeps its own code and text. The second has neither, so the fallback code and
  // an empty message are used. The third is ok, but its running state means the tunnel was not
  // taken down, and it takes the same fallback.
  const Case cases[] = {
      {"refused with a code",
       helper_protocol::build_error_reply(helper_protocol::HelperErrorCode::kBadRequest, "malformed request"),
       "BAD_REQUEST", "malformed request"},
      {"refused without one", helper_protocol::HelperResponse{}, "TUNNEL_FAILED", ""},
      {"ok, but still running", helper_protocol::build_ok_reply(still_running), "TUNNEL_FAILED", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectBed s;
    auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
      data.records.push_back(managed_record(key, "c1", "loc-1"));
      data.active_session = store::ActiveSession{.session_id = "s", .attempt_id = "a", .config_id = "c1"};
    });
    s.bed.helper().script([&](std::string_view) { return zorv::testing::HelperReply::of(c.reply); });

    s.bed.run(disconnect_tunnel(*engine));

    const ConnectionView view = view_of(*engine);
    EXPECT_EQ(view.status, ConnectionStatus::kFailed);
    EXPECT_EQ(view.error_code, c.code);
    EXPECT_EQ(view.error, c.message);
    EXPECT_FALSE(held_store(*engine).active_session) << "the stored session ends all the same";
  }
}

// The connect holds the connect lock while the daemon delays its reply. The disconnect raises the
// generation before waiting for that lock, so the connect notices the change after the reply,
// gives up and lets the disconnect send its stop.
TEST(Disconnect, DuringASlowStartTheConnectGivesUpAfterTheReply) {
  ConnectBed s;
  s.bed.helper().set_start_delay(std::chrono::milliseconds{300});
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    // A second candidate in the same location. The single start below shows that the abandoned
    // connect does not move on to it.
    data.records.push_back(managed_record(key, "c2", "loc-1"));
  });

  auto connecting =
      std::async(std::launch::async, [&] { s.bed.run(connect_selection(*engine, ConnectTrigger::kUserTap, false)); });
  // The start must have reached the daemon first. A disconnect that finished earlier would leave
  // the connect with the new generation and nothing to give up for.
  ASSERT_TRUE(
      zorv::testing::wait_until([&] { return !start_requests(s.bed.helper()).empty(); }, std::chrono::seconds{10}));
  s.bed.run(disconnect_tunnel(*engine));
  // Joins the connect before the checks, so nothing it writes late can slip past them.
  connecting.get();

  EXPECT_EQ(view_of(*engine), ConnectionView{});
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"status", "start", "stop"}));
  EXPECT_EQ(s.probe_requests("www.gstatic.com"), 0u);
  const store::StoreData data = held_store(*engine);
  // An attempt given up for the user's sake is neither a success nor a failure, so nothing is
  // booked.
  EXPECT_TRUE(data.attempts.empty());
  EXPECT_TRUE(data.stats.empty());
  EXPECT_FALSE(data.active_session);
}

}  // namespace
}  // namespace zorv::engine
