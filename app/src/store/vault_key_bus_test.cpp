// The vault key through the real D-Bus client: a test provider on a private session bus, and
// once the real gnome-keyring-daemon.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store/base64.hpp"
#include "store/data_dir.hpp"
#include "store/store_test_support.hpp"
#include "store/vault_key_loader.hpp"
#include "sys/testing/secret_service_test_bus.hpp"
#include "testing/temp_root.hpp"

namespace zorv::store {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::key_of;
using testing::read_all;

constexpr char kKeyStoreLine[] = "^Zorv VPN cannot open its key store: KEY_UNAVAILABLE\n$";

json vault_item(const std::string& secret) {
  return {{"attributes", {{"service", "Zorv VPN"}, {"username", "config-vault-v1"}, {"target", "default"}}},
          {"secret", secret}};
}

// What start-up does with the key: the exit status and the key-store line on failure.
int start_up_key_step() {
  Result<VaultKey> key = load_vault_key();
  return key ? 0 : report_key_store_failure(std::cerr, key.error());
}

// XDG_DATA_HOME at a fresh temporary directory while the object lives.
class DataHome {
 public:
  DataHome() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", root_.path().c_str(), 1);
    fs::create_directory(dir());
  }
  ~DataHome() {
    if (saved_)
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  const fs::path& root() const { return root_.path(); }
  fs::path dir() const { return root_ / "zorv-vpn"; }
  fs::path key_file() const { return dir() / kVaultKeyFileName; }
  void write_key_file(const std::string& text) const { std::ofstream{key_file(), std::ios::binary} << text; }

 private:
  zorv::testing::TempRoot root_;
  std::optional<std::string> saved_;
};

class VaultKeyOverDbus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.failure().empty()) GTEST_SKIP() << "no private bus: " << bus_.failure();
  }
  void start(const json& config) { ASSERT_TRUE(bus_.start_provider(config)) << "test provider did not start"; }

  sys::testing::SecretServiceTestBus bus_;
  DataHome home_;
};

TEST_F(VaultKeyOverDbus, EntryKeyWinsAndTheKeyFileIsLeftAlone) {
  const std::string entry = stored_key_text(key_of(1));
  const std::string file = stored_key_text(key_of(2));
  start({{"items", {vault_item(" " + entry + "\n")}}});
  home_.write_key_file(file);

  auto key = load_vault_key();
  ASSERT_TRUE(key.ok()) << key.error().detail;
  EXPECT_EQ(key->source, KeySource::kSecretService);
  EXPECT_EQ(key->bytes, key_of(1));
  EXPECT_EQ(read_all(home_.key_file()), file);
}

TEST_F(VaultKeyOverDbus, KeyFileMovesIntoANewEntry) {
  const std::string file = stored_key_text(key_of(3));
  start({{"items", json::array()}});
  home_.write_key_file(file);

  auto key = load_vault_key();
  ASSERT_TRUE(key.ok()) << key.error().detail;
  EXPECT_EQ(key->source, KeySource::kSecretService);
  EXPECT_EQ(key->bytes, key_of(3));
  EXPECT_FALSE(fs::exists(home_.key_file()));
  const json items = bus_.items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["secret"], file);
  EXPECT_EQ(items[0]["content_type"], "text/plain");
}

TEST_F(VaultKeyOverDbus, RefusedStoreGivesANewKeyFile) {
  start({{"items", json::array()}, {"create_error", true}});
  auto key = load_vault_key();
  ASSERT_TRUE(key.ok()) << key.error().detail;
  EXPECT_EQ(key->source, KeySource::kFile);
  EXPECT_EQ(read_all(home_.key_file()), stored_key_text(key->bytes));
  EXPECT_TRUE(bus_.items().empty());
}

TEST_F(VaultKeyOverDbus, UnconfirmedStoreKeepsTheSameKeyInTheFile) {
  start({{"items", json::array()}, {"read_back", stored_key_text(key_of(9))}});
  auto key = load_vault_key();
  ASSERT_TRUE(key.ok()) << key.error().detail;
  EXPECT_EQ(key->source, KeySource::kFile);
  const json items = bus_.items();
  ASSERT_EQ(items.size(), 1u);
  // The entry may hold the key now; the key file must not hold a different one.
  EXPECT_EQ(items[0]["secret"], stored_key_text(key->bytes));
  EXPECT_EQ(read_all(home_.key_file()), stored_key_text(key->bytes));
}

TEST_F(VaultKeyOverDbus, LockedEntryWithDismissedPromptAndAStoreIsUnavailable) {
  json locked = vault_item(stored_key_text(key_of(4)));
  locked["locked"] = true;
  start({{"items", {locked}}, {"prompt", "dismiss"}});
  std::ofstream{home_.dir() / kStoreFileName} << "{}";
  EXPECT_EXIT(std::exit(start_up_key_step()), ::testing::ExitedWithCode(1), kKeyStoreLine);
  EXPECT_FALSE(fs::exists(home_.key_file()));
}

TEST_F(VaultKeyOverDbus, KeyFileOf31BytesWithoutAProviderEndsStartUp) {
  const std::string text = encode_base64(Bytes(31, 5));
  ASSERT_EQ(text.size(), 44u);
  ASSERT_TRUE(text.ends_with("=="));
  home_.write_key_file(text);
  EXPECT_EXIT(std::exit(start_up_key_step()), ::testing::ExitedWithCode(1), kKeyStoreLine);
  EXPECT_EQ(read_all(home_.key_file()), text);
}

TEST_F(VaultKeyOverDbus, KeyFileWithMode000EndsStartUpAndStays) {
  start({{"items", json::array()}});
  const std::string text = stored_key_text(key_of(6));
  home_.write_key_file(text);
  ::chmod(home_.key_file().c_str(), 0);
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    // Root reads any mode: the check runs as "nobody", who owns the directory and the file.
    ::chmod(home_.root().c_str(), 0755);
    ASSERT_EQ(::chown(home_.dir().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(home_.key_file().c_str(), 65534, 65534), 0);
  }
  EXPECT_EXIT(
      {
        if (as_root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(99);
        std::exit(start_up_key_step());
      },
      ::testing::ExitedWithCode(1), kKeyStoreLine);
  ::chmod(home_.key_file().c_str(), 0600);
  EXPECT_EQ(read_all(home_.key_file()), text);
  EXPECT_TRUE(bus_.items().empty());
}

// The real gnome-keyring-daemon in its own dbus-run-session: the outer test starts the session and
// runs this program's inner half inside it (test discovery leaves the inner half out).
TEST(VaultKeyGnomeKeyring, StoresAndFindsTheKeyInARealKeyring) {
  if (std::system("command -v gnome-keyring-daemon >/dev/null && command -v dbus-run-session >/dev/null") != 0) {
    GTEST_SKIP() << "gnome-keyring-daemon or dbus-run-session is not installed";
  }
  zorv::testing::TempRoot root;
  fs::create_directories(root / "run");
  ::chmod((root / "run").c_str(), 0700);
  const std::string script =
      "export HOME='" + root.path().string() + "' XDG_DATA_HOME='" + root.path().string() + "/data' XDG_RUNTIME_DIR='" +
      root.path().string() +
      "/run' ZORV_KEYRING_SESSION=1; "
      "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 3; "
      // The daemon claims its bus name after it has forked: on a busy machine the test could ask first.
      "n=0; until dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
      "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do "
      "n=\\$((n+1)); [ \\$n -lt 200 ] || exit 4; sleep 0.05; done; "
      "exec /proc/" +
      std::to_string(::getpid()) + "/exe --gtest_filter=VaultKeyGnomeKeyring.LaunchedOnlyInsideTheSession";
  const std::string command = "timeout 60 dbus-run-session -- sh -c \"" + script + "\" 2>/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[       OK ] VaultKeyGnomeKeyring.LaunchedOnlyInsideTheSession"), std::string::npos) << out;
}

TEST(VaultKeyGnomeKeyring, LaunchedOnlyInsideTheSession) {
  if (std::getenv("ZORV_KEYRING_SESSION") == nullptr) GTEST_SKIP() << "the inner half of the test above";
  const fs::path dir = resolve_data_dir();
  const std::string file = stored_key_text(key_of(7));
  std::ofstream{dir / kVaultKeyFileName} << file;

  auto first = load_vault_key();
  ASSERT_TRUE(first.ok()) << first.error().detail;
  EXPECT_EQ(first->source, KeySource::kSecretService);
  EXPECT_EQ(first->bytes, key_of(7));
  EXPECT_FALSE(fs::exists(dir / kVaultKeyFileName));

  auto second = load_vault_key();
  ASSERT_TRUE(second.ok()) << second.error().detail;
  EXPECT_EQ(second->source, KeySource::kSecretService);
  EXPECT_EQ(second->bytes, key_of(7));
}

}  // namespace
}  // namespace zorv::store
