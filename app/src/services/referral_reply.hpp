// The service's referral figures. Pure.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api_types.hpp"
#include "store/records_telegram.hpp"

namespace zorv::services {

inline constexpr std::string_view kReferralPaths[] = {"/api/referrals/me", "/referrals/me"};

// A 2xx whose body is an object with "ok": true.
bool is_accepted_referral_reply(const api::ApiReply& reply);

// The two figures; a missing one is 0, and a body that does not read (a figure that is not an
// integer in the signed 64-bit range, a repeated key) gives 0 for both.
store::ReferralSummary read_referral_summary(const api::ApiReply& reply);

}  // namespace zorv::services
