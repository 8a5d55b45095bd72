/*
 * Takes the data-directory lock, or polls until the running instance accepts the hand-off or
 * releases the lock.
 */
#include "startup/instance_claim.hpp"

#include "startup/instance_lock.hpp"

namespace zorv::startup {
namespace {

bool is_held_elsewhere(const Result<UniqueFd>& lock) {
  return !lock && lock.error().code == StartupCode::kAlreadyRunning;
}

}  // namespace

InstanceClaim claim_instance(const std::filesystem::path& data_dir, const std::function<bool()>& hand_over,
                             Sleeper& sleeper) {
  Result<UniqueFd> lock = lock_data_dir(data_dir);
  // Only a lock held elsewhere is worth waiting for; any other failure leaves the loop at once and
  // is returned in the claim.
  for (int step = 0; step < kInstanceWaitSteps && is_held_elsewhere(lock); ++step) {
    sleeper.sleep_for(kInstanceWaitStep);
    // Tried before the lock, so a listener that has come up gets the argument.
    if (hand_over()) return {.handed_over = true};
    lock = lock_data_dir(data_dir);
  }
  return {.handed_over = false, .lock = std::move(lock)};
}

}  // namespace zorv::startup
