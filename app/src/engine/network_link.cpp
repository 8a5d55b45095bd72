/*
 * Finds out which network the machine is on from the kernel's route and ARP tables and the
 * interface directories, and turns it into an identifier. The default route comes first: the link
 * state and the profile both start from its interface. The profile hashes the interface kind and
 * the gateway's hardware address together with a key derived from the vault key, so the same
 * inputs give the same id. Unreadable tables lead to fallback values; only a failed key derivation
 * is returned as an error.
 */
#include "engine/network_link.hpp"

#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "decimal.hpp"
#include "fd_io.hpp"
#include "store/byte_view.hpp"
#include "text.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kFieldBlanks = " \t\r\v\f";
// An all-zero address as the route table prints it, compared with both the destination and the
// mask column.
constexpr std::string_view kDefaultDestination = "00000000";
constexpr std::string_view kIncompleteHardware = "00:00:00:00:00:00";
// The largest 32-bit value: such a route loses to any lower metric but can still be chosen when it
// is the only one.
constexpr std::uint32_t kUnreadableMetric = 4294967295u;

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  // A run of blanks counts as one separator and leading blanks are skipped, so no field is empty
  // and the indexes used by the callers match the table's columns.
  std::size_t at = line.find_first_not_of(kFieldBlanks);
  while (at != std::string_view::npos) {
    const std::size_t end = line.find_first_of(kFieldBlanks, at);
    fields.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? end : line.find_first_not_of(kFieldBlanks, end);
  }
  return fields;
}

// Every line after the kernel's header line.
std::vector<std::string_view> table_rows(std::string_view text) {
  std::vector<std::string_view> rows;
  // Text without a line break has no rows. Text that ends in one yields a last, empty row, which
  // the callers drop because it has too few fields.
  std::size_t at = text.find('\n');
  while (at != std::string_view::npos) {
    const std::size_t start = at + 1;
    at = text.find('\n', start);
    rows.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
  }
  return rows;
}

// The kernel's hex column: 32-bit unsigned, one optional leading "+", no "0x", nothing around it.
std::optional<std::uint32_t> read_hex_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, 16);
  // from_chars stops quietly at the first character it cannot use, so "1Fz" is caught only by ptr
  // != end. It takes no plus sign itself, so a second one is refused.
  if (text.empty() || error != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

// The kernel prints the address in host byte order: 0101A8C0 is 192.168.1.1.
std::string dotted_address(std::uint32_t number) {
  std::string out;
  // Takes the lowest byte first: for 0101A8C0 that is C0 = 192, then A8 = 168, then 1 and 1.
  for (int shift = 0; shift < 32; shift += 8) {
    if (shift > 0) out += '.';
    out += std::to_string((number >> shift) & 0xffu);
  }
  return out;
}

bool path_exists(const std::filesystem::path& path) {
  // With an error_code the call does not throw, and a path that cannot be examined reads as
  // absent.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

store::NetworkType interface_kind(const sys::SystemPaths& paths, std::string_view interface) {
  const std::filesystem::path dir = paths.sys_class_net / interface;
  // The directories are tried before the name, so a wireless adapter whose name starts with "eth"
  // or "usb" is still Wi-Fi.
  if (path_exists(dir / "wireless") || path_exists(dir / "phy80211")) return store::NetworkType::kWifi;
  if (interface.starts_with("ww") || interface.starts_with("usb")) return store::NetworkType::kCellular;
  if (interface.starts_with("en") || interface.starts_with("eth")) return store::NetworkType::kEthernet;
  return store::NetworkType::kOther;
}

// How the kind is written inside the hashed message; fixed forever, the identifiers depend on it.
std::string_view kind_in_message(store::NetworkType type) {
  switch (type) {
    case store::NetworkType::kWifi:
      return "Wifi";
    case store::NetworkType::kCellular:
      return "Cellular";
    case store::NetworkType::kEthernet:
      return "Ethernet";
    case store::NetworkType::kOther:
      return "Other";
  }
  // Reached only by a value outside the enumeration.
  return "Other";
}

std::optional<std::string> gateway_hardware(const sys::SystemPaths& paths, std::string_view gateway) {
  const auto table = read_file(paths.proc_net_arp);
  if (!table) return std::nullopt;
  for (std::string_view row : table_rows(*table)) {
    const auto fields = split_fields(row);
    // Column 0 is the IP address and column 3 the hardware address. An all-zero one belongs to an
    // entry that is not resolved yet and would be the same on any network, so it is passed over.
    if (fields.size() >= 4 && fields[0] == gateway && fields[3] != kIncompleteHardware) {
      // One letter case, because the text goes into the hash and a change of case would give
      // another id.
      return text::to_ascii_lower(fields[3]);
    }
  }
  return std::nullopt;
}

// A plain SHA-256 of the key and the message, not an HMAC: stored statistics are keyed by it.
// Only a library out of memory fails; the id is then empty.
std::string profile_id(const store::DerivedKey& key, std::string_view message) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Two updates hash the same bytes as the key followed directly by the message. The chain stops
  // at the first step that fails.
  if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), key.data(), key.size()) != 1 ||
      EVP_DigestUpdate(context.get(), message.data(), message.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
    return {};
  }
  return store::to_lower_hex({digest, size});
}

}  // namespace

std::optional<DefaultRoute> read_default_route(const sys::SystemPaths& paths) {
  const auto table = read_file(paths.proc_net_route);
  if (!table) return std::nullopt;
  std::optional<DefaultRoute> kept;
  std::uint64_t kept_metric = 0;
  for (std::string_view row : table_rows(*table)) {
    const auto fields = split_fields(row);
    if (fields.size() < 8 || fields[1] != kDefaultDestination || fields[7] != kDefaultDestination ||
        fields[0] == kTunnelInterface) {
      continue;
    }
    const std::uint64_t metric =
        parse_decimal(fields[6], {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = UINT32_MAX})
            .value_or(kUnreadableMetric);
    const auto gateway = read_hex_u32(fields[2]);
    // A default route with an unreadable gateway ends the search with no result, even if an
    // earlier row had been kept.
    if (!gateway) return std::nullopt;
    // The strict comparison keeps the earlier row on a tie: of the metrics 600, 100 and 100 the
    // second row wins.
    if (!kept || metric < kept_metric) {
      kept = DefaultRoute{std::string(fields[0]), dotted_address(*gateway)};
      kept_metric = metric;
    }
  }
  return kept;
}

bool read_link_state(const sys::SystemPaths& paths) {
  const auto route = read_default_route(paths);
  if (!route) return false;
  const auto state = read_file(paths.sys_class_net / route->interface / "operstate");
  // A default route without a readable state file still counts as a link.
  if (!state) return true;
  const std::string_view word = text::trim(*state);
  // Only these three words mean no link; others, such as "unknown", which some drivers report
  // while working, count as up.
  return word != "down" && word != "notpresent" && word != "lowerlayerdown";
}

NetworkProfile detect_network_profile(const sys::SystemPaths& paths, const store::DerivedKey& key) {
  // Without a default route the profile is still built, from placeholders, so being offline gets
  // an id of its own under a given key.
  const DefaultRoute route = read_default_route(paths).value_or(DefaultRoute{"none", "0.0.0.0"});
  const store::NetworkType type = interface_kind(paths, route.interface);
  const std::string hardware = gateway_hardware(paths, route.gateway).value_or(route.gateway);
  std::string message{kind_in_message(type)};
  message += '|';
  message += hardware;
  return NetworkProfile{profile_id(key, message), type};
}

Result<NetworkProfile> detect_network_profile(const sys::SystemPaths& paths, const store::VaultKey& vault_key) {
  auto key = store::derive_network_profile_key(vault_key);
  if (!key) return key.error();
  NetworkProfile profile = detect_network_profile(paths, *key);
  // The derived key is wiped once the profile is made; unlike a plain memset, this call is not
  // optimised away.
  OPENSSL_cleanse(key->data(), key->size());
  return profile;
}

}  // namespace zorv::engine
