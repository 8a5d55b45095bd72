/*
 * Turns account replies into JSON text through the ordered writer. The redemption result is
 * written here member by member, while the referral summary and the proxy list go through their
 * store codecs.
 */
#include "services/account_answers.hpp"

#include "json/ordered_json_writer.hpp"
#include "services/reply_members.hpp"
#include "store/store_codec.hpp"

namespace zorv::services {
namespace {

template <class T>
std::string written(const T& value) {
  zorv::json::OrderedJsonWriter writer;
  store::Codec<T>::write(writer, value);
  return writer.take();
}

}  // namespace

RedeemResult redeem_result_of(const nlohmann::json& body) {
  return {member(body, "addedDays"), member(body, "subscriptionEndsAt")};
}

// The order of the key calls fixes the order in the text, so a body that names subscriptionEndsAt
// first still comes out with addedDays first.
std::string write_redeem_result(const RedeemResult& result) {
  zorv::json::OrderedJsonWriter writer;
  writer.begin_object();
  writer.key("addedDays");
  writer.free_form(result.added_days);
  writer.key("subscriptionEndsAt");
  writer.free_form(result.subscription_ends_at);
  writer.end_object();
  return writer.take();
}

std::string write_referral_summary(const std::optional<store::ReferralSummary>& summary) { return written(summary); }

std::string write_telegram_proxies(const std::vector<store::TelegramProxy>& proxies) { return written(proxies); }

}  // namespace zorv::services
