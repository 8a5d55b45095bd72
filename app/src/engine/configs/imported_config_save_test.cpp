/*
 * Runs saves and deletes of a user's configuration on a test-bed engine with a fixed clock, and
 * checks the pure record steps without an engine. After a successful save the tests look at what
 * was written; after a blocked one they look at the engine's memory through stored(), because
 * there the two differ. Refusals are compared as the text the page receives.
 */
#include "engine/configs/imported_config_save.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/configs/import_test_fixtures.hpp"
#include "engine/configs/imported_record.hpp"
#include "engine/service_test_support.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "import/import_config.hpp"
#include "store/sealed_payload.hpp"

namespace zorv::engine {
namespace {

using testing::kNowMs;
using testing::kOpenvpnSignInText;
using testing::kWireguardLabel;
using testing::kWireguardText;

// Only the name varies between calls. It is not part of the payload, so two of these requests have
// the same fingerprint whatever they are called.
ImportSaveRequest wireguard(std::string name = "Home") {
  ImportSaveRequest request;
  request.text = kWireguardText;
  request.file_name = "home.conf";
  request.name = std::move(name);
  request.source = ImportSource::kFile;
  return request;
}

// Both sign-in parts are optional so that a test can tell a missing value from an empty one. The
// source stays at its default, kManual.
ImportSaveRequest openvpn(std::optional<std::string> user, std::optional<std::string> password) {
  ImportSaveRequest request;
  request.text = kOpenvpnSignInText;
  request.file_name = "work.ovpn";
  request.name = "Work";
  request.username = std::move(user);
  request.password = std::move(password);
  return request;
}

// Folds a result into one string, so that a table row can compare it and a failed assertion can
// print it.
std::string refusal(const Result<std::string, ImportSaveRefusal>& result) {
  return result ? "saved" : std::string(refusal_text(result.error()));
}

class ImportedConfigTest : public ::testing::Test {
 protected:
  ImportedConfigTest() { bed.clock().set_ms(kNowMs); }

  // Returns a copy, so the checks run after the store lock is released.
  store::StoreData stored() {
    return engine->with_store([](const store::StoreState& s) { return s.data; });
  }
  // Opens the sealed payload of the first record with this configId. Without such a record the
  // answer is a JSON null, which makes a comparison with a real payload fail.
  nlohmann::json opened_payload(std::string_view config_id) {
    const store::StoreData data = stored();
    for (const ConfigRecord& r : data.records) {
      if (r.config_id == config_id) return *store::open_config_payload(engine->vault_key(), r);
    }
    return nullptr;
  }

  // The bed is declared before the engine because the engine is made from it; members are also
  // destroyed in reverse order, so this reference to the engine goes first.
  testing::EngineTestBed bed;
  std::shared_ptr<Engine> engine = bed.make_engine();
};

TEST_F(ImportedConfigTest, SavedWireguardIsSealedSelectedAndWritten) {
  const auto saved = save_imported_config(*engine, wireguard());
  ASSERT_TRUE(saved) << refusal(saved);

  const store::StoreData data = testing::saved_store(*engine);
  ASSERT_EQ(data.records.size(), 1u);
  const ConfigRecord& r = data.records[0];
  ASSERT_TRUE(r.fingerprint);
  EXPECT_EQ(r.config_id, "imported:" + *r.fingerprint);
  EXPECT_EQ(r.fingerprint->size(), 64u);
  EXPECT_EQ(*saved, r.config_id);
  EXPECT_EQ(r.origin, RecordOrigin::kUserImported);
  EXPECT_EQ(r.management_policy, ManagementPolicy::kLocalManaged);
  EXPECT_EQ(r.protocol, Protocol::kWireguard);
  EXPECT_EQ(r.transport, "WG");
  EXPECT_EQ(r.display_name, "Home");
  EXPECT_EQ(r.payload_format, "imported-connect-v1");
  EXPECT_EQ(r.selection_policy, RecordSelectionPolicy::kManualOnly);
  EXPECT_EQ(r.status, RecordStatus::kActive);
  EXPECT_EQ(r.server_priority, 0);
  EXPECT_EQ(r.import_source, ImportSource::kFile);
  EXPECT_EQ(r.endpoint_label, std::string(kWireguardLabel));
  EXPECT_EQ(r.received_at, kNowMs);
  EXPECT_EQ(r.created_at, kNowMs);
  EXPECT_EQ(r.updated_at, kNowMs);
  // A user's import has no place, node, list or expiry, and it has not been used yet, so these
  // optional fields must all stay unset.
  EXPECT_FALSE(r.location_id || r.country_code || r.node_id || r.server_list_id || r.expires_at || r.last_used_at);
  EXPECT_EQ(data.selection, store::Selection::imported(r.config_id));

  // Sealed under the record's own identity; the key material never reaches the file in the clear.
  EXPECT_EQ(opened_payload(r.config_id), importer::import_config(kWireguardText, "home.conf")->payload);
  const std::string file = testing::saved_store_text(*engine);
  // Looks for both the field name and the key's own value, so a payload written in the clear would
  // be noticed in either form.
  EXPECT_EQ(file.find("PrivateKey"), std::string::npos);
  EXPECT_EQ(file.find("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="), std::string::npos);
}

// The first save puts the WireGuard record in place that the last case collides with. The other
// cases are refused before the store is opened.
TEST_F(ImportedConfigTest, RefusalsComeInTheirOrder) {
  ASSERT_TRUE(save_imported_config(*engine, wireguard()));
  struct Case {
    std::string_view name;
    ImportSaveRequest request;
    std::string_view want;
  };
  ImportSaveRequest empty = wireguard();
  empty.text = "";
  ImportSaveRequest unrecognized = wireguard();
  // Without a file name the importer has only the text to go by.
  unrecognized.text = "hello";
  unrecognized.file_name.reset();
  // Name and source are kept in the record, not in the payload, so changing both still gives the
  // stored fingerprint.
  ImportSaveRequest same_other_name = wireguard("Other");
  same_other_name.source = ImportSource::kClipboard;
  const Case cases[] = {
      {"empty text answers the kind, not the code", empty, "Empty"},
      {"unknown text", unrecognized, "UnrecognizedFormat"},
      {"no sign-in", openvpn(std::nullopt, std::nullopt), "CREDENTIALS_REQUIRED"},
      {"user name of spaces", openvpn("   ", "pw"), "CREDENTIALS_REQUIRED"},
      {"empty password", openvpn("u", ""), "CREDENTIALS_REQUIRED"},
      {"same payload, other name and source", same_other_name, "ALREADY_ADDED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(save_imported_config(*engine, c.request)), c.want);
  }
  // None of the six refusals may leave a record behind; the one here is from the first save.
  EXPECT_EQ(stored().records.size(), 1u);
}

// The user name is trimmed and the password is not: "  u  " is stored as "u", while a password of
// two spaces passes the empty check and keeps both. The later " u" therefore builds the same
// payload as the first save and is refused, but "v" gives a second record.
TEST_F(ImportedConfigTest, SignInGoesIntoThePayloadAsTyped) {
  const auto first = save_imported_config(*engine, openvpn("  u  ", "  "));
  ASSERT_TRUE(first) << refusal(first);
  const nlohmann::json endpoint = opened_payload(*first)["config"]["endpoint"];
  EXPECT_EQ(endpoint["username"], "u");
  EXPECT_EQ(endpoint["password"], "  ");

  // Another sign-in to the same profile is another configuration; the same one is a duplicate.
  EXPECT_TRUE(save_imported_config(*engine, openvpn("v", "  ")));
  EXPECT_EQ(refusal(save_imported_config(*engine, openvpn(" u", "  "))), "ALREADY_ADDED");
  EXPECT_EQ(stored().records.size(), 2u);
}

TEST(ImportedRecord, SignInIsIgnoredWhenNotAsked) {
  auto preview = importer::import_config(kWireguardText, "home.conf");
  ASSERT_TRUE(preview);
  // A save would skip add_sign_in for this preview. It is called directly here to reach its own
  // transport check, with a user name and password that are otherwise usable.
  ASSERT_FALSE(preview->requires_credentials);
  // Only an OpenVPN endpoint takes a sign-in.
  EXPECT_FALSE(add_sign_in(*preview, "u", "p"));
  EXPECT_FALSE(preview->payload["config"].contains("username"));
}

TEST(ImportedRecord, DisplayNames) {
  struct Case {
    std::string_view name, input, want;
  };
  // These strings have names because Case holds only views; temporaries would be gone before the
  // loop reads them.
  const std::string hundred(100, 'n');
  // 63 letters, two spaces and a "b" make 66 characters. The cut at 64 keeps the letters and one
  // space, which shows that nothing is trimmed after the cut.
  const std::string spaced_cut = std::string(63, 'a') + "  b";
  const Case cases[] = {
      {"kept as typed", "Home", "Home"},
      {"controls go anywhere", "\x01Ho\x7Fme\xC2\x85", "Home"},
      {"trimmed", " \t Home \xE3\x80\x80", "Home"},
      {"cut to 64", hundred, std::string_view(hundred).substr(0, 64)},
      {"cut after the trim keeps inner spaces", spaced_cut, std::string_view(spaced_cut).substr(0, 64)},
      {"spaces and a bell give the default", "  \a  ", "WireGuard 203.0.113.5:51820"},
      {"empty gives the default", "", "WireGuard 203.0.113.5:51820"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(imported_display_name(c.input, PayloadTransport::kWg, kWireguardLabel), c.want);
  }
  // Every XRAY configuration is labelled "VLESS Reality", with or without Reality; not cut.
  const std::string long_label(80, 'h');
  // The lone control character is removed, so the default name is used. The 64 limit applies to
  // typed names only, and all 80 characters of the label survive.
  EXPECT_EQ(imported_display_name("\x1F", PayloadTransport::kXray, long_label), "VLESS Reality " + long_label);
}

// The write is the last step of a save, so when it fails the record has already been appended and
// selected. Only the memory is checked, as the file's path is now a directory.
TEST_F(ImportedConfigTest, FailedSaveKeepsTheRecordInMemory) {
  testing::block_store_saves(*engine);
  EXPECT_EQ(refusal(save_imported_config(*engine, wireguard())), "STORE_FAILED");
  const store::StoreData data = stored();
  ASSERT_EQ(data.records.size(), 1u);
  EXPECT_EQ(data.selection, store::Selection::imported(data.records[0].config_id));
}

TEST_F(ImportedConfigTest, DeleteRemovesOnlyUserImportsAndResetsTheirSelection) {
  const auto saved = save_imported_config(*engine, wireguard());
  ASSERT_TRUE(saved);
  // A service record that happens to carry the same identifier stays.
  engine->with_store([&](store::StoreState& s) {
    // The service's copy goes in front of the import, so a lookup that stopped at the first
    // matching configId would miss the import.
    ConfigRecord managed = s.data.records[0];
    managed.origin = RecordOrigin::kZorvManaged;
    s.data.records.insert(s.data.records.begin(), managed);
  });
  EXPECT_TRUE(is_user_imported_config(*engine, *saved));

  ASSERT_TRUE(delete_imported_config(*engine, *saved));
  const store::StoreData data = testing::saved_store(*engine);
  ASSERT_EQ(data.records.size(), 1u);
  EXPECT_EQ(data.records[0].origin, RecordOrigin::kZorvManaged);
  EXPECT_EQ(data.selection, store::Selection::automatic());
  // False although a record with this configId is still stored: its origin is the service's.
  EXPECT_FALSE(is_user_imported_config(*engine, *saved));

  const Result<void> again = delete_imported_config(*engine, *saved);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, ConfigChangeCode::kNotFound);
}

// The import is saved while the file can still be written, and saves are blocked only afterwards,
// so the failure comes from the delete. The removal must hold in memory, and the selected
// location, which is not the deleted import, must stay.
TEST_F(ImportedConfigTest, DeleteKeepsAnotherSelectionAndReportsAFailedSave) {
  const auto saved = save_imported_config(*engine, wireguard());
  ASSERT_TRUE(saved);
  engine->with_store([](store::StoreState& s) { s.data.selection = store::Selection::location("de"); });
  testing::block_store_saves(*engine);

  const Result<void> deleted = delete_imported_config(*engine, *saved);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().code, ConfigChangeCode::kStoreFailed);
  const store::StoreData data = stored();
  EXPECT_TRUE(data.records.empty());
  EXPECT_EQ(data.selection, store::Selection::location("de"));
}

}  // namespace
}  // namespace zorv::engine
