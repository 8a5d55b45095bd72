// vmess:// links: a base64 JSON body whose TLS and transport keys are turned into the query map
// that the shared share-link readers understand.
#include <algorithm>
#include <array>
#include <vector>

#include "import/base64_lenient.hpp"
#include "import/decimal_text.hpp"
#include "import/display_text.hpp"
#include "import/handlers.hpp"
#include "import/host_check.hpp"
#include "import/tls_params.hpp"
#include "import/transport_params.hpp"
#include "import/uuid_shape.hpp"
#include "import/vmess_body.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;
using nlohmann::json;

constexpr std::size_t kVmessSchemeLength = 8;  // "vmess://" in any letter case

// Refused in any letter case: the tunnel cannot honour REALITY keys or certificate pins.
constexpr std::array<std::string_view, 4> kVmessRefusedKeys = {"pinsha256", "pbk", "sid", "ech"};

// Body keys copied into the query map, in this order; "allowInsecure" is added after them.
constexpr std::array<std::string_view, 11> kQueryKeys = {"host",          "path", "sni", "fp",  "alpn", "insecure",
                                                         "allowinsecure", "ed",   "eh",  "pcs", "vcn"};

// Body keys this import reads; any other key with a value is reported as ignored.
constexpr std::array<std::string_view, 20> kReadKeys = {
    "v",    "ps",   "add", "port", "id",   "aid",      "net",           "type",          "tls", "scy",
    "host", "path", "sni", "fp",   "alpn", "insecure", "allowinsecure", "allowInsecure", "ed",  "eh"};

// TLS keys that a link without TLS carries in vain.
constexpr std::array<std::string_view, 6> kTlsOnlyKeys = {"sni",           "fp",           "alpn", "insecure",
                                                          "allowinsecure", "allowInsecure"};

constexpr std::array<std::string_view, 6> kVmessCiphers = {"",     "auto",        "none",
                                                           "zero", "aes-128-gcm", "chacha20-poly1305"};

// The scalar fields of the body, checked.
struct VmessFields {
  std::string address;
  std::uint16_t port = 0;
  std::string uuid;
  std::string network;      // "tcp", "ws", "grpc" or "httpupgrade"
  std::string header_type;  // lower-cased "type"
  bool tls = false;
  std::string cipher;  // lower-cased "scy"
  std::uint16_t alter_id = 0;
};

ImportResultOf<std::string> value_text(const json& body, std::string_view key) {
  if (auto text = vmess_value_text(body, key)) return std::move(*text);
  return import_error(INVALID_VALUE, std::string(key));
}

ImportStatus reject_refused_keys(const json& body) {
  for (const auto& [key, value] : body.items()) {
    const std::string lowered = text::to_ascii_lower(key);
    if (text::is_one_of(lowered, kVmessRefusedKeys) && has_nonblank_value(body, key)) {
      return import_error(UNSUPPORTED_OPTION, lowered);
    }
  }
  return {};
}

// The checks of the body's scalar keys, in their fixed order.
ImportResultOf<VmessFields> read_fields(const json& body) {
  VmessFields fields;
  auto version = value_text(body, "v");
  if (!version) return std::move(version).error();
  if (!version->empty() && *version != "2") return import_error(UNSUPPORTED_OPTION, "v");

  auto address = value_text(body, "add");
  if (!address) return std::move(address).error();
  if (address->empty()) return import_error(MISSING_FIELD, "add");
  if (auto valid = require_valid_host(*address, "add"); !valid) return std::move(valid).error();
  fields.address = std::move(*address);

  auto port_text = value_text(body, "port");
  if (!port_text) return std::move(port_text).error();
  const auto port = parse_unsigned_decimal(*port_text, kMaxU16);
  if (!port || *port == 0) return import_error(INVALID_VALUE, "port");
  fields.port = static_cast<std::uint16_t>(*port);

  auto uuid = value_text(body, "id");
  if (!uuid) return std::move(uuid).error();
  if (!has_uuid_shape(*uuid)) return import_error(INVALID_VALUE, "id");
  fields.uuid = std::move(*uuid);

  auto network = value_text(body, "net");
  if (!network) return std::move(network).error();
  fields.network = text::to_ascii_lower(*network);
  if (fields.network.empty() || fields.network == "raw") fields.network = "tcp";
  if (!text::is_one_of(fields.network, std::array<std::string_view, 4>{"tcp", "ws", "grpc", "httpupgrade"})) {
    return import_error(UNSUPPORTED_OPTION, "net");
  }

  auto header_type = value_text(body, "type");
  if (!header_type) return std::move(header_type).error();
  fields.header_type = text::to_ascii_lower(*header_type);
  // A tcp header type (HTTP camouflage) changes the wire format; the tunnel cannot speak it.
  if (fields.network == "tcp" && !fields.header_type.empty() && fields.header_type != "none") {
    return import_error(UNSUPPORTED_OPTION, "type");
  }

  auto security = value_text(body, "tls");
  if (!security) return std::move(security).error();
  const std::string lowered_security = text::to_ascii_lower(*security);
  if (lowered_security == "tls") {
    fields.tls = true;
  } else if (!lowered_security.empty() && lowered_security != "none") {
    return import_error(UNSUPPORTED_OPTION, "tls");
  }

  auto cipher = value_text(body, "scy");
  if (!cipher) return std::move(cipher).error();
  fields.cipher = text::to_ascii_lower(*cipher);
  if (!text::is_one_of(fields.cipher, kVmessCiphers)) return import_error(UNSUPPORTED_OPTION, "scy");

  auto alter_id_text = value_text(body, "aid");
  if (!alter_id_text) return std::move(alter_id_text).error();
  const auto alter_id = parse_unsigned_decimal(alter_id_text->empty() ? "0" : *alter_id_text, kMaxU16);
  if (!alter_id) return import_error(INVALID_VALUE, "aid");
  fields.alter_id = static_cast<std::uint16_t>(*alter_id);
  return fields;
}

ImportResultOf<QueryMap> build_query_map(const json& body) {
  QueryMap query;
  for (std::string_view key : kQueryKeys) {
    if (!has_nonblank_value(body, key)) continue;
    auto text = value_text(body, key);
    if (!text) return std::move(text).error();
    query.insert_or_assign(std::string(key), std::move(*text));
  }
  // Writers disagree on the spelling; the camelCase one is the one most clients read.
  if (has_nonblank_value(body, "allowInsecure")) {
    auto text = value_text(body, "allowInsecure");
    if (!text) return std::move(text).error();
    query.insert_or_assign("allowinsecure", std::move(*text));
  }
  return query;
}

// Names of keys the link gives but the chosen network or security leaves unused.
std::vector<std::string> adapt_query_to_network(const json& body, const VmessFields& fields, QueryMap& query) {
  std::vector<std::string> unused;
  if (fields.network == "tcp") {
    for (std::string_view key : {"path", "ed", "eh"}) {
      if (has_nonblank_value(body, key)) unused.emplace_back(key);
    }
    if (!fields.tls && has_nonblank_value(body, "host")) unused.emplace_back("host");
  } else if (fields.network == "grpc") {
    if (const auto path = query_value(query, "path")) query.insert_or_assign("servicename", std::string(*path));
    if (const auto host = query_value(query, "host")) query.insert_or_assign("authority", std::string(*host));
    query.insert_or_assign("mode", fields.header_type == "none" ? std::string{} : fields.header_type);
  } else if (!fields.header_type.empty() && fields.header_type != "none") {
    unused.emplace_back("type");
  }
  if (!fields.tls) {
    for (std::string_view key : kTlsOnlyKeys) {
      if (!has_nonblank_value(body, key)) continue;
      const std::string lowered = text::to_ascii_lower(key);
      const QueryMap single{{lowered, vmess_value_text(body, key).value_or("")}};
      if (is_tls_param_set(single, lowered)) unused.emplace_back(key);
    }
  }
  return unused;
}

std::vector<std::string> ignored_parameters(const json& body, std::vector<std::string> unused) {
  for (const auto& [key, value] : body.items()) {
    if (!text::is_one_of(key, kReadKeys) && has_nonblank_value(body, key)) unused.push_back(key);
  }
  std::sort(unused.begin(), unused.end());
  unused.erase(std::unique(unused.begin(), unused.end()), unused.end());
  return unused;
}

}  // namespace

ImportResult import_vmess_link(std::string_view line) {
  const std::string_view encoded = line.substr(std::min(line.size(), kVmessSchemeLength));
  const auto bytes = decode_base64_lenient(encoded);
  if (!bytes) return import_error(MALFORMED);
  const auto parsed = parse_vmess_body(*bytes);
  if (!parsed) return import_error(MALFORMED);
  const json& body = *parsed;

  if (auto refused = reject_refused_keys(body); !refused) return std::move(refused).error();
  auto fields = read_fields(body);
  if (!fields) return std::move(fields).error();
  auto query = build_query_map(body);
  if (!query) return std::move(query).error();
  std::vector<std::string> unused = adapt_query_to_network(body, *fields, *query);

  auto server = read_tls_params(fields->address, fields->port, fields->tls, *query);
  if (!server) return std::move(server).error();
  auto transport = read_transport_params(fields->network, *query, *server);
  if (!transport) return std::move(transport).error();

  const auto allow_insecure = server->find("allowInsecure");
  const bool insecure = allow_insecure != server->end() && allow_insecure->is_boolean() && allow_insecure->get<bool>();
  json config = {
      {"alterId", fields->alter_id},
      {"network", fields->network},
      {"protocol", "vmess"},
      {"security", fields->tls ? "tls" : "none"},
      {"server", std::move(*server)},
      {"transport", "VMESS"},
      {"user", {{"uuid", fields->uuid}}},
      {"vmessSecurity", fields->cipher.empty() ? std::string("auto") : fields->cipher},
  };
  if (*transport) config[std::string((*transport)->config_key)] = std::move((*transport)->block);

  ImportPreview preview = build_import_preview(PayloadTransport::kVmess, std::move(config), "",
                                               format_endpoint_label(fields->address, fields->port), insecure,
                                               ignored_parameters(body, std::move(unused)));

  // The name is read last: a bad "ps" must not hide a fault in the configuration itself.
  auto name = value_text(body, "ps");
  if (!name) return std::move(name).error();
  if (auto cleaned = clean_display_name(*name)) {
    preview.suggested_name = std::move(*cleaned);
  } else {
    preview.suggested_name = preview.protocol_display_name + " " + fields->address;
  }
  return preview;
}

}  // namespace zorv::importer
