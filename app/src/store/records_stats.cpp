/*
 * Defines the JSON forms of the connection statistics, the site marks and the failure streak as
 * constant tables, then ties each table to the codec of its record. The order of a table is part
 * of the stored format, because arrays are read by position. A kOptional field may be missing from
 * an object but must still have its place in an array, while trailing kDefaulted fields may be
 * dropped from both.
 */
#include "store/records_stats.hpp"

#include "store/store_record.hpp"

namespace zorv::store {
namespace {

using enum FieldKind;

// The two optional fields come first, so an array must start with them: ["c",9,{},{},{}] is
// complete, and a four-value array fails even if it starts with two nulls.
constexpr std::array kNetworkStatsFields = {
    field<&NetworkStats::last_good_config_id>("lastGoodConfigId", kOptional),
    field<&NetworkStats::last_good_at>("lastGoodAt", kOptional),
    field<&NetworkStats::configs>("configs", kRequired),
    field<&NetworkStats::protocols>("protocols", kRequired),
    field<&NetworkStats::locations>("locations", kRequired),
};
constexpr RecordForm<NetworkStats> kNetworkStatsForm{"NetworkStats", kNetworkStatsFields};

// Four optional fields follow the three counters, yet [1,2,3] is too short. Changing them to
// kDefaulted would make such arrays readable.
constexpr std::array kConfigStatsFields = {
    field<&ConfigStats::successes>("successes", kRequired),
    field<&ConfigStats::failures>("failures", kRequired),
    field<&ConfigStats::consecutive_failures>("consecutiveFailures", kRequired),
    field<&ConfigStats::ewma_connect_ms>("ewmaConnectMs", kOptional),
    field<&ConfigStats::last_success_at>("lastSuccessAt", kOptional),
    field<&ConfigStats::last_failure_at>("lastFailureAt", kOptional),
    field<&ConfigStats::cooldown_until>("cooldownUntil", kOptional),
};
constexpr RecordForm<ConfigStats> kConfigStatsForm{"ConfigStats", kConfigStatsFields};

// suppressionLevel is required like the counters, so an object with only those three counters is
// refused.
constexpr std::array kProtocolStatsFields = {
    field<&ProtocolStats::successes>("successes", kRequired),
    field<&ProtocolStats::failures>("failures", kRequired),
    field<&ProtocolStats::consecutive_failures>("consecutiveFailures", kRequired),
    field<&ProtocolStats::suppression_level>("suppressionLevel", kRequired),
    field<&ProtocolStats::suppressed_until>("suppressedUntil", kOptional),
    field<&ProtocolStats::ewma_connect_ms>("ewmaConnectMs", kOptional),
};
constexpr RecordForm<ProtocolStats> kProtocolStatsForm{"ProtocolStats", kProtocolStatsFields};

constexpr std::array kLocationStatsFields = {
    field<&LocationStats::successes>("successes", kRequired),
    field<&LocationStats::failures>("failures", kRequired),
};
constexpr RecordForm<LocationStats> kLocationStatsForm{"LocationStats", kLocationStatsFields};

// A short array fills from the front: [1] sets openedAt and leaves poorAt null and poorTimes 0.
constexpr std::array kSiteMarkFields = {
    field<&SiteMark::opened_at>("openedAt", kDefaulted),
    field<&SiteMark::poor_at>("poorAt", kDefaulted),
    field<&SiteMark::poor_times>("poorTimes", kDefaulted),
};
constexpr RecordForm<SiteMark> kSiteMarkForm{"SiteMark", kSiteMarkFields};

// location leads although it may be null, so a streak without one is [null,0] as an array.
constexpr std::array kFailureStreakFields = {
    field<&FailureStreak::location>("location", kOptional),
    field<&FailureStreak::count>("count", kRequired),
};
constexpr RecordForm<FailureStreak> kFailureStreakForm{"FailureStreak", kFailureStreakFields};

}  // namespace

ZORV_STORE_RECORD_CODEC(NetworkStats, kNetworkStatsForm)
ZORV_STORE_RECORD_CODEC(ConfigStats, kConfigStatsForm)
ZORV_STORE_RECORD_CODEC(ProtocolStats, kProtocolStatsForm)
ZORV_STORE_RECORD_CODEC(LocationStats, kLocationStatsForm)
ZORV_STORE_RECORD_CODEC(SiteMark, kSiteMarkForm)
ZORV_STORE_RECORD_CODEC(FailureStreak, kFailureStreakForm)

}  // namespace zorv::store
