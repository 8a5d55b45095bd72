#include "store/vault_key_loader.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "store/base64.hpp"
#include "store/data_dir.hpp"
#include "store/store_test_support.hpp"
#include "sys/testing/fake_secret_service.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

namespace fs = std::filesystem;
using sys::SecretRead;
using sys::SecretReadStatus;
using sys::testing::FakeSecretService;
using testing::key_of;
using testing::read_all;

const std::string kEntryKeyText = stored_key_text(key_of(0x11));
const std::string kFileKeyText = stored_key_text(key_of(0x22));
const std::string k31ByteText = encode_base64(Bytes(31, 0x33));  // 44 characters ending "=="

class DataDir {
 public:
  DataDir() { fs::create_directory(dir_); }
  const fs::path& dir() const { return dir_; }
  fs::path key_file() const { return dir_ / kVaultKeyFileName; }
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream{dir_ / name, std::ios::binary} << bytes;
  }

 private:
  zorv::testing::TempRoot root_;
  fs::path dir_ = root_ / "zorv-vpn";
};

TEST(StoredKey, ParsesOnlyTrimmedCanonical32ByteText) {
  ASSERT_EQ(kEntryKeyText.size(), 44u);
  ASSERT_EQ(k31ByteText.size(), 44u);
  EXPECT_EQ(parse_stored_key(kEntryKeyText), key_of(0x11));
  EXPECT_EQ(parse_stored_key(" " + kEntryKeyText + "\n"), key_of(0x11));
  EXPECT_EQ(parse_stored_key("\t" + kEntryKeyText + "\r\n "), key_of(0x11));
  for (const std::string& bad : {k31ByteText, encode_base64(Bytes(33, 1)), std::string{}, kEntryKeyText.substr(0, 43),
                                 kEntryKeyText.substr(0, 22) + "\n" + kEntryKeyText.substr(22)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_stored_key(bad).has_value());
  }
}

enum class Want { kEntryKey, kFileKey, kNewKey, kUnavailable };
enum class FileAfter { kUnchanged, kRemoved, kHoldsResult, kAbsent };
enum class EntryAfter { kUntouched, kNotStored, kHoldsResult };  // kUntouched: no store attempted

struct Case {
  const char* name;
  bool open_fails;
  SecretRead read;
  bool store_fails;
  std::optional<SecretRead> read_after_store;
  std::optional<std::string> key_file;
  bool store_exists;
  Want want;
  KeySource source;
  FileAfter file_after;
  EntryAfter entry_after;
};

const SecretRead kNoEntry{SecretReadStatus::kNoEntry, {}, {}};
const SecretRead kReadFails{SecretReadStatus::kFailed, {}, "locked"};
SecretRead found(std::string text) { return {SecretReadStatus::kFound, std::move(text), {}}; }

TEST(LoadVaultKey, ChoosesBetweenEntryKeyFileAndNewKey) {
  const auto File = KeySource::kFile;
  const auto Service = KeySource::kSecretService;
  const Case cases[] = {
      {"entry valid, key file present",
       false,
       found(kEntryKeyText),
       false,
       {},
       kFileKeyText,
       true,
       Want::kEntryKey,
       Service,
       FileAfter::kUnchanged,
       EntryAfter::kUntouched},
      {"entry valid with blank before and line feed after",
       false,
       found(" " + kEntryKeyText + "\n"),
       false,
       {},
       {},
       true,
       Want::kEntryKey,
       Service,
       FileAfter::kAbsent,
       EntryAfter::kUntouched},
      {"entry invalid, no key file",
       false,
       found("not a key"),
       false,
       {},
       {},
       true,
       Want::kNewKey,
       File,
       FileAfter::kHoldsResult,
       EntryAfter::kUntouched},
      {"entry of 31 bytes, valid key file",
       false,
       found(k31ByteText),
       false,
       {},
       kFileKeyText,
       true,
       Want::kFileKey,
       File,
       FileAfter::kUnchanged,
       EntryAfter::kUntouched},
      {"no entry, valid key file: migrated",
       false,
       kNoEntry,
       false,
       {},
       kFileKeyText,
       true,
       Want::kFileKey,
       Service,
       FileAfter::kRemoved,
       EntryAfter::kHoldsResult},
      {"no entry, key file with line feed: migrated",
       false,
       kNoEntry,
       false,
       {},
       kFileKeyText + "\n",
       true,
       Want::kFileKey,
       Service,
       FileAfter::kRemoved,
       EntryAfter::kHoldsResult},
      {"no entry, no key file: new key in the entry",
       false,
       kNoEntry,
       false,
       {},
       {},
       true,
       Want::kNewKey,
       Service,
       FileAfter::kAbsent,
       EntryAfter::kHoldsResult},
      {"no entry, storing fails, no key file",
       false,
       kNoEntry,
       true,
       {},
       {},
       true,
       Want::kNewKey,
       File,
       FileAfter::kHoldsResult,
       EntryAfter::kNotStored},
      {"no entry, read-back differs, no key file",
       false,
       kNoEntry,
       false,
       found(kEntryKeyText),
       {},
       true,
       Want::kNewKey,
       File,
       FileAfter::kHoldsResult,
       EntryAfter::kHoldsResult},
      {"no entry, read-back differs, valid key file", false, kNoEntry, false, found(kEntryKeyText), kFileKeyText, true,
       Want::kFileKey, File, FileAfter::kUnchanged, EntryAfter::kHoldsResult},
      {"no entry, read-back fails, valid key file", false, kNoEntry, false, kReadFails, kFileKeyText, true,
       Want::kFileKey, File, FileAfter::kUnchanged, EntryAfter::kHoldsResult},
      {"no entry, 31-byte key file",
       false,
       kNoEntry,
       false,
       {},
       k31ByteText,
       false,
       Want::kUnavailable,
       File,
       FileAfter::kUnchanged,
       EntryAfter::kUntouched},
      {"no entry, key file not UTF-8",
       false,
       kNoEntry,
       false,
       {},
       std::string{"\xff\xfe"},
       false,
       Want::kUnavailable,
       File,
       FileAfter::kUnchanged,
       EntryAfter::kUntouched},
      {"no service, 31-byte key file",
       true,
       {},
       false,
       {},
       k31ByteText,
       false,
       Want::kUnavailable,
       File,
       FileAfter::kUnchanged,
       EntryAfter::kUntouched},
      {"no service, valid key file",
       true,
       {},
       false,
       {},
       kFileKeyText,
       true,
       Want::kFileKey,
       File,
       FileAfter::kUnchanged,
       EntryAfter::kUntouched},
      {"no service, no key file, no store",
       true,
       {},
       false,
       {},
       {},
       false,
       Want::kNewKey,
       File,
       FileAfter::kHoldsResult,
       EntryAfter::kUntouched},
      {"no service, no key file, a store exists",
       true,
       {},
       false,
       {},
       {},
       true,
       Want::kUnavailable,
       File,
       FileAfter::kAbsent,
       EntryAfter::kUntouched},
      {"read fails, no key file, a store exists",
       false,
       kReadFails,
       false,
       {},
       {},
       true,
       Want::kUnavailable,
       File,
       FileAfter::kAbsent,
       EntryAfter::kUntouched},
      {"read fails, no key file, no store",
       false,
       kReadFails,
       false,
       {},
       {},
       false,
       Want::kNewKey,
       File,
       FileAfter::kHoldsResult,
       EntryAfter::kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataDir data;
    if (c.key_file) data.write(kVaultKeyFileName, *c.key_file);
    if (c.store_exists) data.write(kStoreFileName, "{}");
    FakeSecretService secrets;
    secrets.open_fails = c.open_fails;
    secrets.read_result = c.read;
    secrets.store_fails = c.store_fails;
    secrets.read_after_store = c.read_after_store;

    Result<VaultKey> key = load_vault_key(secrets, data.dir());

    if (c.want == Want::kUnavailable) {
      ASSERT_FALSE(key.ok());
      EXPECT_EQ(key.error().code.text(), "KEY_UNAVAILABLE");
    } else {
      ASSERT_TRUE(key.ok()) << key.error().detail;
      EXPECT_EQ(key->source, c.source);
      EXPECT_EQ(key->made_this_start, c.want == Want::kNewKey);
      const std::string result_text = stored_key_text(key->bytes);
      if (c.want == Want::kEntryKey) {
        EXPECT_EQ(result_text, kEntryKeyText);
      } else if (c.want == Want::kFileKey) {
        EXPECT_EQ(result_text, kFileKeyText);
      } else {
        EXPECT_NE(result_text, kEntryKeyText);
        EXPECT_NE(result_text, kFileKeyText);
      }
      if (c.file_after == FileAfter::kHoldsResult) {
        EXPECT_EQ(read_all(data.key_file()), result_text);
      }
      if (c.entry_after == EntryAfter::kHoldsResult) {
        EXPECT_EQ(secrets.stored, result_text);
      }
      // A key the Secret Service refused is discarded: the key file gets a second new key.
      if (c.store_fails) {
        ASSERT_EQ(secrets.store_attempts.size(), 1u);
        EXPECT_NE(secrets.store_attempts[0], result_text);
      }
    }
    if (c.file_after == FileAfter::kUnchanged) {
      EXPECT_EQ(read_all(data.key_file()), *c.key_file);
    }
    if (c.file_after == FileAfter::kRemoved || c.file_after == FileAfter::kAbsent) {
      EXPECT_FALSE(fs::exists(data.key_file()));
    }
    if (c.entry_after == EntryAfter::kUntouched) {
      EXPECT_TRUE(secrets.store_attempts.empty());
    }
    if (c.entry_after != EntryAfter::kHoldsResult) {
      EXPECT_FALSE(secrets.stored.has_value());
    }
    EXPECT_FALSE(fs::exists(data.dir() / "vault.tmp"));
  }
}

TEST(LoadVaultKey, OpensTheVaultEntryByItsThreeAttributes) {
  DataDir data;
  FakeSecretService secrets;
  secrets.read_result = found(kEntryKeyText);
  ASSERT_TRUE(load_vault_key(secrets, data.dir()).ok());
  ASSERT_TRUE(secrets.opened.has_value());
  EXPECT_EQ(secrets.opened->service, "Zorv VPN");
  EXPECT_EQ(secrets.opened->username, "config-vault-v1");
  EXPECT_EQ(secrets.opened->target, "default");
}

TEST(LoadVaultKey, NewKeyFileIsFortyFourCharactersWithOnePadAndMode0600) {
  DataDir data;
  FakeSecretService secrets;
  secrets.open_fails = true;
  auto key = load_vault_key(secrets, data.dir());
  ASSERT_TRUE(key.ok());
  const std::string text = read_all(data.key_file());
  EXPECT_EQ(text.size(), 44u);
  EXPECT_TRUE(text.ends_with("=") && !text.ends_with("=="));
  EXPECT_EQ(text.find('\n'), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(data.key_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // The next start finds the same key in the file.
  auto again = load_vault_key(secrets, data.dir());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->bytes, key->bytes);
}

TEST(LoadVaultKey, KeyFileThatCannotBeReadIsNeverReplacedOrDeleted) {
  for (bool entry_missing : {true, false}) {
    SCOPED_TRACE(entry_missing ? "no entry" : "no service");
    DataDir data;
    fs::create_directory(data.key_file());  // exists, but reading it fails
    std::ofstream{data.key_file() / "inside"} << "x";
    FakeSecretService secrets;
    secrets.open_fails = !entry_missing;
    auto key = load_vault_key(secrets, data.dir());
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().code.text(), "KEY_UNAVAILABLE");
    EXPECT_TRUE(fs::is_directory(data.key_file()));
    EXPECT_TRUE(secrets.store_attempts.empty());
  }
}

TEST(LoadVaultKey, NewKeyFileThatCannotBeWrittenIsUnavailable) {
  DataDir data;
  fs::create_directory(data.dir() / "vault.tmp");  // the temporary file cannot be opened
  FakeSecretService secrets;
  secrets.open_fails = true;
  auto key = load_vault_key(secrets, data.dir());
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().code.text(), "KEY_UNAVAILABLE");
  EXPECT_FALSE(fs::exists(data.key_file()));
}

TEST(KeyStoreFailure, PrintsTheKeyStoreLineAndGivesStatusOne) {
  std::ostringstream err;
  EXPECT_EQ(report_key_store_failure(err, Error{StoreCode::kKeyUnavailable, "detail stays out"}), 1);
  EXPECT_EQ(err.str(), "Zorv VPN cannot open its key store: KEY_UNAVAILABLE\n");
}

}  // namespace
}  // namespace zorv::store
