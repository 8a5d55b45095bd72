// Telegram proxies and referral figures: stored, and handed to the page in the same form.
#pragma once

#include <cstdint>
#include <string>

#include "store/store_codec.hpp"

namespace zorv::store {

// Every field required.
struct TelegramProxy {
  std::string title;
  std::string telegram_url;  // "tg://proxy?..."
  std::string web_url;

  friend bool operator==(const TelegramProxy&, const TelegramProxy&) = default;
};

// Both fields default to 0.
struct ReferralSummary {
  std::int64_t successful_referrals = 0;
  std::int64_t bonus_days_earned = 0;

  friend bool operator==(const ReferralSummary&, const ReferralSummary&) = default;
};

ZORV_STORE_DECLARE_CODEC(TelegramProxy);
ZORV_STORE_DECLARE_CODEC(ReferralSummary);

}  // namespace zorv::store
