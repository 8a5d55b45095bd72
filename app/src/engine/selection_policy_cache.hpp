// The stored selection policy, parsed once per stored document. Every reader must read the policy
// with its own current time; the parse does not depend on the time, only one rule does
// (is_policy_time_valid), so the parse is kept and that rule checked on each read. The snapshot
// reads the policy every 2 s, and a 200-node policy takes longer to parse than the rest of it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "select/selection_policy.hpp"

namespace zorv::engine {

class SelectionPolicyCache {
 public:
  // read_stored_selection_policy(stored, now_ms), answered from the last parse while `stored` is
  // the same document (same JSON types and values).
  std::optional<selection::SelectionPolicy> read(const nlohmann::json& stored, std::int64_t now_ms);

 private:
  std::mutex mutex_;  // guards the rest; taken inside the store lock, never around it
  bool filled_ = false;
  nlohmann::json document_;
  std::optional<selection::SelectionPolicy> policy_;  // read as at the latest time
};

// Equal values of equal JSON types throughout (nlohmann's == takes 1 and 1.0 as equal, which the
// policy reader does not).
bool is_same_json(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace zorv::engine
