#include "commands/helper_installs.hpp"

#include <optional>
#include <utility>

namespace zorv::commands {

asio::awaitable<Status> HelperInstalls::run(Install install) {
  std::uint64_t ended_before = 0;
  {
    std::scoped_lock lock{ended_mutex_};
    ended_before = ended_count_;
  }
  engine::AsyncMutex::Guard turn = co_await turn_.lock();
  // An installation that ended while this one waited was running when it was asked for.
  std::optional<Status> answered_meanwhile;
  {
    std::scoped_lock lock{ended_mutex_};
    if (ended_count_ != ended_before) answered_meanwhile = last_answer_;
  }
  if (answered_meanwhile) co_return *answered_meanwhile;

  Status answer = co_await install();
  {
    std::scoped_lock lock{ended_mutex_};
    ++ended_count_;
    last_answer_ = answer;
  }
  co_return answer;
}

}  // namespace zorv::commands
