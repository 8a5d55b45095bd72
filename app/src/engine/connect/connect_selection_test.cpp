/*
 * Drives connect_selection from end to end with a fake daemon and checks three things: the view,
 * the stored or saved session data, and the exact order of commands the daemon received. That
 * order is the main evidence, since it shows whether a tunnel was started, replaced, stopped or
 * left alone. Sessions that existed before a connect are set up by run_stored_session or written
 * straight into the store. One test races a disconnect against a connect and uses promises to fix
 * the order of events.
 */
#include "engine/connect/connect_selection.hpp"

#include <gtest/gtest.h>

#include <future>
#include <utility>

#include "engine/connect/connect_test_support.hpp"
#include "engine/connect/disconnect.hpp"
#include "engine/engine.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperState;
using nlohmann::json;
using namespace testing;

// An imported selection of a stored configuration of the user's own.
void select_own_config(store::StoreData& data, const store::VaultKey& key) {
  data.records.push_back(user_record(key, "u1"));
  data.selection = store::Selection::imported("u1");
}

// A stored session of a tunnel the fake daemon runs now.
void run_stored_session(Engine& engine, std::string_view config_id) {
  // The start goes straight to the daemon, past the engine's connect path, so it leaves one start
  // in the command log that later checks have to allow for.
  ASSERT_TRUE(engine.helper_client()
                  .send_helper_request(helper_protocol::HelperRequest::start_with(xray_payload(), "old-attempt", {}))
                  .ok());
  engine.with_store([&](store::StoreState& state) {
    // The attempt id equals the one given to the daemon above; this match is what lets the
    // clean-up recognise the running tunnel as the stored session's.
    state.data.active_session = store::ActiveSession{
        .session_id = "s-old", .attempt_id = "old-attempt", .config_id = std::string(config_id), .connected_at = 1};
  });
}

// The bed is made without a daemon, so the first status call fails and its text reaches the view
// unchanged. No attempt is recorded, as the connect ends before the selection is read.
TEST(ConnectSelection, DaemonMissingFailsWithTheSystemsText) {
  ConnectBed s{false};
  auto engine = s.engine_with(select_own_config);

  connect(s, *engine);

  const ConnectionView view = view_of(*engine);
  EXPECT_EQ(view.status, ConnectionStatus::kFailed);
  EXPECT_EQ(view.error_code, "HELPER_UNAVAILABLE");
  EXPECT_EQ(view.error, "No such file or directory (os error 2)");
  EXPECT_FALSE(engine->helper_available());
  EXPECT_TRUE(held_store(*engine).attempts.empty());
}

TEST(ConnectSelection, OldDaemonRefusedOnlyWhenAppsAreSplit) {
  for (const bool split_on : {true, false}) {
    SCOPED_TRACE(split_on ? "split on" : "split off");
    ConnectBed s;
    s.bed.helper().set_protocol_version(1);
    auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey& key) {
      select_own_config(data, key);
      data.app_split.enabled = split_on;
      // The app is listed in both cases and only the switch differs, so a listed app alone must
      // not cause the refusal.
      data.app_split.apps.push_back(store::AppEntry{.id = "firefox", .name = "Firefox", .path = "/usr/bin/firefox"});
    });

    connect(s, *engine);

    // Holds in both cases: the version is noted before the connect decides whether it can use the
    // daemon.
    EXPECT_EQ(engine->helper_protocol_version(), 1u);
    const ConnectionView view = view_of(*engine);
    if (split_on) {
      EXPECT_EQ(view.error_code, "HELPER_OUTDATED");
      EXPECT_EQ(view.error, "the system component is older than the app");
      EXPECT_TRUE(start_requests(s.bed.helper()).empty());
    } else {
      EXPECT_EQ(view.status, ConnectionStatus::kConnected);
      EXPECT_EQ(start_requests(s.bed.helper()).size(), 1u);
    }
  }
}

TEST(ConnectSelection, LinkDownStopsTheRunningTunnelAndEndsItsSession) {
  ConnectBed s;
  s.set_link("down");
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    data.records.push_back(managed_record(key, "c1", "loc-1"));
  });
  run_stored_session(*engine, "c1");
  // Marks where the setup's own commands end, so that only those sent by the connect are compared
  // below.
  const std::size_t before = s.bed.helper().request_lines().size();

  connect(s, *engine);

  const ConnectionView view = view_of(*engine);
  EXPECT_EQ(view.error_code, "NO_INTERNET");
  EXPECT_EQ(view.error, "no physical network");
  // Both commands come from the clean-up: with the link down the connect fails before its own
  // status check, so the one status here is the question whether a tunnel runs.
  const std::vector<std::string> commands = commands_sent(s.bed.helper());
  EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
            (std::vector<std::string>{"status", "stop"}));
  EXPECT_EQ(s.bed.helper().status().state, HelperState::kIdle);
  const store::StoreData data = saved_store(*engine);
  EXPECT_FALSE(data.active_session) << "a stopped tunnel's session ends";
  // Exactly one result is queued, so the session was ended once, with the reason chosen for a
  // connect without a link.
  ASSERT_EQ(data.outbox.size(), 1u);
  EXPECT_EQ(data.outbox[0].at("disconnectReason"), "NETWORK_CHANGED");
}

// The selected configuration differs from the running one, so the old session has to be closed
// with its own reason before the new start creates another.
TEST(ConnectSelection, ReplacingAConnectionEndsTheOldSessionFirst) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    select_own_config(data, key);
    data.records.push_back(managed_record(key, "c1", "loc-1"));
  });
  run_stored_session(*engine, "c1");

  connect(s, *engine);

  EXPECT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
  const store::StoreData data = saved_store(*engine);
  ASSERT_EQ(data.outbox.size(), 1u);
  EXPECT_EQ(data.outbox[0].at("disconnectReason"), "VPN_REPLACED");
  EXPECT_NE(data.active_session->attempt_id, "old-attempt");
  // The first start belongs to the setup. The connect adds one status and one start, and since it
  // succeeds the clean-up never runs.
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"start", "status", "start"}))
      << "the new start replaces the old tunnel: no stop";
}

// Neither id exists in the store. The connect fails with a message that fits the kind of
// selection, yet leaves the selection on automatic, so the next connect has something to work
// with.
TEST(ConnectSelection, SelectionThatIsGoneFallsBackToAuto) {
  struct Case {
    std::string_view name;
    store::Selection selection;
    std::string_view code;
    std::string_view message;
  };
  const Case cases[] = {
      {"location", store::Selection::location("atlantis"), "NO_CONFIG_FOR_LOCATION", "location is gone"},
      {"imported", store::Selection::imported("deleted"), "IMPORTED_CONFIG_MISSING", "selected key is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectBed s;
    auto engine = s.engine_with([&](store::StoreData& data, const store::VaultKey&) { data.selection = c.selection; });
    s.bed.helper();

    connect(s, *engine);

    const ConnectionView view = view_of(*engine);
    EXPECT_EQ(view.error_code, c.code);
    EXPECT_EQ(view.error, c.message);
    EXPECT_EQ(held_store(*engine).selection, store::Selection::automatic());
    // The first status is the daemon check, the second the clean-up after the failure; with no
    // tunnel running, no stop follows.
    EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"status", "status"}))
        << "nothing runs: the clean-up asks and stops nothing";
  }
}

// A configuration of the user's own gets a single attempt, so the refusal goes straight to the
// view. The last status is the clean-up making sure that the refused start left no tunnel behind.
TEST(ConnectSelection, RefusedImportedAttemptIsShownAndChecked) {
  ConnectBed s;
  auto engine = s.engine_with(select_own_config);
  s.bed.helper().refuse_next_start(helper_protocol::HelperErrorCode::kTunnelFailed, "sing-box exited");

  connect(s, *engine);

  const ConnectionView view = view_of(*engine);
  EXPECT_EQ(view.error_code, "TUNNEL_FAILED");
  EXPECT_EQ(view.error, "sing-box exited");
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"status", "start", "status"}));
}

// The disconnect raises the generation while the connect waits for its status reply. The connect
// must then leave without closing the session, starting a tunnel or cleaning up, so that the
// disconnect ends the session with the user's reason.
TEST(ConnectSelection, ADisconnectDuringTheStatusCheckWins) {
  ConnectBed s;
  auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
    select_own_config(data, key);
    data.records.push_back(managed_record(key, "c1", "loc-1"));
    data.active_session =
        store::ActiveSession{.session_id = "s-old", .attempt_id = "old-attempt", .config_id = "c1", .connected_at = 1};
  });
  s.service.on("POST", "/vpn/session-results", zorv::testing::FakeReply::with(200));
  // The daemon answers the connect's status only once the user's disconnect waits for the lock.
  std::promise<void> status_arrived;
  // Two promises hold the order: the first tells the test that the connect's status has reached
  // the daemon, the second lets the daemon answer it.
  std::promise<void> disconnect_waits;
  bool first_status = true;
  s.bed.helper().script([&](std::string_view line) {
    const std::string command = json::parse(line).at("cmd");
    // Only the first status blocks. A second pass would set the same promise again, which throws.
    if (command == "status" && std::exchange(first_status, false)) {
      status_arrived.set_value();
      disconnect_waits.get_future().wait();
    }
    helper_protocol::HelperStatus status;
    // A start would be answered as running, so a connect that wrongly went on would succeed and
    // show up in the command list.
    if (command == "start") status.state = HelperState::kRunning;
    return zorv::testing::HelperReply::of(helper_protocol::build_ok_reply(status));
  });

  auto connecting = std::async(std::launch::async, [&] { connect(s, *engine); });
  status_arrived.get_future().wait();
  auto disconnecting = std::async(std::launch::async, [&] { s.bed.run(disconnect_tunnel(*engine)); });
  ASSERT_TRUE(
      zorv::testing::wait_until([&] { return engine->connect_lock().waiter_count() == 1; }, std::chrono::seconds{10}));
  // Released only once the disconnect is seen waiting for the lock. It raises the generation
  // before it waits, so by now the connect is certain to find itself superseded.
  disconnect_waits.set_value();
  connecting.get();
  disconnecting.get();

  // The status is the connect's and the stop the disconnect's. A second status would mean that the
  // superseded connect had still run its clean-up.
  EXPECT_EQ(commands_sent(s.bed.helper()), (std::vector<std::string>{"status", "stop"})) << "no tunnel started";
  // Equal to a default view: neither the connecting status nor a failure of the abandoned connect
  // is left.
  EXPECT_EQ(view_of(*engine), ConnectionView{});
  EXPECT_FALSE(held_store(*engine).active_session);
  ASSERT_TRUE(zorv::testing::wait_until([&] { return !s.requests_to("/vpn/session-results").empty(); },
                                        std::chrono::seconds{10}));
  const std::vector<nlohmann::json> results = s.bodies_sent_to("/vpn/session-results");
  // One result only: had the connect closed the session too, there would be a second one or a
  // different reason.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].at("disconnectReason"), "USER_DISCONNECT");
}

// The id must match exactly, including case, and the list must have its flag set. A record without
// a list id is never a service entry.
TEST(FlaggedEntry, OnlyAServiceListWithThatExactId) {
  store::StoreData data;
  data.server_lists.push_back(server_list("list:a"));
  data.server_lists.push_back(server_list("list:b", false));
  EXPECT_TRUE(has_flagged_entry("list:a", data));
  EXPECT_FALSE(has_flagged_entry("list:b", data));
  EXPECT_FALSE(has_flagged_entry("list:A", data));
  EXPECT_FALSE(has_flagged_entry(std::nullopt, data));
}

}  // namespace
}  // namespace zorv::engine
