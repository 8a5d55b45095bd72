#include <algorithm>

#include "import/display_text.hpp"
#include "import/host_check.hpp"
#include "import/link_options.hpp"
#include "import/transport_params.hpp"
#include "import/vless_link.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

bool is_url_safe_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// An X25519 public key: 32 bytes are 43 unpadded URL-safe characters, one "=" tolerated.
bool is_reality_public_key(std::string_view key) {
  if (key.ends_with('=')) key.remove_suffix(1);
  return key.size() == 43 && std::all_of(key.begin(), key.end(), is_url_safe_base64_char);
}

bool is_short_id(std::string_view sid) {
  if (sid.size() > 16 || sid.size() % 2 != 0) return false;
  return std::all_of(sid.begin(), sid.end(), text::is_hex_digit);
}

}  // namespace

ImportResult build_vless_reality(const ShareLink& link, std::string_view uuid, std::uint16_t port,
                                 std::string_view network, std::string_view flow) {
  const QueryMap& query = link.query;
  if (auto pinned = reject_cert_pin_params(query); !pinned) return std::move(pinned).error();

  if (!has_non_blank(query, "pbk")) return import_error(MISSING_FIELD, "pbk");
  const std::string_view public_key = *query_value(query, "pbk");
  if (!is_reality_public_key(public_key)) return import_error(INVALID_VALUE, "pbk");

  const std::string_view short_id = query_value(query, "sid").value_or("");
  if (!is_short_id(short_id)) return import_error(INVALID_VALUE, "sid");

  // REALITY borrows a real site's name; guessing it from the host would silently break the handshake.
  if (!has_non_blank(query, "sni")) return missing_sni_error();
  const std::string_view sni = *query_value(query, "sni");
  if (auto valid = require_valid_host(sni, "sni"); !valid) return std::move(valid).error();

  const bool over_grpc = network == "grpc";
  if (over_grpc) {
    if (!flow.empty()) return import_error(UNSUPPORTED_OPTION, "flow");
  } else if (!flow.empty() && flow != kVisionFlow) {
    return import_error(UNSUPPORTED_OPTION, "flow=" + std::string(flow));
  }

  nlohmann::json server = nlohmann::json::object();
  server["host"] = link.host;
  server["port"] = port;
  server["sni"] = sni;
  server["realityPublicKey"] = public_key;
  server["shortId"] = short_id;
  server["udpReady"] = true;
  server["ipv6Ready"] = false;
  if (has_non_blank(query, "fp")) server["fp"] = *query_value(query, "fp");

  nlohmann::json config = nlohmann::json::object();
  config["transport"] = "XRAY";
  config["protocol"] = "vless";
  config["security"] = "reality";
  config["user"]["uuid"] = uuid;
  config["flow"] = over_grpc ? std::string_view() : flow;
  if (over_grpc) {
    auto grpc = read_grpc_params(query, server);
    if (!grpc) return std::move(grpc).error();
    config["network"] = "grpc";
    config["grpc"] = std::move(*grpc);
  }
  config["server"] = std::move(server);

  const KnownKeyLists known({kVlessParamKeys, over_grpc ? KeyList{kGrpcParamKeys} : KeyList{}});
  ImportPreview preview = finish_link_import(link, PayloadTransport::kXray, std::move(config), port, known, false);
  if (over_grpc && !clean_display_name(link.fragment)) preview.suggested_name = "VLESS Reality gRPC " + link.host;
  return preview;
}

}  // namespace zorv::importer
