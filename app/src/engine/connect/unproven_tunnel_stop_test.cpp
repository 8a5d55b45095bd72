#include "engine/connect/unproven_tunnel_stop.hpp"

#include <gtest/gtest.h>

#include <future>
#include <tuple>

#include "engine/connect/connect_test_support.hpp"
#include "engine/engine.hpp"
#include "testing/wait_until.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperErrorCode;
using helper_protocol::HelperState;
using zorv::testing::FakeReply;
using namespace testing;

// How far the connect got when the window closes.
enum class UnprovenStage { kProbing, kConnected, kNoTraffic, kStartRefused };

struct UnprovenCase {
  std::string_view name;
  UnprovenStage stage;
  bool want_stop_sent;
  HelperState want_daemon;
};

// Waits for a connect running on its own thread, moving the bed's clock on so its pauses end.
bool finish_on_moving_clock(ConnectBed& s, std::future<void>& connecting) {
  for (int step = 0; step < 600 && connecting.wait_for(std::chrono::milliseconds{10}) != std::future_status::ready;
       ++step) {
    s.bed.clock().advance_ms(1000);
  }
  return connecting.wait_for(std::chrono::seconds{0}) == std::future_status::ready;
}

// The close stops the tunnel of an attempt whose probes are still out, and nothing else: not a
// connected tunnel (it stays with the daemon for the next start to adopt), and no second stop after
// an attempt that stopped its own or whose start was refused.
TEST(UnprovenTunnelStop, AClosingWindowStopsOnlyTheTunnelOfAnAttemptStillProvingItself) {
  const UnprovenCase cases[] = {
      {"probes still out", UnprovenStage::kProbing, true, HelperState::kIdle},
      {"connected", UnprovenStage::kConnected, false, HelperState::kRunning},
      {"no traffic, stopped by the attempt", UnprovenStage::kNoTraffic, false, HelperState::kIdle},
      {"start refused", UnprovenStage::kStartRefused, false, HelperState::kIdle},
  };
  for (const UnprovenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectBed s;
    auto engine = s.engine_with([](store::StoreData& data, const store::VaultKey& key) {
      data.records.push_back(user_record(key, "u1"));
      data.selection = store::Selection::imported("u1");
    });
    std::future<void> connecting;
    switch (c.stage) {
      case UnprovenStage::kProbing:
        // Every probe answers only after the close has been dealt with.
        for (const auto& [host, path, status] : {std::tuple{"www.gstatic.com", "/generate_204", 204},
                                                 std::tuple{"www.cloudflare.com", "/cdn-cgi/trace", 200},
                                                 std::tuple{"www.apple.com", "/library/test/success.html", 200},
                                                 std::tuple{"www.youtube.com", "/generate_204", 204}}) {
          FakeReply slow = FakeReply::with(static_cast<std::uint16_t>(status));
          slow.delay = std::chrono::milliseconds{1500};
          s.bed.service(host).on("GET", path, slow);
        }
        connecting = std::async(std::launch::async, [&] { connect(s, *engine); });
        ASSERT_TRUE(zorv::testing::wait_until([&] { return !start_requests(s.bed.helper()).empty(); },
                                              std::chrono::seconds{10}));
        break;
      case UnprovenStage::kConnected:
        connect(s, *engine);
        ASSERT_EQ(view_of(*engine).status, ConnectionStatus::kConnected);
        break;
      case UnprovenStage::kNoTraffic:
        for (std::string_view probe : kProbeNames) s.fail_probe(probe);
        {
          // The attempt pauses between its probe rounds on the bed's clock.
          std::future<void> failing = std::async(std::launch::async, [&] { connect(s, *engine); });
          ASSERT_TRUE(finish_on_moving_clock(s, failing));
        }
        ASSERT_EQ(view_of(*engine).error_code, "NO_TRAFFIC");
        break;
      case UnprovenStage::kStartRefused:
        s.bed.helper().refuse_starts(std::pair{HelperErrorCode::kTunnelFailed, "no luck"});
        connect(s, *engine);
        ASSERT_EQ(view_of(*engine).status, ConnectionStatus::kFailed);
        break;
    }
    ASSERT_EQ(start_requests(s.bed.helper()).size(), 1u);
    const std::size_t calls_before = s.bed.helper().request_lines().size();

    EXPECT_EQ(stop_unproven_tunnel(*engine), c.want_stop_sent);
    const std::vector<std::string> commands = commands_sent(s.bed.helper());
    EXPECT_EQ(commands.size(), calls_before + (c.want_stop_sent ? 1 : 0));
    if (c.want_stop_sent) {
      EXPECT_EQ(commands.back(), "stop");
    }
    EXPECT_EQ(s.bed.helper().status().state, c.want_daemon);
    // The abandoned attempt goes on after the close, and its pauses run on the bed's clock.
    if (connecting.valid()) {
      ASSERT_TRUE(finish_on_moving_clock(s, connecting));
    }
  }
}

// A daemon that does not answer the stop as it should holds the close no longer than the stop's own
// time-outs, and what it floods the socket with is read no further than the reply line's cap.
TEST(UnprovenTunnelStop, AMisbehavingDaemonDoesNotHoldTheClose) {
  struct DaemonCase {
    std::string_view name;
    zorv::testing::HelperReply reply;
  };
  const DaemonCase cases[] = {
      {"silent", zorv::testing::HelperReply{.line = std::nullopt, .hold_open = true}},
      {"a byte every 50 ms for 20 s", zorv::testing::HelperReply::trickling(400, std::chrono::milliseconds{50})},
      {"64 MiB without a newline", zorv::testing::HelperReply::flooding(1024)},
  };
  for (const DaemonCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectBed s;
    auto engine = s.engine_with([](store::StoreData&, const store::VaultKey&) {});
    engine->set_unproven_tunnel("attempt-1");
    s.bed.helper().script([&c](std::string_view) { return c.reply; });
    auto sent = std::async(std::launch::async, [&] {
      return stop_unproven_tunnel(*engine,
                                  {.receive = std::chrono::milliseconds{200}, .send = std::chrono::milliseconds{200}});
    });
    EXPECT_EQ(sent.wait_for(std::chrono::seconds{10}), std::future_status::ready) << "the close waits for the daemon";
    EXPECT_TRUE(sent.get());  // also after a failed wait: the trickle and the flood end by themselves
    EXPECT_EQ(commands_sent(s.bed.helper()), std::vector<std::string>{"stop"});
    EXPECT_LT(s.bed.helper().reply_bytes_sent(), 2 * kMaxReplyLineBytes);
  }
}

}  // namespace
}  // namespace zorv::engine
