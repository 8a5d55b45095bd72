// The trigger each command hands the connect entry, as the attempt reports record it: "user_tap"
// for connect, "other" for the reconnects that select and the split commands make.
#include <gtest/gtest.h>

#include <string>

#include "api/api_test_support.hpp"
#include "commands/command_test_fixtures.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "engine/connect/connect_test_support.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;
using zorv::testing::FakeReply;

// The daemon simulator, an online link and the four probe hosts answering; the service is
// unreachable, so every attempt report stays queued in the store.
struct TriggerBed {
  CommandTestBed bed;

  TriggerBed() {
    zorv::engine::testing::EngineTestBed& engine_bed = bed.engine_bed();
    engine_bed.refuse(api::testing::kPrimaryHost);
    engine_bed.refuse(api::testing::kSecondaryHost);
    engine_bed.helper();
    engine_bed.service("www.gstatic.com").on("GET", "/generate_204", FakeReply::with(204));
    engine_bed.service("www.youtube.com").on("GET", "/generate_204", FakeReply::with(204));
    engine_bed.service("www.cloudflare.com").on("GET", "/cdn-cgi/trace", FakeReply::with(200));
    engine_bed.service("www.apple.com").on("GET", "/library/test/success.html", FakeReply::with(200));
    testing::bring_link_up(engine_bed);
    testing::install_recommended_app(engine_bed);
    bed.start();
    bed.engine().with_store([this](store::StoreState& state) {
      for (const char* id : {"own-1", "own-2"}) {
        state.data.records.push_back(engine::testing::user_record(bed.engine().vault_key(), id));
      }
      state.data.selection = store::Selection::imported("own-1");
    });
  }

  std::string last_trigger() {
    return bed.engine().with_store([](const store::StoreState& state) {
      return state.data.attempts.empty() ? std::string("none") : state.data.attempts.back().value("trigger", "");
    });
  }
  std::string status_after(std::string_view command, std::string_view args) {
    const startup::CommandAnswer answer = bed.invoke(command, args);
    EXPECT_TRUE(answer.ok) << answer.json;
    return answer_json(answer)["connection"]["status"];
  }
};

TEST(ConnectTriggers, ConnectIsAUserTapAndEveryReconnectIsOther) {
  TriggerBed t;
  ASSERT_EQ(t.status_after("connect", R"({"retrySelectedLocation":false})"), "connected");
  EXPECT_EQ(t.last_trigger(), "user_tap");

  ASSERT_EQ(t.status_after("select", R"({"selection":{"mode":"imported","id":"own-2"}})"), "connected");
  EXPECT_EQ(t.last_trigger(), "other");
  EXPECT_EQ(t.bed.engine().with_view([](const engine::ConnectionView& v) { return v.config_id; }), "own-2");

  t.bed.engine().with_store([](store::StoreState& state) { state.data.attempts.clear(); });
  ASSERT_EQ(t.status_after("add_split_apps", R"({"ids":["firefox"]})"), "connected");
  EXPECT_EQ(t.last_trigger(), "none") << "split tunnelling is off: the rules did not change";
  ASSERT_EQ(t.status_after("set_split_enabled", R"({"enabled":true})"), "connected");
  EXPECT_EQ(t.last_trigger(), "other");
}

// The flag reaches the location walk: set, a location whose every configuration is cooling down
// is tried all the same; clear, it is not.
TEST(ConnectTriggers, RetrySelectedLocationTriesACoolingLocation) {
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry);
    TriggerBed t;
    engine::Engine& engine = t.bed.engine();
    const std::string profile = engine::testing::profile_id(engine);
    engine.with_store([&](store::StoreState& state) {
      state.data.records.push_back(engine::testing::managed_record(engine.vault_key(), "c1", "loc-1"));
      state.data.selection = store::Selection::location("loc-1");
      state.data.stats[profile].configs["c1"].cooldown_until = t.bed.engine_bed().clock().now_ms() + 30'000;
    });

    const std::string status = t.status_after("connect", nlohmann::json{{"retrySelectedLocation", retry}}.dump());

    EXPECT_EQ(status, retry ? "connected" : "failed");
    EXPECT_EQ(engine::testing::start_requests(t.bed.engine_bed().helper()).size(), retry ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zorv::commands
