/*
 * Tests each stage of the country look-up separately, with a table in place of the network
 * resolver. The table also logs its calls, so the tests can check which names were asked as well
 * as what came back. One test uses the system resolver, with a numeric address only.
 */
#include "services/ip_countries.hpp"

#include <gtest/gtest.h>

#include <map>

namespace zorv::services {
namespace {

using nlohmann::json;

// Defaults to a record that qualifies as a candidate when given a label; each test then spoils one
// property.
ConfigRecord imported(std::string id, std::optional<std::string> label, std::optional<std::string> country = {}) {
  ConfigRecord r;
  r.config_id = std::move(id);
  r.origin = RecordOrigin::kUserImported;
  r.endpoint_label = std::move(label);
  r.country_code = std::move(country);
  return r;
}

// Answers from a table; records every look-up.
class TableResolver final : public HostResolver {
 public:
  std::map<std::string, std::vector<IpAddress>> answers;
  // Mutable because lookup is const in the interface but still has to log its calls.
  mutable std::vector<std::pair<std::string, std::uint16_t>> lookups;

  std::vector<IpAddress> lookup(const std::string& host, std::uint16_t port) const override {
    lookups.emplace_back(host, port);
    auto it = answers.find(host);
    // An unknown host gives an empty list, which is how the interface reports a failed look-up.
    return it == answers.end() ? std::vector<IpAddress>{} : it->second;
  }
};

// The managed record, the one with a country and the one without a label come first and take no
// place. Of the twenty that qualify, c0 to c15 fill the sixteen places, and the " +3" is cut from
// their labels.
TEST(CollectIpCountryCandidates, FirstSixteenImportedWithoutCountry) {
  std::vector<ConfigRecord> records;
  ConfigRecord managed = imported("managed", "198.51.100.1:443");
  managed.origin = RecordOrigin::kZorvManaged;
  records.push_back(managed);
  records.push_back(imported("has-country", "198.51.100.2:443", "DE"));
  records.push_back(imported("no-label", std::nullopt));
  for (int i = 0; i < 20; ++i) records.push_back(imported("c" + std::to_string(i), "198.51.100.20:8443 +3"));

  const auto candidates = collect_ip_country_candidates(records);
  ASSERT_EQ(candidates.size(), 16u);
  EXPECT_EQ(candidates.front(), (IpCountryCandidate{"c0", "198.51.100.20:8443"}));
  EXPECT_EQ(candidates.back().config_id, "c15");
}

// Four of the eight candidates survive, in their original order. The mixed host lists IPv6 first,
// so its second address, the first IPv4 one, is taken. "+8443" is accepted as port 8443, while
// 99999 exceeds 65535 and drops its candidate.
TEST(ResolveIpv4Addresses, LiteralsLookUpsAndDrops) {
  TableResolver resolver;
  resolver.answers["v6only.zorv.test"] = {*mapper::parse_ip_literal("2001:db8::1")};
  resolver.answers["mixed.zorv.test"] = {*mapper::parse_ip_literal("2001:db8::2"), IpAddress::v4(203, 0, 113, 9),
                                         IpAddress::v4(203, 0, 113, 10)};
  const std::vector<IpCountryCandidate> candidates = {
      {"literal", "198.51.100.20:8443"},        {"v6 literal", "[2001:db8::5]:443"},
      {"name without port", "mixed.zorv.test"}, {"only ipv6", "v6only.zorv.test"},
      {"bad port", "mixed.zorv.test:99999"},    {"plus port", "mixed.zorv.test:+8443"},
      {"unknown", "nowhere.zorv.test:443"},     {"bare ipv4", "198.51.100.30"},
  };
  const std::vector<ResolvedAddress> want = {
      {"literal", "198.51.100.20"},
      {"name without port", "203.0.113.9"},
      {"plus port", "203.0.113.9"},
      {"bare ipv4", "198.51.100.30"},
  };
  EXPECT_EQ(resolve_ipv4_addresses(resolver, candidates), want);
  // Four look-ups for eight candidates: the three literals and the bad port never reach the
  // resolver. The mixed host is asked twice, once for each port, as results are not shared between
  // candidates.
  const std::vector<std::pair<std::string, std::uint16_t>> lookups = {
      {"mixed.zorv.test", 443}, {"v6only.zorv.test", 443}, {"mixed.zorv.test", 8443}, {"nowhere.zorv.test", 443}};
  EXPECT_EQ(resolver.lookups, lookups);  // literals are never looked up
}

// The system resolver reads a numeric address directly, so the result does not depend on DNS.
TEST(SystemHostResolver, LiteralWithoutTheNetwork) {
  const auto got = SystemHostResolver{}.lookup("198.51.100.7", 443);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), IpAddress::v4(198, 51, 100, 7));
}

// A bad entry costs only itself: "DEU", "d1" and 5 become empty while "Fr" in the same reply
// becomes "FR". A wrong length, or an ok that is false, missing or text, refuses the whole reply.
TEST(ReadIpCountriesReply, TheBodyDecides) {
  EXPECT_EQ(read_ip_countries_reply(json::parse(R"({"ok": true, "countries": ["de", null]})"), 2),
            (std::vector<std::optional<std::string>>{"DE", std::nullopt}));
  EXPECT_EQ(read_ip_countries_reply(json::parse(R"({"ok": true, "countries": ["DEU", "d1", 5, "Fr"]})"), 4),
            (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt, "FR"}));
  EXPECT_FALSE(read_ip_countries_reply(json::parse(R"({"ok": true, "countries": ["de"]})"), 2));
  EXPECT_FALSE(read_ip_countries_reply(json::parse(R"({"ok": false, "countries": ["de"]})"), 1));
  EXPECT_FALSE(read_ip_countries_reply(json::parse(R"({"countries": ["de"]})"), 1));
  EXPECT_FALSE(read_ip_countries_reply(json::parse(R"({"ok": "true", "countries": ["de"]})"), 1));
}

// Record b keeps NL because its answer is empty, and the id "gone" matches no record, so its DE is
// ignored.
TEST(ApplyIpCountries, FirstRecordOfEachIdGetsItsCountry) {
  std::vector<ConfigRecord> records = {imported("a", "x"), imported("b", "y", "NL")};
  const std::vector<ResolvedAddress> resolved = {{"a", "1.1.1.1"}, {"b", "2.2.2.2"}, {"gone", "3.3.3.3"}};
  const std::vector<std::optional<std::string>> countries = {"SE", std::nullopt, "DE"};
  apply_ip_countries(records, resolved, countries);
  EXPECT_EQ(records[0].country_code, "SE");
  EXPECT_EQ(records[1].country_code, "NL");
}

// Repeats must stay: the reply is matched by position, so merging equal addresses would shift the
// countries that follow.
TEST(IpCountriesRequestBody, AddressesInOrderWithRepeats) {
  const std::vector<ResolvedAddress> resolved = {{"a", "1.1.1.1"}, {"b", "1.1.1.1"}};
  EXPECT_EQ(ip_countries_request_body(resolved), json::parse(R"({"ips": ["1.1.1.1", "1.1.1.1"]})"));
}

}  // namespace
}  // namespace zorv::services
