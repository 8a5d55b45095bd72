#include "engine/state_snapshot_cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/engine.hpp"
#include "engine/snapshot/state_snapshot.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "store/usage_day.hpp"
#include "unique_fd.hpp"

namespace zorv::engine {
namespace {

using testing::EngineTestBed;

constexpr std::int64_t kSnapshotNow = 1'700'000'000'000;
constexpr std::int64_t kDayMs = 86'400'000;

ConfigRecord catalogue_xray_record(std::string id, std::string location) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.origin = RecordOrigin::kZorvManaged;
  r.protocol = Protocol::kXray;
  r.location_id = std::move(location);
  r.display_name = "City 1";
  r.node_name = "node-1";
  return r;
}

// Every input of the reused parts changes in turn, the store's data, the time (a list's expiry, the
// policy's time rule, the usage day), the photo folder and the connection view: each time the
// answer must be the one a fresh build gives.
TEST(StateSnapshotCache, ReusedAnswerEqualsAFreshOneAcrossChanges) {
  EngineTestBed bed;
  bed.clock().set_ms(kSnapshotNow);
  store::StoreData data;
  data.records.push_back(catalogue_xray_record("zorv-v1:XRAY:1", "1001"));
  store::Background background;
  background.name = "node-1";
  background.day = "https://cdn.zorv.test/city-1-day.webp";
  data.backgrounds.push_back(background);
  store::ServerList list;
  list.id = "list:service";
  list.zorv = true;
  list.expires_at = kSnapshotNow + 1'000;
  data.server_lists.push_back(list);
  ConfigRecord listed;
  listed.config_id = "list:service:1";
  listed.origin = RecordOrigin::kUserImported;
  listed.protocol = Protocol::kTrojan;
  listed.display_name = "Paris · a";
  listed.server_list_id = list.id;
  data.records.push_back(listed);
  // Readable only from kSnapshotNow + 500 (generatedAt may lead the clock by 60 s).
  data.selection_policy = nlohmann::json{{"schemaVersion", 1},
                                         {"generatedAt", kSnapshotNow + 60'500},
                                         {"expiresAt", kSnapshotNow + 10 * kDayMs},
                                         {"nodes",
                                          {{{"name", "node-1"},
                                            {"titles", {"City 1"}},
                                            {"groupKey", "group-1"},
                                            {"eligible", true},
                                            {"baselineWeight", 1.0},
                                            {"weight", 1.0}}}}};
  data.selection_policy_at = kSnapshotNow;
  data.traffic_usage.days.push_back({store::usage_day_text(kSnapshotNow + kDayMs), 77});
  auto engine = bed.make_engine(data);
  const std::filesystem::path photos = *bed.paths().cache_home / "zorv-vpn" / "backgrounds";
  std::filesystem::create_directories(photos);

  std::string previous = serialize_state_snapshot(build_state_snapshot(*engine));
  const std::uint64_t first_builds = engine->snapshot_views().builds();
  EXPECT_EQ(serialize_state_snapshot(build_state_snapshot(*engine)), previous);
  EXPECT_EQ(engine->snapshot_views().builds(), first_builds) << "nothing changed: the kept views serve";

  struct Step {
    std::string_view name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"a photo arrives", [&] { std::ofstream{photos / "city-1-day.webp"} << "x"; }},
      {"the policy comes into its time", [&] { bed.clock().set_ms(kSnapshotNow + 600); }},
      {"the service list expires", [&] { bed.clock().set_ms(kSnapshotNow + 1'000); }},
      {"the usage day turns", [&] { bed.clock().set_ms(kSnapshotNow + kDayMs); }},
      {"the photo goes", [&] { std::filesystem::remove(photos / "city-1-day.webp"); }},
      {"the store changes",
       [&] { engine->with_store([](store::StoreState& s) { s.data.records.front().display_name = "Town"; }); }},
      {"the connection view changes", [&] { engine->set_connection_failed("NO_INTERNET", "no network"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const std::string reused = serialize_state_snapshot(build_state_snapshot(*engine));
    engine->snapshot_views().clear();
    const std::string fresh = serialize_state_snapshot(build_state_snapshot(*engine));
    EXPECT_EQ(reused, fresh);
    EXPECT_NE(fresh, previous) << "the step must change the answer";
    previous = fresh;
  }
}

// A policy document that puts node-1 into `group`.
nlohmann::json grouped_snapshot_policy(std::string_view group) {
  return nlohmann::json{{"schemaVersion", 1},
                        {"generatedAt", kSnapshotNow},
                        {"expiresAt", kSnapshotNow + 10 * kDayMs},
                        {"nodes",
                         {{{"name", "node-1"},
                           {"titles", {"City 1"}},
                           {"groupKey", group},
                           {"eligible", true},
                           {"baselineWeight", 1.0},
                           {"weight", 1.0}}}}};
}

// The build reads the policy before it takes the state locks; a policy written in between must
// not leave views of the old policy kept as if made from the newer store. The routing table is
// made a FIFO: the build reads it after the policy and before its locks, and waits there until
// the writing thread has stored the new policy and closed its end.
TEST(StateSnapshotCache, PolicyWrittenDuringABuildIsNotServedAfterIt) {
  EngineTestBed bed;
  bed.clock().set_ms(kSnapshotNow);
  store::StoreData data;
  data.records.push_back(catalogue_xray_record("zorv-v1:XRAY:1", "1001"));
  data.selection_policy = grouped_snapshot_policy("group-before");
  data.selection_policy_at = kSnapshotNow;
  auto engine = bed.make_engine(data);
  ASSERT_NE(serialize_state_snapshot(build_state_snapshot(*engine)).find("group-before"), std::string::npos);

  const std::filesystem::path route = bed.paths().proc_net_route;
  std::filesystem::create_directories(route.parent_path());
  std::filesystem::remove(route);
  ASSERT_EQ(::mkfifo(route.c_str(), 0600), 0);
  std::thread builder{[&engine] { build_state_snapshot(*engine); }};
  std::thread policy_writer{[&engine, &route] {
    // Opening the write end returns once the build has opened the read end: its policy is read.
    const UniqueFd fifo{::open(route.c_str(), O_WRONLY | O_CLOEXEC)};
    engine->with_store(
        [](store::StoreState& state) { state.data.selection_policy = grouped_snapshot_policy("group-after"); });
  }};  // the FIFO's end closes here and the build goes on to its locks
  policy_writer.join();
  builder.join();
  std::filesystem::remove(route);

  const std::string served = serialize_state_snapshot(build_state_snapshot(*engine));
  engine->snapshot_views().clear();
  const std::string fresh = serialize_state_snapshot(build_state_snapshot(*engine));
  EXPECT_NE(fresh.find("group-after"), std::string::npos);
  EXPECT_EQ(served, fresh);
}

TEST(StateSnapshotCache, ReadsLeaveTheStoreGenerationAlone) {
  EngineTestBed bed;
  auto engine = bed.make_engine();
  const std::uint64_t before = engine->store_generation();
  engine->with_store([](const store::StoreState& s) { return s.data.records.size(); });
  EXPECT_EQ(engine->store_generation(), before);
  engine->with_store([](store::StoreState& s) { s.data.managed_access_denied = true; });
  EXPECT_GT(engine->store_generation(), before);
}

}  // namespace
}  // namespace zorv::engine
