// tuic:// links: "uuid:password" before the host, TLS name, certificate switch, ALPN and
// congestion control in the query.
#include <array>

#include "import/handlers.hpp"
#include "import/host_check.hpp"
#include "import/link_options.hpp"
#include "import/uuid_shape.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

constexpr std::array<std::string_view, 8> kTuicKeys = {
    "sni",      "alpn",           "congestion_control", "congestion-control", "congestioncontrol",
    "insecure", "allow_insecure", "allowinsecure"};

// Writers spell the key three ways; the first present one decides, even when empty.
constexpr std::array<std::string_view, 3> kCongestionKeys = {"congestion_control", "congestion-control",
                                                             "congestioncontrol"};
constexpr std::array<std::string_view, 3> kCongestionControls = {"cubic", "new_reno", "bbr"};
constexpr std::array<std::string_view, 3> kTuicInsecureKeys = {"insecure", "allow_insecure", "allowinsecure"};

// The lower-cased congestion control, absent when none is given.
ImportResultOf<std::optional<std::string>> read_congestion_control(const QueryMap& query) {
  using Out = std::optional<std::string>;
  for (std::string_view key : kCongestionKeys) {
    const auto value = query_value(query, key);
    if (!value) continue;
    std::string lowered = text::to_ascii_lower(*value);
    if (lowered.empty()) return Out{};
    if (!text::is_one_of(lowered, kCongestionControls)) {
      return import_error(UNSUPPORTED_OPTION, "congestion_control=" + lowered);
    }
    return Out{std::move(lowered)};
  }
  return Out{};
}

}  // namespace

ImportResult import_tuic_link(const ShareLink& link) {
  if (!link.user_info || link.user_info->empty()) return import_error(MISSING_FIELD, "uuid");
  const std::string_view user_info = *link.user_info;
  const std::size_t colon = user_info.find(':');
  if (colon == std::string_view::npos) return import_error(MISSING_FIELD, "password");
  const std::string_view uuid = user_info.substr(0, colon);
  if (!has_uuid_shape(uuid)) return import_error(INVALID_VALUE, "uuid");
  const std::string_view password = user_info.substr(colon + 1);
  if (password.empty()) return import_error(MISSING_FIELD, "password");
  if (!link.port) return import_error(MISSING_FIELD, "port");
  if (auto pinned = reject_cert_pin_params(link.query); !pinned) return std::move(pinned).error();

  const std::string_view sni =
      has_non_blank(link.query, "sni") ? *query_value(link.query, "sni") : std::string_view(link.host);
  if (auto valid = require_valid_host(sni, "sni"); !valid) return std::move(valid).error();

  bool insecure = false;
  for (std::string_view key : kTuicInsecureKeys) insecure = insecure || parse_query_flag(query_value(link.query, key));

  auto congestion = read_congestion_control(link.query);
  if (!congestion) return std::move(congestion).error();

  nlohmann::json server = {{"allowInsecure", insecure},
                           {"host", link.host},
                           {"ipv6Ready", false},
                           {"port", *link.port},
                           {"sni", std::string(sni)}};
  auto alpn = parse_alpn_list(query_value(link.query, "alpn"));
  if (!alpn) return std::move(alpn).error();
  if (*alpn) server["alpn"] = std::move(**alpn);

  nlohmann::json config = {
      {"protocol", "tuic"},
      {"server", std::move(server)},
      {"transport", "TUIC"},
      {"user", {{"password", std::string(password)}, {"uuid", std::string(uuid)}}},
  };
  if (*congestion) config["congestionControl"] = std::move(**congestion);
  return finish_link_import(link, PayloadTransport::kTuic, std::move(config), *link.port,
                            collect_known_params({kTuicKeys}), insecure);
}

}  // namespace zorv::importer
