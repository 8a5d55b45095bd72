#include "dns/name_lookups.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace zorv::helper {

// Outlives every call and every look-up thread: the threads hold it, not the caller.
struct NameLookups::Shared {
  explicit Shared(std::size_t max_parallel) : max_parallel(max_parallel) {}

  std::mutex mutex;  // guards in_flight and every Call's results
  std::condition_variable changed;
  const std::size_t max_parallel;
  std::size_t in_flight = 0;
};

namespace {

struct Call {
  ResolvedNames results;
  std::size_t answered = 0;  // names resolved or failed, in time or not
};

}  // namespace

NameLookups::NameLookups(NameLookup lookup, std::chrono::milliseconds budget, std::size_t max_parallel)
    : lookup_(std::move(lookup)), budget_(budget), shared_(std::make_shared<Shared>(max_parallel)) {}

ResolvedNames NameLookups::resolve(const std::vector<std::string>& names) {
  std::vector<std::string> distinct = names;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  if (distinct.empty()) return {};

  const auto deadline = std::chrono::steady_clock::now() + budget_;
  const auto call = std::make_shared<Call>();
  std::size_t next = 0;
  std::unique_lock lock{shared_->mutex};
  for (;;) {
    while (next < distinct.size() && shared_->in_flight < shared_->max_parallel) {
      const std::string& name = distinct[next++];
      ++shared_->in_flight;
      try {
        std::thread([shared = shared_, call, lookup = lookup_, name] {
          std::vector<IpAddress> addresses = lookup(name);
          std::scoped_lock done{shared->mutex};
          if (!addresses.empty()) call->results.emplace(name, std::move(addresses));
          ++call->answered;
          --shared->in_flight;
          shared->changed.notify_all();
        }).detach();
      } catch (const std::system_error&) {
        // No thread for this name: it counts as not resolved.
        --shared_->in_flight;
        ++call->answered;
      }
    }
    if (call->answered == distinct.size()) break;
    if (shared_->changed.wait_until(lock, deadline) == std::cv_status::timeout) break;
  }
  return call->results;
}

}  // namespace zorv::helper
