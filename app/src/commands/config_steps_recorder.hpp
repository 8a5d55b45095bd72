// Test stand-ins for the engine operations of ConfigCommandSteps: each call is recorded by name;
// the disconnect leaves the view idle as the engine's does; the list fetch answers what the test
// put in.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/config_command_steps.hpp"
#include "engine/engine.hpp"

namespace zorv::commands::testing {

class StepsRecorder {
 public:
  ConfigCommandSteps steps() {
    return ConfigCommandSteps{
        .reconnect = [this](engine::Engine&) -> asio::awaitable<void> {
          record("reconnect");
          co_return;
        },
        .disconnect = [this](engine::Engine& engine) -> asio::awaitable<void> {
          record("disconnect");
          engine.with_view([](engine::ConnectionView& v) { v = engine::ConnectionView{}; });
          co_return;
        },
        .refresh_ip_countries = [this](std::shared_ptr<engine::Engine>) -> asio::awaitable<void> {
          record("refresh_ip_countries");
          co_return;
        },
        .unwrap_list_link = [](std::string_view text) -> std::optional<std::string> {
          if (!text.starts_with("https://")) return std::nullopt;
          return std::string(text);
        },
        .fetch_server_list = [this](engine::Engine&,
                                    std::string link) -> asio::awaitable<Result<store::ParsedServerList>> {
          record("fetch " + link);
          std::scoped_lock lock{mutex_};
          co_return fetch_answer_.value();
        },
    };
  }

  void answer_fetch(Result<store::ParsedServerList> answer) {
    std::scoped_lock lock{mutex_};
    fetch_answer_ = std::move(answer);
  }

  std::vector<std::string> calls() {
    std::scoped_lock lock{mutex_};
    return calls_;
  }
  // In name order: the background refresh runs beside the command.
  std::vector<std::string> sorted_calls() {
    std::vector<std::string> sorted = calls();
    std::ranges::sort(sorted);
    return sorted;
  }
  void clear() {
    std::scoped_lock lock{mutex_};
    calls_.clear();
  }
  // Until `count` calls were made (the background refresh may still be on its way).
  void wait_for(std::size_t count) {
    std::unique_lock lock{mutex_};
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
  }

 private:
  void record(std::string call) {
    std::scoped_lock lock{mutex_};
    calls_.push_back(std::move(call));
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::optional<Result<store::ParsedServerList>> fetch_answer_;
};

}  // namespace zorv::commands::testing
