/*
 * Judges a referral reply by its status and body, and reads its figures through the store's codec.
 */
#include "services/referral_reply.hpp"

#include "services/reply_members.hpp"
#include "store/store_codec.hpp"

namespace zorv::services {

bool is_accepted_referral_reply(const api::ApiReply& reply) {
  const nlohmann::json& ok = member(reply.body, "ok");
  // is_boolean must come before get, which throws on another type.
  return is_success(reply.status) && ok.is_boolean() && ok.get<bool>();
}

store::ReferralSummary read_referral_summary(const api::ApiReply& reply) {
  if (reply.repeats_a_key) return {};
  auto summary = store::read_json_value_as<store::ReferralSummary>(reply.body);
  return summary ? *summary : store::ReferralSummary{};
}

}  // namespace zorv::services
