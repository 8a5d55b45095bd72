#include "store/vault_key_loader.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "store/atomic_file.hpp"
#include "store/base64.hpp"
#include "store/data_dir.hpp"
#include "store/file_text.hpp"
#include "sys/dbus_secret_service.hpp"
#include "text.hpp"

namespace zorv::store {
namespace {

Error key_unavailable(std::string detail) { return Error{StoreCode::kKeyUnavailable, std::move(detail)}; }

std::optional<KeyBytes> new_random_key() {
  KeyBytes key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  return key;
}

// Whether "store.json" may exist. Anything but a clear "no such file" counts as "may": the
// answer decides whether a new key could orphan sealed data.
bool store_file_may_exist(const std::filesystem::path& data_dir) {
  struct stat info {};
  if (::lstat((data_dir / kStoreFileName).c_str(), &info) == 0) return true;
  return errno != ENOENT;
}

// What the entry-creation step left for the key-file step.
struct MigrationDone {
  VaultKey key;
};
struct MigrationFailed {
  // Set when the service accepted the key but its read-back failed or differed: the entry may
  // now hold it, so a key file made afterwards must carry the same key.
  std::optional<KeyBytes> possibly_stored;
};
using Migration = std::variant<MigrationDone, MigrationFailed>;

// Reached only when the entry does not exist: move the key file's key into the Secret Service,
// or put a new key there when no key file exists.
Migration migrate_to_secret_service(sys::SecretService& secrets, const std::filesystem::path& key_file) {
  FileText file = read_file_text(key_file);
  KeyBytes key{};
  bool made_now = false;
  switch (file.status) {
    case FileReadStatus::kRead: {
      auto parsed = parse_stored_key(file.text);
      if (!parsed) return MigrationFailed{};
      key = *parsed;
      break;
    }
    case FileReadStatus::kMissing: {
      auto fresh = new_random_key();
      if (!fresh) return MigrationFailed{};
      key = *fresh;
      made_now = true;
      break;
    }
    case FileReadStatus::kFailed:
      // A key file that exists but cannot be read may hold the key that sealed the store: never
      // replace it; the key-file step reports it.
      return MigrationFailed{};
  }

  if (!secrets.store_secret(stored_key_text(key))) return MigrationFailed{};
  sys::SecretRead back = secrets.read_secret();
  std::optional<KeyBytes> confirmed;
  if (back.status == sys::SecretReadStatus::kFound) confirmed = parse_stored_key(back.text);
  if (!confirmed || *confirmed != key) {
    if (file.status == FileReadStatus::kMissing) return MigrationFailed{key};
    return MigrationFailed{};
  }
  ::unlink(key_file.c_str());  // a missing file or a failed removal changes nothing
  return MigrationDone{VaultKey{KeySource::kSecretService, key, made_now}};
}

// The key file decides. may_make_new_key is false when an unreachable Secret Service entry may
// hold the key that sealed an existing store.
Result<VaultKey> load_key_file(const std::filesystem::path& key_file, bool may_make_new_key,
                               std::optional<KeyBytes> key_for_new_file) {
  FileText file = read_file_text(key_file);
  switch (file.status) {
    case FileReadStatus::kRead:
      if (auto key = parse_stored_key(file.text)) return VaultKey{KeySource::kFile, *key};
      return key_unavailable("key file holds no valid key");
    case FileReadStatus::kFailed:
      return key_unavailable("key file cannot be read: " + file.detail);
    case FileReadStatus::kMissing:
      break;
  }
  if (!may_make_new_key) return key_unavailable("Secret Service unusable and a store exists");
  std::optional<KeyBytes> key = key_for_new_file ? key_for_new_file : new_random_key();
  if (!key) return key_unavailable("no random bytes");
  if (auto written = write_file_atomically(key_file, stored_key_text(*key)); !written) {
    return key_unavailable("key file cannot be written: " + written.error().message());
  }
  return VaultKey{KeySource::kFile, *key, /*made_this_start=*/true};
}

}  // namespace

sys::SecretEntryRef vault_key_entry() { return {"Zorv VPN", "config-vault-v1", "default", "Zorv VPN vault key"}; }

std::optional<KeyBytes> parse_stored_key(std::string_view stored) {
  std::optional<Bytes> bytes = decode_base64_strict(text::trim(stored));
  if (!bytes) return std::nullopt;
  std::optional<KeyBytes> key;
  if (bytes->size() == kVaultKeyBytes) {
    key.emplace();
    std::copy(bytes->begin(), bytes->end(), key->begin());
  }
  OPENSSL_cleanse(bytes->data(), bytes->size());
  return key;
}

std::string stored_key_text(const KeyBytes& key) { return encode_base64(key); }

Result<VaultKey> load_vault_key(sys::SecretService& secrets, const std::filesystem::path& data_dir) {
  const std::filesystem::path key_file = data_dir / kVaultKeyFileName;
  // A new key makes everything sealed under an earlier one unopenable, and start-up then drops
  // those records. So the key-file step may only make one when no earlier key can exist: the
  // entry is known to be absent or to hold no valid key, or there is no store to lose.
  bool entry_may_hold_key = true;
  std::optional<KeyBytes> key_for_new_file;

  if (secrets.open_entry(vault_key_entry())) {
    sys::SecretRead read = secrets.read_secret();
    switch (read.status) {
      case sys::SecretReadStatus::kFound:
        if (auto key = parse_stored_key(read.text)) return VaultKey{KeySource::kSecretService, *key};
        entry_may_hold_key = false;  // the entry is left as it is
        break;
      case sys::SecretReadStatus::kNoEntry: {
        entry_may_hold_key = false;
        Migration migration = migrate_to_secret_service(secrets, key_file);
        if (auto* done = std::get_if<MigrationDone>(&migration)) return done->key;
        key_for_new_file = std::get<MigrationFailed>(migration).possibly_stored;
        break;
      }
      case sys::SecretReadStatus::kFailed:
        break;
    }
  }
  const bool may_make_new_key = !entry_may_hold_key || !store_file_may_exist(data_dir);
  return load_key_file(key_file, may_make_new_key, key_for_new_file);
}

Result<VaultKey> load_vault_key() {
  sys::DbusSecretService secrets;
  return load_vault_key(secrets, resolve_data_dir());
}

int report_key_store_failure(std::ostream& err, const Error& error) {
  err << kKeyStoreMessage << error.code << '\n' << std::flush;
  return 1;
}

}  // namespace zorv::store
