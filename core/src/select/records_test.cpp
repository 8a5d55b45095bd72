#include "select/records.hpp"

#include <gtest/gtest.h>

#include "select/stats.hpp"

namespace zorv {
namespace {

template <class Enum, std::size_t N, class NameFn, class ParseFn>
void expect_round_trip(const std::array<Enum, N>& all, NameFn name_of, ParseFn parse) {
  for (Enum value : all) {
    SCOPED_TRACE(std::string(name_of(value)));
    EXPECT_EQ(parse(name_of(value)), value);
  }
}

TEST(RecordEnumsTest, NamesRoundTripAndMatchExactly) {
  expect_round_trip(kAllRecordOrigins, record_origin_name, parse_record_origin_name);
  expect_round_trip(kAllManagementPolicies, management_policy_name, parse_management_policy_name);
  expect_round_trip(kAllRecordSelectionPolicies, record_selection_policy_name, parse_record_selection_policy_name);
  expect_round_trip(kAllRecordStatuses, record_status_name, parse_record_status_name);
  expect_round_trip(kAllImportSources, import_source_name, parse_import_source_name);

  EXPECT_EQ(record_origin_name(RecordOrigin::kZorvManaged), "ZORV_MANAGED");
  EXPECT_EQ(record_selection_policy_name(RecordSelectionPolicy::kManualOnly), "MANUAL_ONLY");
  EXPECT_EQ(record_status_name(RecordStatus::kDisabled), "DISABLED");
  EXPECT_EQ(import_source_name(ImportSource::kQr), "QR");
  EXPECT_EQ(parse_import_source_name("qr"), std::nullopt);
  EXPECT_EQ(parse_record_status_name("active"), std::nullopt);
  EXPECT_EQ(parse_record_status_name(""), std::nullopt);
}

TEST(StatsRecordsTest, EmptyEntriesAreZeroAndAbsent) {
  NetworkStats stats;
  ProtocolStats& xray = stats.protocols[Protocol::kXray];
  EXPECT_EQ(xray, ProtocolStats{});
  EXPECT_EQ(xray.suppression_level, 0u);
  EXPECT_FALSE(xray.suppressed_until.has_value());
  EXPECT_EQ(SiteMark{}.poor_times, 0u);
  EXPECT_FALSE(FailureStreak{}.location.has_value());
}

}  // namespace
}  // namespace zorv
