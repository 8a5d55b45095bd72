// Turning a configured server host into the IP address the tunnel document names. The desktop
// program never looks names up (a name maps to a documentation placeholder, since there the
// mapping only validates); the daemon looks them up. Both share every step before the look-up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mapper/ip_literal.hpp"
#include "mapper/mapper_error.hpp"
#include "result.hpp"

namespace zorv::mapper {

// From the range reserved for documentation (RFC 5737).
inline constexpr IpAddress kPlaceholderAddress = IpAddress::v4(192, 0, 2, 1);

// Two public wildcard-DNS services answer a name that carries an IPv4 address in its labels with
// that address. The longer suffix is tried first.
inline constexpr std::string_view kWildcardSuffixLong = ".sslip.io";
inline constexpr std::string_view kWildcardSuffixShort = ".nip.io";

// What the shared steps make of a host text: an address, or a name that only a look-up can turn
// into one. name_to_resolve is the trimmed text with its brackets removed, letter case kept.
struct DecodedHost {
  std::optional<IpAddress> address;
  std::string name_to_resolve;

  bool needs_lookup() const { return !address.has_value(); }
};

// Trims, strips every leading "[" and trailing "]", then tries an IP literal and an IP-embedding
// wildcard name. Fails only with InvalidField "server.host" for a text that is empty by then.
Result<DecodedHost, MapperError> decode_server_host(std::string_view host_text);

// The address embedded in "1-2-3-4.sslip.io" or "1.2.3.4.nip.io" (any letter case); absent for
// any other name. Leading zeros are allowed in these labels.
std::optional<IpAddress> decode_wildcard_name(std::string_view name);

// The desktop program's host parsing: a name that needs a look-up gives kPlaceholderAddress.
Result<IpAddress, MapperError> parse_server_host(std::string_view host_text);

// The one step where the two programs differ. map_envelope calls it for every server host it maps
// and passes its error on; the daemon passes a resolver that looks names up.
using HostResolver = std::function<Result<IpAddress, MapperError>(std::string_view host_text)>;

// The service's own infrastructure as a route entry ("198.51.100.10/32"): it is excluded from the
// tunnel and routed directly.
const std::string& infrastructure_host_route();

}  // namespace zorv::mapper
