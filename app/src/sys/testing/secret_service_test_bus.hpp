// A private session bus for tests: a dbus-daemon with no activatable services (so "no provider"
// really has none), and on request the test Secret Service provider with its fault switches
// (see secret_service_provider.py). DBUS_SESSION_BUS_ADDRESS points at it while the object lives.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/temp_root.hpp"

namespace zorv::sys::testing {

class SecretServiceTestBus {
 public:
  SecretServiceTestBus();
  ~SecretServiceTestBus();
  SecretServiceTestBus(const SecretServiceTestBus&) = delete;
  SecretServiceTestBus& operator=(const SecretServiceTestBus&) = delete;

  // Empty when the bus runs; otherwise why it does not.
  const std::string& failure() const { return failure_; }
  const std::string& address() const { return address_; }

  // Starts the provider with the given switches and waits until it owns its name.
  bool start_provider(const nlohmann::json& config);
  void stop_provider();
  // The provider's items as it last wrote them: [{attributes, secret, content_type, label, locked}].
  nlohmann::json items() const;

 private:
  zorv::testing::TempRoot root_;
  pid_t daemon_ = -1;
  pid_t provider_ = -1;
  std::string address_;
  std::string failure_;
  std::optional<std::string> saved_address_;
};

}  // namespace zorv::sys::testing
