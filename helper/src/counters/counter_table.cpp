#include "counters/counter_table.hpp"

#include "json/json_guard.hpp"

namespace zorv::helper {
namespace {

constexpr std::size_t kMaxListingDepth = 127;

void append_rule(std::string& script, std::string_view match, const std::vector<IpAddress>& addresses) {
  if (addresses.empty()) return;
  script += "    ";
  script += match;
  script += " { ";
  script += join_addresses(addresses);
  script += " } counter\n";
}

std::uint64_t counted_bytes(const nlohmann::json& rule) {
  const auto expr = rule.find("expr");
  if (expr == rule.end() || !expr->is_array()) return 0;
  std::uint64_t bytes = 0;
  for (const nlohmann::json& statement : *expr) {
    if (!statement.is_object()) continue;
    const auto counter = statement.find("counter");
    if (counter == statement.end() || !counter->is_object()) continue;
    const auto value = counter->find("bytes");
    // nlohmann keeps non-negative integers unsigned; negatives and fractions are other kinds.
    if (value != counter->end() && value->is_number_unsigned()) bytes += value->get<std::uint64_t>();
  }
  return bytes;
}

}  // namespace

std::optional<std::string> build_counter_script(const std::vector<IpAddress>& addresses) {
  std::vector<IpAddress> v4;
  std::vector<IpAddress> v6;
  for (const IpAddress& address : addresses) (address.is_v6 ? v6 : v4).push_back(address);
  if (v4.empty() && v6.empty()) return std::nullopt;

  std::string script = "table inet ";
  script += kCounterTableName;
  script += " {\n  chain out {\n    type filter hook output priority -150; policy accept;\n";
  append_rule(script, "ip daddr", v4);
  append_rule(script, "ip6 daddr", v6);
  script += "  }\n  chain in {\n    type filter hook input priority -150; policy accept;\n";
  append_rule(script, "ip saddr", v4);
  append_rule(script, "ip6 saddr", v6);
  script += "  }\n}\n";
  return script;
}

std::optional<CounterPair> sum_counter_listing(std::string_view listing) {
  const std::optional<nlohmann::json> value = json::parse_json_text(listing, kMaxListingDepth);
  if (!value || !value->is_object()) return std::nullopt;
  const auto items = value->find("nftables");
  if (items == value->end() || !items->is_array()) return std::nullopt;

  CounterPair pair;
  for (const nlohmann::json& item : *items) {
    if (!item.is_object()) continue;
    const auto rule = item.find("rule");
    if (rule == item.end() || !rule->is_object()) continue;
    const auto chain = rule->find("chain");
    if (chain == rule->end() || !chain->is_string()) continue;
    const std::string& name = chain->get_ref<const std::string&>();
    if (name == "out") {
      pair.sent += counted_bytes(*rule);
    } else if (name == "in") {
      pair.received += counted_bytes(*rule);
    }
  }
  return pair;
}

}  // namespace zorv::helper
