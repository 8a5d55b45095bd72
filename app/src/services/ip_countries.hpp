// The countries of user-imported servers: which records to ask about, their IPv4 addresses, the
// request and reply of "/client/ip-countries", and the answer applied to the records.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "select/records.hpp"
#include "services/host_resolver.hpp"

namespace zorv::services {

inline constexpr std::size_t kMaxIpCountryCandidates = 16;

struct IpCountryCandidate {
  std::string config_id;
  std::string host;  // the endpoint label up to its first " +"

  friend bool operator==(const IpCountryCandidate&, const IpCountryCandidate&) = default;
};

struct ResolvedAddress {
  std::string config_id;
  std::string ipv4;  // dotted decimal

  friend bool operator==(const ResolvedAddress&, const ResolvedAddress&) = default;
};

// The first 16 user-imported records, in store order, that have an endpoint label and no country.
std::vector<IpCountryCandidate> collect_ip_country_candidates(std::span<const ConfigRecord> records);

// One look-up at a time, in order: the host with ":443" unless it names a port; a literal socket
// address is taken as it is, otherwise the part before the last ":" is looked up for that port.
// A candidate without an IPv4 address, with a bad port or a failed look-up is dropped.
std::vector<ResolvedAddress> resolve_ipv4_addresses(const HostResolver& resolver,
                                                    std::span<const IpCountryCandidate> candidates);

// {"ips": [...]} in the order of the resolved addresses; repeats stay.
nlohmann::json ip_countries_request_body(std::span<const ResolvedAddress> resolved);

// One entry per sent address: its two letters upper-cased, or none for any other form. None for
// the whole reply unless it is an object with "ok" true and "countries" exactly `sent` long. The
// HTTP status does not matter: the body decides.
std::optional<std::vector<std::optional<std::string>>> read_ip_countries_reply(const nlohmann::json& body,
                                                                               std::size_t sent);

// Sets the country of the first record of each resolved configId that got one; records removed
// meanwhile are skipped.
void apply_ip_countries(std::span<ConfigRecord> records, std::span<const ResolvedAddress> resolved,
                        std::span<const std::optional<std::string>> countries);

}  // namespace zorv::services
