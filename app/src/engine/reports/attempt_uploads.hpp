// The attempt-report queue as the engine drives it: queueing under the store lock and uploading
// in batches with the account token.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "attempts/attempt_report.hpp"

namespace zorv::engine {

class Engine;

inline constexpr int kMaxAttemptBatchesPerUpload = 4;

// What the report says about this machine when an attempt ends at `client_time_ms`: the os
// description, the locale's region and the local zone's offset.
attempts::ReportSystem attempt_report_system(const Engine& engine, std::int64_t client_time_ms);

// Appends the report (the newest 100 stay) and saves. Takes the store lock itself: never call it
// with the lock held.
void queue_attempt_record(Engine& engine, nlohmann::json report);

// Up to 4 batches of the 25 oldest reports as {"records": [...]} to "/client/attempts"; a 401
// renews the token and sends the batch once more. A 2xx or 400 removes the sent reports; any other
// outcome ends the run and leaves the queue as it is.
asio::awaitable<void> upload_attempts(Engine& engine);

// The detached task an attempt starts when it ends, through spawn_with_self; one name per ending.
asio::awaitable<void> upload_attempts_task(std::shared_ptr<Engine> engine);
inline asio::awaitable<void> upload_attempts_on_start_failure(std::shared_ptr<Engine> engine) {
  return upload_attempts_task(std::move(engine));
}
inline asio::awaitable<void> upload_attempts_on_no_traffic(std::shared_ptr<Engine> engine) {
  return upload_attempts_task(std::move(engine));
}
inline asio::awaitable<void> upload_attempts_on_success(std::shared_ptr<Engine> engine) {
  return upload_attempts_task(std::move(engine));
}

}  // namespace zorv::engine
