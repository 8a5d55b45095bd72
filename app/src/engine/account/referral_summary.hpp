// The user's referral figures, kept in the store so the last known ones outlive an unreachable
// service.
#pragma once

#include <optional>

#include <asio/awaitable.hpp>

#include "store/records_telegram.hpp"

namespace zorv::engine {

class Engine;

// None when no account token can be had. Otherwise the first accepted reply of the two paths,
// stored; with none accepted, the stored figures (none on a fresh store). A 401 is not retried.
asio::awaitable<std::optional<store::ReferralSummary>> fetch_referral_summary(Engine& engine);

}  // namespace zorv::engine
