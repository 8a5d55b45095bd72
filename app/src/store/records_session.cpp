/*
 * Defines the stored form of the running session, the traffic counts and the subscription summary.
 * Each type has a table of its fields, whose order is also the order of the positional form, and a
 * codec made from that table. The kind chosen for a field decides whether it may be left out:
 * required ones must be present, optional ones may be missing from an object, and defaulted ones
 * may also be missing from the end of an array.
 */
#include "store/records_session.hpp"

#include "store/store_record.hpp"

namespace zorv::store {

std::string_view network_type_name(NetworkType type) {
  switch (type) {
    case NetworkType::kWifi:
      return "WIFI";
    case NetworkType::kCellular:
      return "CELLULAR";
    case NetworkType::kEthernet:
      return "ETHERNET";
    case NetworkType::kOther:
      return "OTHER";
  }
  // Only a value outside the enumerators gets here, and it is named like kOther.
  return "OTHER";
}

namespace {

using enum FieldKind;

// firstTrafficMs is optional but not defaulted: the positional form always has 9 elements.
constexpr std::array kActiveSessionFields = {
    field<&ActiveSession::session_id>("sessionId", kRequired),
    field<&ActiveSession::attempt_id>("attemptId", kRequired),
    field<&ActiveSession::config_id>("configId", kRequired),
    field<&ActiveSession::network_profile_id>("networkProfileId", kRequired),
    field<&ActiveSession::network_type>("networkType", kRequired),
    field<&ActiveSession::started_at>("startedAt", kRequired),
    field<&ActiveSession::connect_time_ms>("connectTimeMs", kRequired),
    field<&ActiveSession::first_traffic_ms>("firstTrafficMs", kOptional),
    field<&ActiveSession::connected_at>("connectedAt", kRequired),
};
constexpr RecordForm<ActiveSession> kActiveSessionForm{"ActiveSession", kActiveSessionFields};

constexpr std::array kDailyCountFields = {
    field<&DailyCount::day>("day", kRequired),
    field<&DailyCount::bytes>("bytes", kRequired),
};
constexpr RecordForm<DailyCount> kDailyCountForm{"DailyCount", kDailyCountFields};

constexpr std::array kMeterFields = {
    field<&Meter::session>("session", kRequired),
    field<&Meter::total>("total", kRequired),
};
constexpr RecordForm<Meter> kMeterForm{"Meter", kMeterFields};

// All three are defaulted, so {} and [] both read as usage with no days and no meter. An entry
// that does appear in days or sent must still be complete, since the fields of DailyCount are
// required.
constexpr std::array kTrafficUsageFields = {
    field<&TrafficUsage::days>("days", kDefaulted),
    field<&TrafficUsage::sent>("sent", kDefaulted),
    field<&TrafficUsage::meter>("meter", kDefaulted),
};
constexpr RecordForm<TrafficUsage> kTrafficUsageForm{"TrafficUsage", kTrafficUsageFields};

// Both optional, neither defaulted: the positional form needs both elements.
constexpr std::array kSubscriptionFields = {
    field<&Subscription::plan>("plan", kOptional),
    field<&Subscription::ends_at>("endsAt", kOptional),
};
// An empty object therefore reads as a subscription with neither plan nor end, while an empty
// array is too short.
constexpr RecordForm<Subscription> kSubscriptionForm{"Subscription", kSubscriptionFields};

}  // namespace

// TrafficUsage holds DailyCount and Meter values, so its codec works through theirs; the header
// declares all of them beforehand.
ZORV_STORE_RECORD_CODEC(ActiveSession, kActiveSessionForm)
ZORV_STORE_RECORD_CODEC(DailyCount, kDailyCountForm)
ZORV_STORE_RECORD_CODEC(Meter, kMeterForm)
ZORV_STORE_RECORD_CODEC(TrafficUsage, kTrafficUsageForm)
ZORV_STORE_RECORD_CODEC(Subscription, kSubscriptionForm)

}  // namespace zorv::store
