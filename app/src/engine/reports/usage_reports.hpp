// Daily usage reports: each day whose count has grown since the service last accepted it.
#pragma once

#include <memory>
#include <utility>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

// One POST "/client/usage" per pending day, in stored order, with the stored "account" token (else
// "vpn"; never renewed here). A 2xx or 400 records the day as sent; the first other outcome ends
// the run, leaving that day and the rest for the next one. No token: nothing is sent.
asio::awaitable<void> report_usage(Engine& engine);

// report_usage as a task of its own, holding the engine until it ends; the catalogue sync starts it
// through spawn_with_self.
asio::awaitable<void> run_usage_report_task(std::shared_ptr<Engine> engine);

// The same task, started after a fetch of one of the service's own list addresses.
inline asio::awaitable<void> run_list_usage_report_task(std::shared_ptr<Engine> engine) {
  return run_usage_report_task(std::move(engine));
}

}  // namespace zorv::engine
