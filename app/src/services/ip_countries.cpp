/*
 * Finds countries for imported servers in stages: collect candidates from the records, resolve
 * them to IPv4, build the request, read the reply, and write the countries back. The reply carries
 * no ids, so its entries belong to the resolved addresses by position alone. The same resolved
 * list, in the same order, must therefore serve the request and the final update.
 */
#include "services/ip_countries.hpp"

#include "services/reply_members.hpp"
#include "store/stored_records.hpp"
#include "text.hpp"

namespace zorv::services {
namespace {

constexpr std::string_view kLabelCountSeparator = " +";

std::optional<std::string> first_ipv4(const HostResolver& resolver, const std::string& host_text) {
  // Any colon counts as naming a port, so only a text without one gets ":443"; this also
  // guarantees that rfind below finds a colon.
  const std::string text = host_text.find(':') == std::string::npos ? host_text + ":443" : host_text;
  if (auto literal = parse_socket_address_literal(text)) {
    if (literal->is_v6) return std::nullopt;
    return mapper::format_ip_text(*literal);
  }
  const std::size_t colon = text.rfind(':');
  const auto port = parse_port(std::string_view(text).substr(colon + 1));
  const std::string host = text.substr(0, colon);
  // A NUL inside the name would end it early for a resolver that takes C strings, and a different
  // host would be asked.
  if (!port || host.find('\0') != std::string::npos) return std::nullopt;
  for (const IpAddress& address : resolver.lookup(host, *port)) {
    // IPv6 answers are passed over, so a host that lists IPv6 first still yields its first IPv4
    // address.
    if (!address.is_v6) return mapper::format_ip_text(address);
  }
  return std::nullopt;
}

// The size counts bytes: "é" is two bytes in UTF-8, but neither is an ASCII letter, so it fails.
bool is_two_ascii_letters(const std::string& text) {
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  return text.size() == 2 && is_letter(text[0]) && is_letter(text[1]);
}

}  // namespace

std::vector<IpCountryCandidate> collect_ip_country_candidates(std::span<const ConfigRecord> records) {
  std::vector<IpCountryCandidate> candidates;
  for (const ConfigRecord& record : records) {
    // The limit counts candidates, not records visited, so skipped records use up no place.
    if (candidates.size() == kMaxIpCountryCandidates) break;
    if (record.origin != RecordOrigin::kUserImported || record.country_code || !record.endpoint_label) continue;
    const std::string& label = *record.endpoint_label;
    // A label such as "host:8443 +3" gives "host:8443"; without the separator find returns npos
    // and the whole label is kept.
    candidates.push_back({record.config_id, label.substr(0, label.find(kLabelCountSeparator))});
  }
  return candidates;
}

std::vector<ResolvedAddress> resolve_ipv4_addresses(const HostResolver& resolver,
                                                    std::span<const IpCountryCandidate> candidates) {
  std::vector<ResolvedAddress> resolved;
  for (const IpCountryCandidate& candidate : candidates) {
    if (auto ipv4 = first_ipv4(resolver, candidate.host)) resolved.push_back({candidate.config_id, std::move(*ipv4)});
  }
  return resolved;
}

nlohmann::json ip_countries_request_body(std::span<const ResolvedAddress> resolved) {
  nlohmann::json ips = nlohmann::json::array();
  for (const ResolvedAddress& r : resolved) ips.push_back(r.ipv4);
  return nlohmann::json{{"ips", std::move(ips)}};
}

std::optional<std::vector<std::optional<std::string>>> read_ip_countries_reply(const nlohmann::json& body,
                                                                               std::size_t sent) {
  const nlohmann::json& ok = member(body, "ok");
  if (!ok.is_boolean() || !ok.get<bool>()) return std::nullopt;
  const nlohmann::json& countries = member(body, "countries");
  // A list of another length could not be matched to the sent addresses by position.
  if (!countries.is_array() || countries.size() != sent) return std::nullopt;

  std::vector<std::optional<std::string>> out;
  out.reserve(sent);
  for (const nlohmann::json& entry : countries) {
    if (entry.is_string() && is_two_ascii_letters(entry.get_ref<const std::string&>())) {
      out.push_back(text::to_ascii_upper(entry.get_ref<const std::string&>()));
    } else {
      // The empty entry holds the place, so later countries stay aligned with their addresses.
      out.emplace_back();
    }
  }
  return out;
}

void apply_ip_countries(std::span<ConfigRecord> records, std::span<const ResolvedAddress> resolved,
                        std::span<const std::optional<std::string>> countries) {
  for (std::size_t j = 0; j < resolved.size() && j < countries.size(); ++j) {
    if (!countries[j]) continue;
    // Records are looked up again by id because the list may have changed since the candidates
    // were collected.
    if (ConfigRecord* record = store::find_record(records, resolved[j].config_id)) record->country_code = countries[j];
  }
}

}  // namespace zorv::services
