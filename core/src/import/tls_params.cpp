/*
 * Turns a link's host, port and query into a JSON server object and stops at the first error.
 * Refused keys are tested before anything is built, then come the members that need no TLS, and
 * the TLS members are read only when TLS is on. A separate predicate tells whether a single TLS
 * parameter carries a real setting.
 */
#include "import/tls_params.hpp"

#include "import/host_check.hpp"
#include "import/link_options.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

constexpr std::array<std::string_view, 5> kTlsRefusedKeys = {"pbk", "sid", "pinsha256", "ech", "packetencoding"};
constexpr std::array<std::string_view, 3> kTlsInsecureKeys = {"insecure", "allowinsecure", "allow_insecure"};

std::string_view choose_server_name(std::string_view host, const QueryMap& query) {
  // A blank but non-empty "sni" is returned here and fails the caller's check, whereas an invalid
  // "host" is passed over.
  if (const auto sni = query_value(query, "sni"); sni && !sni->empty()) return *sni;
  if (const auto host_param = query_value(query, "host"); host_param && is_valid_host(*host_param)) {
    return *host_param;
  }
  return host;
}

}  // namespace

ImportResultOf<nlohmann::json> read_tls_params(std::string_view host, std::uint16_t port, bool tls,
                                               const QueryMap& query) {
  // The list's order decides which key is named when a link holds several.
  for (std::string_view key : kTlsRefusedKeys) {
    if (has_non_empty(query, key)) return import_error(UNSUPPORTED_OPTION, std::string(key));
  }
  if (auto pinned = reject_cert_pin_params(query); !pinned) return std::move(pinned).error();

  // Built member by member: nlohmann's initializer lists build and copy a temporary per entry.
  nlohmann::json server = nlohmann::json::object();
  server["host"] = host;
  server["port"] = port;
  server["udpReady"] = true;
  server["ipv6Ready"] = false;
  // Without TLS, bad values of "sni", "alpn" or "fp" go unreported, as nothing below runs.
  if (!tls) return server;

  const std::string_view sni = choose_server_name(host, query);
  if (auto valid = require_valid_host(sni, "sni"); !valid) return std::move(valid).error();
  server["sni"] = sni;

  bool insecure = false;
  // One true key is enough: "insecure=0" with "allowinsecure=YES" gives true.
  for (std::string_view key : kTlsInsecureKeys) insecure = insecure || parse_query_flag(query_value(query, key));
  server["allowInsecure"] = insecure;

  auto alpn = parse_alpn_list(query_value(query, "alpn"));
  if (!alpn) return std::move(alpn).error();
  // The result wraps an optional; for ",," it is empty and the member is left out.
  if (*alpn) server["alpn"] = std::move(**alpn);

  if (const auto fp = query_value(query, "fp"); fp && !fp->empty()) {
    if (!text::is_one_of(*fp, kAcceptedFingerprints)) {
      return import_error(UNSUPPORTED_OPTION, "fp");
    }
    server["fp"] = *fp;
  }
  return server;
}

bool is_tls_param_set(const QueryMap& query, std::string_view key) {
  const auto value = query_value(query, key);
  if (!value || text::is_blank(*value)) return false;
  if (!text::is_one_of(key, kTlsInsecureKeys)) return true;
  // " No " becomes "no" and counts as unset, while "off" is not among the three words and counts
  // as set.
  const std::string lowered = text::to_ascii_lower(text::trim(*value));
  return lowered != "false" && lowered != "no" && lowered != "0";
}

}  // namespace zorv::importer
