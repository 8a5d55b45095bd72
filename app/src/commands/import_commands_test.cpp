/*
 * Runs the import commands end to end on a command bed: JSON arguments go in, and the answer, the
 * stored records and the requests to a fake daemon and service are checked. Most tests build on
 * save_args, a complete and valid save whose members are overridden one or two at a time. Saving
 * starts a country refresh that goes on after the answer, so tests that look at its result or
 * disturb the store must wait for it first.
 */
#include "commands/import_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_test_fixtures.hpp"
#include "commands/config_command_test_support.hpp"
#include "engine/configs/import_test_fixtures.hpp"
#include "store/sample_store.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::ConfigCommandBed;

// save_import's arguments with the WireGuard fixture; `extra` members are put over them.
std::string save_args(nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json args{
      {"text", engine::testing::kWireguardText}, {"fileName", "home.conf"}, {"name", "Home"}, {"source", "FILE"}};
  // update replaces members of the same name and adds new ones. A null is kept as a null member,
  // so {"username", null} tests an explicit null and not an absent argument.
  args.update(extra);
  return args.dump();
}

TEST(ImportCommands, ArgumentsAreReadInTableOrder) {
  struct Case {
    std::string_view name, command;
    std::string args;
    std::string_view want_key;  // the argument the rejection names
  };
  // Several rows have more than one bad argument, and the one read first must be named. With no
  // text, a source of "BAD" and a numeric user name, the answer names `text`.
  const Case cases[] = {
      {"parse: no text", "parse_import", R"({"fileName":"a.conf"})", "text"},
      {"parse: file name not a text", "parse_import", R"({"text":"","fileName":7})", "fileName"},
      {"save: text before everything", "save_import", R"({"source":"BAD","username":1})", "text"},
      {"save: no name", "save_import", R"({"text":"x","fileName":null,"source":"FILE"})", "name"},
      {"save: lower-case source", "save_import", save_args({{"source", "file"}}), "source"},
      {"save: the store's tagged source", "save_import", save_args({{"source", {{"FILE", nullptr}}}}), "source"},
      {"save: source before a bad user name", "save_import", save_args({{"source", 3}, {"username", 1}}), "source"},
      {"save: password not a text", "save_import", save_args({{"username", nullptr}, {"password", false}}), "password"},
      {"delete: no id", "delete_imported", "{}", "id"},
  };
  ConfigCommandBed s;
  s.bed.start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = s.bed.invoke(c.command, c.args);
    ASSERT_FALSE(answer.ok);
    // Ends after the command's name, before its closing backtick, so the reason that follows is
    // not pinned down.
    const std::string prefix = "invalid args `" + std::string(c.want_key) + "` for command `" + std::string(c.command);
    EXPECT_TRUE(answer_json(answer).get<std::string>().starts_with(prefix)) << answer.json;
  }
  // None of the refused saves may have left a record.
  EXPECT_TRUE(s.stored().records.empty());
}

TEST(ImportCommands, ParseAnswersThePreviewOrTheSortedRejection) {
  ConfigCommandBed s;
  s.bed.start();
  struct Case {
    std::string_view name;
    std::string args;
    bool want_ok;
    std::string_view want_json;  // empty: only the form is checked
  };
  // Exact JSON text is compared because member order matters: a rejection is sorted by key, while
  // the preview keeps its own order.
  const Case cases[] = {
      {"empty text", R"({"text":""})", false, R"({"detail":null,"error":"EMPTY"})"},
      {"file name null", R"({"text":"","fileName":null})", false, R"({"detail":null,"error":"EMPTY"})"},
      {"wireguard", nlohmann::json{{"text", engine::testing::kWireguardText}, {"fileName", "home.conf"}}.dump(), true,
       R"({"transport":"WG","suggestedName":"home","endpointLabel":"203.0.113.5:51820","insecureTls":false,)"
       R"("ignoredParameters":[],"protocolDisplayName":"WireGuard","requiresCredentials":false})"},
      {"a failure with its detail", R"({"text":"vless://0b5f6e2c-3a4d-4e5f-8a9b-0c1d2e3f4a5b@example.com:99999"})",
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = s.bed.invoke("parse_import", c.args);
    EXPECT_EQ(answer.ok, c.want_ok);
    if (!c.want_json.empty()) {
      EXPECT_EQ(answer.json, c.want_json);
    } else {
      // The opening quote after "detail": shows that the detail is a text here and not null.
      EXPECT_TRUE(answer.json.starts_with(R"({"detail":")")) << answer.json;
      EXPECT_TRUE(answer_json(answer)["error"].is_string());
    }
  }
  // Two members mean a rejection, since a preview has seven. The text asks for a sign-in but names
  // no server.
  EXPECT_EQ(answer_json(s.bed.invoke("parse_import", R"({"text":"client\nauth-user-pass\n"})")).size(), 2u);
  EXPECT_TRUE(s.stored().records.empty());
}

TEST(ImportCommands, SaveSelectsTheImportAndFillsItsCountryLater) {
  ConfigCommandBed s;
  // Gives the recommendation one entry to contain, so a filled snapshot can be told from an empty
  // one.
  testing::install_recommended_app(s.bed.engine_bed());
  s.bed.start();
  const auto answer = s.bed.invoke("save_import", save_args());
  ASSERT_TRUE(answer.ok) << answer.json;
  const nlohmann::json snapshot = answer_json(answer);
  ASSERT_EQ(snapshot["imported"].size(), 1u);
  const nlohmann::json& imported = snapshot["imported"][0];
  EXPECT_EQ(imported["name"], "Home");
  EXPECT_EQ(imported["protocol"], "WIREGUARD");
  EXPECT_TRUE(imported["id"].get<std::string>().starts_with("imported:"));
  // The save also selects the new import, under the same identifier the list shows.
  EXPECT_EQ(snapshot["selection"], (nlohmann::json{{"mode", "imported"}, {"id", imported["id"]}}));
  EXPECT_EQ(snapshot["split"]["recommendation"].size(), 1u);  // filled

  // The country refresh runs after the answer, against the service.
  ASSERT_TRUE(s.wait_for_country());
  EXPECT_EQ(s.stored().records[0].country_code, "NL");
  EXPECT_EQ(s.api.requests()[0].body, R"({"ips":["203.0.113.5"]})");
  // The WireGuard text has a PrivateKey line, which must not be readable in the store file.
  EXPECT_EQ(s.store_file_text().find("PrivateKey"), std::string::npos);
}

TEST(ImportCommands, SaveRefusals) {
  struct Case {
    std::string_view name;
    nlohmann::json extra;
    std::string_view want;
  };
  // The rows depend on the save made just before the loop: "Office" brings the same text again,
  // and a new name does not make it a new configuration. A user name of spaces counts as missing.
  const Case cases[] = {
      {"the import's kind, mixed case", {{"text", ""}}, "Empty"},
      {"the same configuration under another name", {{"name", "Office"}}, "ALREADY_ADDED"},
      {"a profile asking for a sign-in, without one", {{"text", testing::kOpenvpnByAddress}}, "CREDENTIALS_REQUIRED"},
      {"a password but a user name of spaces",
       {{"text", testing::kOpenvpnByAddress}, {"username", "   "}, {"password", "p"}},
       "CREDENTIALS_REQUIRED"},
  };
  ConfigCommandBed s;
  s.bed.start();
  ASSERT_TRUE(s.bed.invoke("save_import", save_args()).ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = s.bed.invoke("save_import", save_args(c.extra));
    EXPECT_FALSE(answer.ok);
    // Compared as a parsed JSON string, so the refusal has to be a bare text and not an object.
    EXPECT_EQ(answer_json(answer), c.want);
  }
  // Still the one record from the first save.
  EXPECT_EQ(s.stored().records.size(), 1u);
}

TEST(ImportCommands, SaveNamesAndSignIn) {
  ConfigCommandBed s;
  s.bed.start();
  // Spaces and a control character leave nothing usable as a name, so the protocol and endpoint
  // are used instead.
  const auto unnamed = s.bed.invoke("save_import", save_args({{"name", " \u0007  "}, {"source", "CLIPBOARD"}}));
  ASSERT_TRUE(unnamed.ok) << unnamed.json;
  EXPECT_EQ(answer_json(unnamed)["imported"][0]["name"], "WireGuard 203.0.113.5:51820");

  // The user name is trimmed, the password kept as typed; a null file name counts as absent.
  const auto signed_in = s.bed.invoke("save_import", save_args({{"text", testing::kOpenvpnByAddress},
                                                                {"fileName", nullptr},
                                                                {"name", "Work"},
                                                                {"username", "  u  "},
                                                                {"password", "  "}}));
  ASSERT_TRUE(signed_in.ok) << signed_in.json;
  const store::StoreData data = s.stored();
  ASSERT_EQ(data.records.size(), 2u);
  EXPECT_EQ(data.records[0].import_source, ImportSource::kClipboard);
  EXPECT_EQ(data.records[1].display_name, "Work");
  // The latest save wins the selection, although the first import had been selected before it.
  EXPECT_EQ(data.selection, store::Selection::imported(data.records[1].config_id));
  // The same profile with another sign-in is another configuration.
  const auto other = s.bed.invoke(
      "save_import", save_args({{"text", testing::kOpenvpnByAddress}, {"username", "u"}, {"password", " "}}));
  // The user name "  u  " was trimmed to "u", so this sign-in differs from the stored one by its
  // password alone: one space against two.
  EXPECT_TRUE(other.ok) << other.json;
}

TEST(ImportCommands, DeleteRemovesOnlyUserImports) {
  store::StoreData data;
  data.records.push_back(store::sample::config_record(0));  // a service configuration, "cfg-0"
  ConfigCommandBed s;
  testing::install_recommended_app(s.bed.engine_bed());
  s.bed.start(std::move(data));
  const auto saved = s.bed.invoke("save_import", save_args());
  ASSERT_TRUE(saved.ok) << saved.json;
  const std::string id = answer_json(saved)["imported"][0]["id"];

  // A service record exists under "cfg-0" but is no user import. The second identifier is the real
  // one with one more character, so a match on the beginning must not be enough.
  for (const std::string& missing : {std::string("cfg-0"), id + "0"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(s.bed.invoke("delete_imported", nlohmann::json{{"id", missing}}.dump()).json, "\"NOT_FOUND\"");
  }
  const auto deleted = s.bed.invoke("delete_imported", nlohmann::json{{"id", id}}.dump());
  ASSERT_TRUE(deleted.ok) << deleted.json;
  EXPECT_TRUE(answer_json(deleted)["imported"].empty());
  // The deleted import was the selected one, so the selection falls back to automatic.
  EXPECT_EQ(answer_json(deleted)["selection"], (nlohmann::json{{"mode", "auto"}}));
  EXPECT_EQ(answer_json(deleted)["split"]["recommendation"].size(), 1u);  // filled
  // Deleting the same identifier again is an error and not a silent success.
  EXPECT_EQ(s.bed.invoke("delete_imported", nlohmann::json{{"id", id}}.dump()).json, "\"NOT_FOUND\"");
  const store::StoreData left = s.stored();
  ASSERT_EQ(left.records.size(), 1u);
  EXPECT_EQ(left.records[0].config_id, "cfg-0");
}

TEST(ImportCommands, DeleteWhoseSaveFailsIsStoreFailed) {
  ConfigCommandBed s;
  s.bed.start();
  const auto saved = s.bed.invoke("save_import", save_args());
  ASSERT_TRUE(saved.ok) << saved.json;
  // The refresh started by the save changes the store as well. It has to finish before saves are
  // blocked, so that the delete is what meets the failure.
  ASSERT_TRUE(s.wait_for_country());
  engine::testing::block_store_saves(s.bed.engine());
  const std::string id = answer_json(saved)["imported"][0]["id"];
  EXPECT_EQ(s.bed.invoke("delete_imported", nlohmann::json{{"id", id}}.dump()).json, "\"STORE_FAILED\"");
}

TEST(ImportCommands, DeleteDisconnectsOnlyAUserImportInUse) {
  store::StoreData data;
  data.records.push_back(store::sample::config_record(0));
  ConfigCommandBed s;
  testing::install_recommended_app(s.bed.engine_bed());
  s.bed.start(std::move(data));
  const auto saved = s.bed.invoke("save_import", save_args());
  ASSERT_TRUE(saved.ok) << saved.json;
  const std::string id = answer_json(saved)["imported"][0]["id"];
  // Only writes the view, as if a tunnel ran on this configuration; the fake daemon hears nothing
  // of it, so its request lines come from the commands alone.
  auto use = [&](const std::string& config_id) {
    s.bed.engine().with_view([&](engine::ConnectionView& v) {
      v.status = engine::ConnectionStatus::kConnected;
      v.config_id = config_id;
    });
  };
  zorv::testing::FakeHelper& helper = s.bed.engine_bed().helper();

  // A service configuration is no import: refused before the tunnel is touched.
  use("cfg-0");
  EXPECT_EQ(s.bed.invoke("delete_imported", R"({"id":"cfg-0"})").json, "\"NOT_FOUND\"");
  // No request reached the daemon, so the identifier was checked before any attempt to disconnect.
  EXPECT_TRUE(helper.request_lines().empty());
  EXPECT_EQ(s.bed.engine().read_connection_status(), engine::ConnectionStatus::kConnected);

  use(id);
  const auto deleted = s.bed.invoke("delete_imported", nlohmann::json{{"id", id}}.dump());
  ASSERT_TRUE(deleted.ok) << deleted.json;
  // The snapshot is taken after the disconnect has ended, so it already shows "idle".
  EXPECT_EQ(answer_json(deleted)["connection"]["status"], "idle");
  ASSERT_FALSE(helper.request_lines().empty());
  // The last line is examined because other requests may come before the stop.
  EXPECT_EQ(nlohmann::json::parse(helper.request_lines().back())["cmd"], "stop");
}

}  // namespace
}  // namespace zorv::commands
