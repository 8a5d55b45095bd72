#include "store/store_data.hpp"

#include "store/records_config.hpp"
#include "store/records_stats.hpp"
#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

constexpr std::array kStoreDataFields = {
    field<&StoreData::schema>("schema", kDefaulted),
    field<&StoreData::records>("records", kDefaulted),
    field<&StoreData::catalog_synced_at>("catalogSyncedAt", kDefaulted),
    field<&StoreData::managed_access_denied>("managedAccessDenied", kDefaulted),
    field<&StoreData::subscription>("subscription", kDefaulted),
    field<&StoreData::selection>("selection", kDefaulted),
    field<&StoreData::failure_streak>("failureStreak", kDefaulted),
    field<&StoreData::stats>("stats", kDefaulted),
    field<&StoreData::outbox>("outbox", kDefaulted),
    field<&StoreData::active_session>("activeSession", kDefaulted),
    field<&StoreData::api_origins>("apiOrigins", kDefaulted),
    field<&StoreData::api_origins_updated_at>("apiOriginsUpdatedAt", kDefaulted),
    field<&StoreData::tokens>("tokens", kDefaulted),
    field<&StoreData::traffic_usage>("trafficUsage", kDefaulted),
    field<&StoreData::attempts>("attempts", kDefaulted),
    field<&StoreData::app_split>("appSplit", kDefaulted),
    field<&StoreData::routes>("routes", kDefaulted),
    field<&StoreData::routes_updated_at>("routesUpdatedAt", kDefaulted),
    field<&StoreData::backgrounds>("backgrounds", kDefaulted),
    field<&StoreData::backgrounds_updated_at>("backgroundsUpdatedAt", kDefaulted),
    field<&StoreData::support>("support", kDefaulted),
    field<&StoreData::telegram_proxies>("telegramProxies", kDefaulted),
    field<&StoreData::telegram_proxies_at>("telegramProxiesAt", kDefaulted),
    field<&StoreData::referral>("referral", kDefaulted),
    field<&StoreData::server_lists>("serverLists", kDefaulted),
    field<&StoreData::selection_policy>("selectionPolicy", kDefaulted),
    field<&StoreData::selection_policy_at>("selectionPolicyAt", kDefaulted),
    field<&StoreData::selection_hints>("selectionHints", kDefaulted),
    field<&StoreData::selection_hint_at>("selectionHintAt", kDefaulted),
    field<&StoreData::hysteria2_first>("hysteria2First", kDefaulted),
    field<&StoreData::hysteria2_first_at>("hysteria2FirstAt", kDefaulted),
    field<&StoreData::hysteria2_first_network>("hysteria2FirstNetwork", kDefaulted),
    field<&StoreData::site_marks>("siteMarks", kDefaulted),
    field<&StoreData::switch_times>("switchTimes", kDefaulted),
    field<&StoreData::auth_rejected_until>("authRejectedUntil", kDefaulted),
};
static_assert(kStoreDataFields.size() == 35);
constexpr RecordForm<StoreData> kStoreDataForm{"StoreData", kStoreDataFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(StoreData, kStoreDataForm)

Result<StoreData> deserialize_store_data(std::string_view bytes) { return read_store_text_as<StoreData>(bytes); }

// Free-form values deeper than the writer's limit become null so that the file always reads back.
static_assert(kMaxStoreDepth == json::kMaxWrittenDepth, "the store must read every depth its writer writes");

std::string serialize_store_data(const StoreData& data) {
  zorv::json::OrderedJsonWriter writer;
  // Roughly what a full store takes, so the buffer grows a few times at most.
  writer.reserve(4096 + data.records.size() * 1024 + data.stats.size() * 512);
  Codec<StoreData>::write(writer, data);
  return writer.take();
}

}  // namespace zorv::store
