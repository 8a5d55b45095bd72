/*
 * Defines the JSON forms of Telegram proxies and referral figures. The tables set the key names,
 * the written order and what may be missing.
 */
#include "store/records_telegram.hpp"

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

// No field has a default, so a proxy without one of its three texts is refused.
constexpr std::array kTelegramProxyFields = {
    field<&TelegramProxy::title>("title", kRequired),
    field<&TelegramProxy::telegram_url>("telegramUrl", kRequired),
    field<&TelegramProxy::web_url>("webUrl", kRequired),
};
constexpr RecordForm<TelegramProxy> kTelegramProxyForm{"TelegramProxy", kTelegramProxyFields};

// Both counts may be missing, giving 0, but neither accepts a fraction.
constexpr std::array kReferralSummaryFields = {
    field<&ReferralSummary::successful_referrals>("successfulReferrals", kDefaulted),
    field<&ReferralSummary::bonus_days_earned>("bonusDaysEarned", kDefaulted),
};
constexpr RecordForm<ReferralSummary> kReferralSummaryForm{"ReferralSummary", kReferralSummaryFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(TelegramProxy, kTelegramProxyForm)
ZORV_STORE_RECORD_CODEC(ReferralSummary, kReferralSummaryForm)

}  // namespace zorv::store
