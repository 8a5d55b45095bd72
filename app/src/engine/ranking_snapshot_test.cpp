/*
 * Checks that the engine's snapshot picks the statistics by network profile id and the hint by
 * network kind, two different keys into the store.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "json/json_text.hpp"

namespace zorv::engine {
namespace {

TEST(RankingSnapshot, ReadsTheCurrentNetworksStatisticsAndHint) {
  testing::EngineTestBed bed;
  auto engine = bed.make_engine();
  const NetworkProfile profile = *detect_network_profile(engine->paths(), engine->vault_key());
  const std::string kind{store::network_type_name(profile.network_type)};
  NetworkStats mine;
  mine.last_good_config_id = "c-mine";
  NetworkStats other;
  other.last_good_config_id = "c-other";
  const nlohmann::json hint = {{"rows", nlohmann::json::array()}, {"network", kind}};
  // Each map also gets an entry under a foreign key, so a lookup that took just any entry, or
  // merged them, could be noticed.
  engine->with_store([&](store::StoreState& state) {
    state.data.stats = {{profile.id, mine}, {"another network", other}};
    state.data.selection_hints = {{kind, hint}, {"CELLULAR_NOT_US", nlohmann::json::object()}};
  });

  const OptimalSnapshot snapshot = engine->take_snapshot(std::nullopt);
  EXPECT_EQ(snapshot.network_profile_id, profile.id);
  EXPECT_EQ(snapshot.network_kind, kind);
  EXPECT_EQ(snapshot.stats, mine);
  // The hint is compared as text because the snapshot carries it serialised.
  EXPECT_EQ(snapshot.hint_text, json::to_json_text(hint));

  // With no hint stored for the kind, the snapshot must hold no text at all, not an empty one.
  engine->with_store([](store::StoreState& state) { state.data.selection_hints.clear(); });
  EXPECT_EQ(engine->take_snapshot(std::nullopt).hint_text, std::nullopt);
}

}  // namespace
}  // namespace zorv::engine
