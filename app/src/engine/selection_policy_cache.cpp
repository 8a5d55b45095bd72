#include "engine/selection_policy_cache.hpp"

#include <limits>

namespace zorv::engine {

bool is_same_json(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !is_same_json(*ia, *ib)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!is_same_json(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

std::optional<selection::SelectionPolicy> SelectionPolicyCache::read(const nlohmann::json& stored,
                                                                     std::int64_t now_ms) {
  std::scoped_lock lock{mutex_};
  if (!filled_ || !is_same_json(document_, stored)) {
    document_ = stored;
    // Every rule but the time's: a document that fails at the latest time fails at every time.
    policy_ = selection::read_stored_selection_policy(stored, std::numeric_limits<std::int64_t>::max());
    filled_ = true;
  }
  if (!policy_ || !selection::is_policy_time_valid(*policy_, now_ms)) return std::nullopt;
  return policy_;
}

}  // namespace zorv::engine
