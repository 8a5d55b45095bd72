// The page's answers of the subscription, referral and Telegram proxy requests, as JSON text in
// their declared key order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/records_telegram.hpp"

namespace zorv::services {

// The redemption reply's two members, copied whatever their type; null when absent.
struct RedeemResult {
  nlohmann::json added_days;
  nlohmann::json subscription_ends_at;

  friend bool operator==(const RedeemResult&, const RedeemResult&) = default;
};

RedeemResult redeem_result_of(const nlohmann::json& body);

// {"addedDays": ..., "subscriptionEndsAt": ...}
std::string write_redeem_result(const RedeemResult& result);
// {"successfulReferrals": n, "bonusDaysEarned": n}, or null.
std::string write_referral_summary(const std::optional<store::ReferralSummary>& summary);
// [{"title", "telegramUrl", "webUrl"}, ...]
std::string write_telegram_proxies(const std::vector<store::TelegramProxy>& proxies);

}  // namespace zorv::services
