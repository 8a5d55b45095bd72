/*
 * Tests the import flows directly on an engine, with a recorder in place of the real connect,
 * disconnect and refresh steps. The recorded calls show which steps a save or delete triggered for
 * a given connection status and configuration, without any tunnel or network. The preview function
 * needs no engine and is compared as exact JSON text, since its member order is part of the
 * result.
 */
#include "commands/import_command_flow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/config_steps_recorder.hpp"
#include "engine/configs/import_test_fixtures.hpp"
#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"

namespace zorv::commands {
namespace {

using engine::ConnectionStatus;
using testing::StepsRecorder;

// A valid request that saves as it stands; tests change single fields to make it fail.
engine::ImportSaveRequest wireguard() {
  engine::ImportSaveRequest request;
  request.text = engine::testing::kWireguardText;
  request.file_name = "home.conf";
  request.name = "Home";
  request.source = ImportSource::kFile;
  return request;
}

TEST(ParseImportReply, PreviewAndRejectionForms) {
  const auto empty = parse_import_reply("", std::nullopt);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().dump(), R"({"detail":null,"error":"EMPTY"})");

  const auto preview = parse_import_reply(engine::testing::kWireguardText, "home.conf");
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->dump(),
            R"({"transport":"WG","suggestedName":"home","endpointLabel":"203.0.113.5:51820","insecureTls":false,)"
            R"("ignoredParameters":[],"protocolDisplayName":"WireGuard","requiresCredentials":false})");
  // The same text answers the same preview, and the payload never leaves.
  EXPECT_EQ(parse_import_reply(engine::testing::kWireguardText, "home.conf")->dump(), preview->dump());

  // The port 99999 is above 65535, the highest a port can be.
  const auto bad = parse_import_reply("vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@example.com:99999", std::nullopt);
  ASSERT_FALSE(bad);
  // The first key must be "detail" although "error" is assigned first in the code, which shows
  // that the keys are sorted.
  EXPECT_EQ(bad.error().begin().key(), "detail");
  EXPECT_TRUE(bad.error()["error"].is_string());
}

class ImportFlowTest : public ::testing::Test {
 protected:
  // Declared before the engine because the engine is made from it; members are built in this order
  // and destroyed in reverse, so the bed also outlives the engine.
  zorv::engine::testing::EngineTestBed bed;
  std::shared_ptr<engine::Engine> engine = bed.make_engine();
  StepsRecorder recorder;
};

TEST_F(ImportFlowTest, SaveReconnectsOnlyWhenConnected) {
  struct Case {
    std::string_view name;
    ConnectionStatus status;
    // Listed alphabetically to match sorted_calls: the refresh runs as its own task, so its order
    // relative to the reconnect is not fixed.
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"idle", ConnectionStatus::kIdle, {"refresh_ip_countries"}},
      {"connecting", ConnectionStatus::kConnecting, {"refresh_ip_countries"}},
      {"failed", ConnectionStatus::kFailed, {"refresh_ip_countries"}},
      {"connected", ConnectionStatus::kConnected, {"reconnect", "refresh_ip_countries"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto local_engine = bed.make_engine();
    // The recorder is shared by the rows, so calls of the previous row would otherwise be counted
    // here.
    recorder.clear();
    local_engine->with_view([&](engine::ConnectionView& v) { v.status = c.status; });
    const auto saved = bed.run(save_import_flow(local_engine, wireguard(), recorder.steps()));
    ASSERT_TRUE(saved);
    // The save may answer before the spawned refresh has been recorded, so the test waits for the
    // expected number of calls first.
    recorder.wait_for(c.want.size());
    EXPECT_EQ(recorder.sorted_calls(), c.want);
  }
}

TEST_F(ImportFlowTest, RefusedSaveStartsNothing) {
  // Connected on purpose: a successful save would now both refresh and reconnect, so an empty
  // recording proves that the refusal stopped both.
  engine->with_view([](engine::ConnectionView& v) { v.status = ConnectionStatus::kConnected; });
  engine::ImportSaveRequest empty = wireguard();
  // A lone space is refused just like an empty text.
  empty.text = " ";
  const auto saved = bed.run(save_import_flow(engine, empty, recorder.steps()));
  ASSERT_FALSE(saved);
  EXPECT_EQ(engine::refusal_text(saved.error()), "Empty");
  EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(ImportFlowTest, DeleteDisconnectsOnlyAnImportInUse) {
  // Saving also selects the import, which the last check of this test relies on. The result holds
  // the new configuration's identifier.
  const auto saved = engine::save_imported_config(*engine, wireguard());
  ASSERT_TRUE(saved);
  // The service's configuration in use is no import: nothing is stopped and nothing found.
  engine->with_view([](engine::ConnectionView& v) {
    v.status = ConnectionStatus::kConnected;
    v.config_id = "de-1";
  });
  const Result<void> managed = bed.run(delete_imported_flow(engine, "de-1", recorder.steps()));
  ASSERT_FALSE(managed);
  EXPECT_EQ(managed.error().code.text(), "NOT_FOUND");
  EXPECT_TRUE(recorder.calls().empty());

  // The import in use is stopped first, whatever the status.
  engine->with_view([&](engine::ConnectionView& v) {
    // Even a failed connection is stopped, because the flow compares the identifier in the view
    // and not the status.
    v.status = ConnectionStatus::kFailed;
    v.config_id = *saved;
  });
  ASSERT_TRUE(bed.run(delete_imported_flow(engine, *saved, recorder.steps())));
  EXPECT_EQ(recorder.calls(), std::vector<std::string>{"disconnect"});
  // Deleting the selected import puts the selection back to automatic instead of leaving it on a
  // missing record.
  EXPECT_EQ(engine->with_store([](store::StoreState& s) { return s.data.selection; }), store::Selection::automatic());
}

TEST_F(ImportFlowTest, DeleteOfAnotherImportLeavesTheTunnel) {
  const auto saved = engine::save_imported_config(*engine, wireguard());
  ASSERT_TRUE(saved);
  engine->with_view([](engine::ConnectionView& v) {
    v.status = ConnectionStatus::kConnected;
    // The tunnel is up but names a different configuration, so the delete succeeds without a
    // disconnect.
    v.config_id = "imported:other";
  });
  ASSERT_TRUE(bed.run(delete_imported_flow(engine, *saved, recorder.steps())));
  EXPECT_TRUE(recorder.calls().empty());
}

}  // namespace
}  // namespace zorv::commands
