// The "server" object of an XRAY, VMESS or TROJAN configuration from a link's TLS parameters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "import/import_error.hpp"
#include "import/share_link.hpp"

namespace zorv::importer {

// The keys this reader reads with TLS on; handlers add them to their known-key set.
inline constexpr std::array<std::string_view, 7> kTlsParamKeys = {
    "host", "sni", "fp", "alpn", "insecure", "allowinsecure", "allow_insecure"};

// The uTLS fingerprints accepted with TLS, compared case-sensitively.
inline constexpr std::array<std::string_view, 15> kAcceptedFingerprints = {"chrome",
                                                                           "firefox",
                                                                           "safari",
                                                                           "ios",
                                                                           "android",
                                                                           "edge",
                                                                           "360",
                                                                           "qq",
                                                                           "random",
                                                                           "randomized",
                                                                           "chrome_psk",
                                                                           "chrome_psk_shuffle",
                                                                           "chrome_padding_psk_shuffle",
                                                                           "chrome_pq",
                                                                           "chrome_pq_psk"};

// Always: {"host", "port", "udpReady": true, "ipv6Ready": false}. With TLS also "sni" (the "sni"
// value, else a valid "host" value, else the link host; then checked, no further fallback),
// "allowInsecure", "alpn" when non-empty and "fp" when given. Pinning and REALITY-only options are
// refused whether TLS is on or not, so a link never silently loses them.
ImportResultOf<nlohmann::json> read_tls_params(std::string_view host, std::uint16_t port, bool tls,
                                               const QueryMap& query);

// Whether a TLS parameter counts as set on a link without TLS: present and non-blank, and for
// the insecure keys not "false", "no" or "0".
bool is_tls_param_set(const QueryMap& query, std::string_view key);

}  // namespace zorv::importer
