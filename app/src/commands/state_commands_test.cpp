/*
 * Runs the state commands through the test bed and checks that the snapshot text is passed on
 * unchanged, that the online flag follows the network link, and that the recommendation appears
 * only in the answer that offers it.
 */
#include "commands/state_commands.hpp"

#include <gtest/gtest.h>

#include "commands/command_test_fixtures.hpp"
#include "commands/testing/command_test_bed.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;

constexpr std::string_view kFirefoxEntry =
    R"({"id":"firefox","name":"Firefox","path":"/usr/bin/firefox","telegram":false,"partial":false})";

// The writer's own golden is beside it; here the dispatcher must pass its text on unchanged.
TEST(StateCommands, FreshStoreAnswersTheWritersText) {
  CommandTestBed bed;
  bed.start();
  const startup::CommandAnswer answer = bed.invoke("get_state", "{}");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, engine::serialize_state_snapshot(engine::build_state_snapshot(bed.engine())));
  // The comparison above would still pass if the writer itself changed, since both sides come from
  // it. These fragments pin some keys and fresh values literally.
  for (std::string_view part :
       {R"({"appVersion":"0.3.0","deviceShort":"01234567",)", R"("prompt":null,)", R"("selection":{"mode":"auto"},)",
        R"("imported":[],"serverLists":[],)", R"("usageToday":0,)"}) {
    EXPECT_NE(answer.json.find(part), std::string::npos) << part;
  }
}

TEST(StateCommands, OnlineFollowsTheDefaultRoutesLink) {
  CommandTestBed bed;
  testing::bring_link_up(bed.engine_bed());
  bed.start();
  EXPECT_EQ(answer_json(bed.invoke("get_state"))["online"], true);
  // Only the link's state file changes while the engine keeps running, so the second answer shows
  // that the state is read again for each of these calls.
  testing::write_fixture_file(bed.engine_bed().paths().sys_class_net / "eth0" / "operstate", "down\n");
  EXPECT_EQ(answer_json(bed.invoke("get_state"))["online"], false);
}

// get_state offers the recommendation; dismiss_prompt clears the prompt and leaves it out.
TEST(StateCommands, GetStateFillsTheRecommendationAndDismissPromptDoesNot) {
  CommandTestBed bed;
  testing::install_recommended_app(bed.engine_bed());
  bed.start();
  // The prompt is planted directly in the engine; its three values come back as kind, locationId
  // and locationName.
  bed.engine().with_prompt([](auto& prompt) {
    prompt = engine::ConnectPrompt{"SERVER_DISABLED", "location-v1:country:de", "Germany"};
  });

  const nlohmann::json state = answer_json(bed.invoke("get_state"));
  EXPECT_EQ(state["split"]["recommendation"], nlohmann::json::array({nlohmann::json::parse(kFirefoxEntry)}));
  EXPECT_EQ(state["prompt"], nlohmann::json::parse(R"({"kind":"SERVER_DISABLED","locationId":"location-v1:country:de",)"
                                                   R"("locationName":"Germany"})"));

  const startup::CommandAnswer dismissed = bed.invoke("dismiss_prompt", "null");
  ASSERT_TRUE(dismissed.ok);
  EXPECT_NE(dismissed.json.find(R"("prompt":null,)"), std::string::npos);
  // The closing brace in the searched text also pins the recommendation as the last key of its
  // object.
  EXPECT_NE(dismissed.json.find(R"("recommendation":[]})"), std::string::npos);
  // Asking again shows that the prompt is gone from the engine and was not merely left out of one
  // answer.
  EXPECT_EQ(answer_json(bed.invoke("get_state"))["prompt"], nullptr);
}

}  // namespace
}  // namespace zorv::commands
