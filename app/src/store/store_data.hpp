// The whole persisted store: one StoreData in "store.json". Every field is defaulted, so "{}"
// and "[]" read as the empty store; a save writes all 35 keys in this order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "select/records.hpp"
#include "select/stats.hpp"
#include "store/records_background.hpp"
#include "store/records_selection.hpp"
#include "store/records_server_list.hpp"
#include "store/records_session.hpp"
#include "store/records_split.hpp"
#include "store/records_support.hpp"
#include "store/records_telegram.hpp"

namespace zorv::store {

// Times are Unix milliseconds. The seven unordered maps are written in no defined order.
struct StoreData {
  std::uint32_t schema = 0;  // every save sets 1; nothing reads it
  std::vector<ConfigRecord> records{};
  std::optional<std::int64_t> catalog_synced_at{};
  bool managed_access_denied = false;
  Subscription subscription{};
  Selection selection{};
  FailureStreak failure_streak{};
  NetworkStatsMap stats{};               // by network profile id
  std::vector<nlohmann::json> outbox{};  // session results waiting for upload, oldest first
  std::optional<ActiveSession> active_session{};
  std::vector<std::string> api_origins{};
  std::optional<std::int64_t> api_origins_updated_at{};
  std::unordered_map<std::string, std::string> tokens{};  // sealed; "account" and "vpn"
  TrafficUsage traffic_usage{};
  std::vector<nlohmann::json> attempts{};  // attempt reports waiting for upload, oldest first
  AppSplitSettings app_split{};
  RouteMap routes{};
  std::optional<std::int64_t> routes_updated_at{};
  std::vector<Background> backgrounds{};
  std::optional<std::int64_t> backgrounds_updated_at{};
  SupportInbox support{};
  std::vector<TelegramProxy> telegram_proxies{};
  std::optional<std::int64_t> telegram_proxies_at{};
  std::optional<ReferralSummary> referral{};
  std::vector<ServerList> server_lists{};
  std::optional<nlohmann::json> selection_policy{};  // as received; JSON null reads as absent
  std::optional<std::int64_t> selection_policy_at{};
  std::unordered_map<std::string, nlohmann::json> selection_hints{};  // by network kind ("CELLULAR")
  std::unordered_map<std::string, std::int64_t> selection_hint_at{};
  std::vector<std::string> hysteria2_first{};  // node ids
  std::optional<std::int64_t> hysteria2_first_at{};
  std::optional<std::string> hysteria2_first_network{};
  SiteMarkMap site_marks{};
  std::vector<std::int64_t> switch_times{};                             // carried through unchanged
  std::unordered_map<std::string, std::int64_t> auth_rejected_until{};  // by configId

  friend bool operator==(const StoreData&, const StoreData&) = default;
};

ZORV_STORE_DECLARE_CODEC(StoreData);

// The bytes of a store file as one StoreData: an object or an array of up to 35 values, at most
// 127 levels deep, only white space around it. Any fault anywhere fails the whole read.
Result<StoreData> deserialize_store_data(std::string_view bytes);

// The compact file text, with `schema` as held (save_store sets it to 1 first).
std::string serialize_store_data(const StoreData& data);

}  // namespace zorv::store
