// A link launcher for tests: notes every link it is asked to open and opens none, failing with a
// set message when told to.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sys/link_launcher.hpp"

namespace zorv::commands::testing {

class RecordingLinkLauncher final : public sys::LinkLauncher {
 public:
  Result<void, std::string> launch(std::string_view url) override {
    std::scoped_lock lock{mutex_};
    launched_.emplace_back(url);
    if (failure_) return *failure_;
    return {};
  }
  void fail_with(std::string message) {
    std::scoped_lock lock{mutex_};
    failure_ = std::move(message);
  }
  std::vector<std::string> launched() const {
    std::scoped_lock lock{mutex_};
    return launched_;
  }

 private:
  mutable std::mutex mutex_;  // guards what follows
  std::vector<std::string> launched_;
  std::optional<std::string> failure_;
};

}  // namespace zorv::commands::testing
