// One installation of the daemon at a time. Each asks for the administrator's password and copies
// both programs into the temporary folder, so a second one while the first waits for its dialog is
// a second dialog the user did not mean to open: an install asked for meanwhile (a second press, the
// page loaded again) waits for the running one and takes its answer. One asked for after it ended
// runs anew, as a retry after a cancelled dialog must.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include <asio/awaitable.hpp>

#include "engine/async_mutex.hpp"
#include "result.hpp"

namespace zorv::commands {

class HelperInstalls {
 public:
  using Install = std::function<asio::awaitable<Status>()>;

  // Runs `install` when no installation runs; otherwise waits for the running one and answers what
  // it answered, without running `install`.
  asio::awaitable<Status> run(Install install);

  // Installs waiting for the running one.
  std::size_t waiting_count() const { return turn_.waiter_count(); }

 private:
  engine::AsyncMutex turn_;
  mutable std::mutex ended_mutex_;  // guards ended_count_ and last_answer_
  std::uint64_t ended_count_ = 0;
  Status last_answer_;
};

}  // namespace zorv::commands
