// The freedesktop Secret Service over a private libdbus connection to the session bus, with a
// "plain" session. Every call has its own time-out, so a missing bus or provider fails fast.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sys/dbus_handles.hpp"
#include "sys/secret_service.hpp"

namespace zorv::sys {

struct DbusSecretServiceOptions {
  // Absent: DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when that socket exists.
  std::optional<std::string> bus_address;
  std::chrono::milliseconds call_timeout{5000};
  // How long an unlock or create prompt may wait for the user before it counts as dismissed.
  std::chrono::milliseconds prompt_timeout{60000};
};

class DbusSecretService final : public SecretService {
 public:
  explicit DbusSecretService(DbusSecretServiceOptions options = {});

  Status open_entry(const SecretEntryRef& entry) override;
  SecretRead read_secret() override;
  Status store_secret(std::string_view text) override;

 private:
  struct FoundItems {
    std::vector<std::string> unlocked;
    std::vector<std::string> locked;
  };

  Result<DbusMessagePtr> call(DBusMessage* message, int timeout_ms);
  Result<DbusMessagePtr> call(DBusMessage* message);
  Status connect();
  Status open_session();
  Result<FoundItems> search_items();
  Status unlock(const std::string& object_path);
  Status run_prompt(const std::string& prompt_path, std::string* created_item);
  Result<std::string> read_item_secret(const std::string& item_path);

  DbusSecretServiceOptions options_;
  SecretEntryRef entry_;
  DbusConnectionPtr connection_;
  std::string session_path_;
};

}  // namespace zorv::sys
