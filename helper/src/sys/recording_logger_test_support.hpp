// Test-only: a logger that keeps its lines for the test to compare.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sys/log.hpp"

namespace zorv::helper::testing {

class RecordingLogger final : public Logger {
 public:
  void log(std::string_view message) override {
    std::scoped_lock lock{mutex_};
    lines_.emplace_back(message);
  }
  void clear() {
    std::scoped_lock lock{mutex_};
    lines_.clear();
  }
  std::vector<std::string> lines() const {
    std::scoped_lock lock{mutex_};
    return lines_;
  }

 private:
  mutable std::mutex mutex_;  // guards lines_ only
  std::vector<std::string> lines_;
};

}  // namespace zorv::helper::testing
