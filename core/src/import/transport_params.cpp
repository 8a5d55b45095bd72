/*
 * Builds the JSON transport block for a link: the network name picks a reader, which checks its
 * query values in a fixed order and returns the first error. WebSocket and HTTP upgrade share the
 * path and host header checks. WebSocket also takes early data from the path's own query or from
 * the link's, and gRPC compares its authority with the "sni" in the server object, so that object
 * must be built first. The block goes back with its configuration key and the query keys its
 * network reads.
 */
#include "import/transport_params.hpp"

#include <cstdint>

#include "decimal.hpp"
#include "host_port.hpp"
#include "import/host_check.hpp"
#include "text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

constexpr std::array<std::string_view, 4> kWebSocketKeys = {"path", "host", "ed", "eh"};
// "ed" and "eh" are left out because the HTTP upgrade reader doesn't look at them, so they are not
// reported as consumed.
constexpr std::array<std::string_view, 2> kHttpUpgradeKeys = {"path", "host"};
constexpr std::string_view kDefaultEarlyDataHeader = "Sec-WebSocket-Protocol";

// Works on whole code points, so text must be decoded first: taken byte by byte, the UTF-8
// continuation bytes 80 to 9F would pass for C1 controls. The white space test adds characters
// such as the no-break space.
bool is_control_or_space(char32_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || text::is_white_space(c); }

// An optional "+" and one or more digits, within 32 bits.
std::optional<std::uint32_t> parse_early_data(std::string_view text) {
  const auto value =
      parse_decimal(text, {.plus_sign = true, .leading_zeros = true, .max_digits = 0, .max = UINT32_MAX});
  if (!value) return std::nullopt;
  // The limit given to the parser makes this cast lossless: "4294967295" fits in 32 bits,
  // "4294967296" has already been refused.
  return static_cast<std::uint32_t>(*value);
}

// Takes ASCII letters, digits and "-" only, so "X_Y" fails. An empty name fails too, which makes
// an empty "eh" an error, not a request for the default.
bool is_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '-';
    if (!ok) return false;
  }
  return true;
}

struct PathWithEarlyData {
  std::string path;
  // Text not yet parsed; absent when the path had no "ed" piece. "/ws?ed=" gives an empty string
  // here, which the WebSocket reader then refuses as a number.
  std::optional<std::string> early_data;
};

// Early data may be written into the path itself ("/ws?ed=2048"): take it out of the path.
ImportResultOf<PathWithEarlyData> take_path_early_data(std::string path) {
  const std::size_t question = path.find('?');
  if (question == std::string::npos) return PathWithEarlyData{std::move(path), std::nullopt};
  // This view and the pieces cut from it point into `path`, so `path` may be moved from only once
  // none of them is needed.
  const std::string_view whole = path;
  const std::vector<PathQueryPiece> pieces = split_path_query(whole.substr(question + 1));
  std::vector<PathQueryPiece> others;
  const PathQueryPiece* early = nullptr;
  std::size_t early_count = 0;
  for (const PathQueryPiece& piece : pieces) {
    // The match is case-sensitive: "/ws?ED=1" has no early data and keeps its query.
    if (piece.key == "ed") {
      ++early_count;
      early = &piece;
    } else {
      others.push_back(piece);
    }
  }
  // With nothing to take out, the path goes back untouched, not rebuilt from its pieces.
  if (early_count == 0) return PathWithEarlyData{std::move(path), std::nullopt};
  // A repeated "ed" is ambiguous and one without "=" has no value; both are refused. Past the
  // count test exactly one was seen, so `early` points at an element of `pieces`, which isn't
  // changed after the loop.
  if (early_count > 1 || !early->value) return import_error(INVALID_VALUE, "ed");
  PathWithEarlyData out;
  out.early_data = std::string(*early->value);
  out.path = std::string(whole.substr(0, question));
  // "/ws?a=1&ed=2048&b" becomes "/ws?a=1&b", while "/ws?ed=2048" becomes plain "/ws" with no "?"
  // left behind.
  if (!others.empty()) out.path.append("?").append(rejoin_path_query(others));
  return out;
}

// Checks run in the order path, early data, header name, host, and that order decides which error
// a link with several faults gets.
ImportResultOf<nlohmann::json> read_websocket(const QueryMap& query) {
  auto checked = check_transport_path(query_value(query, "path"));
  if (!checked) return std::move(checked).error();
  auto path = take_path_early_data(std::move(*checked));
  if (!path) return std::move(path).error();

  std::optional<std::string> early_data = std::move(path->early_data);
  if (const auto query_ed = query_value(query, "ed")) {
    // Early data in both places is refused even when the two values agree.
    if (early_data) return import_error(INVALID_VALUE, "ed");
    early_data = std::string(*query_ed);
  }

  nlohmann::json block = nlohmann::json::object();
  block["type"] = "ws";
  block["path"] = std::move(path->path);
  const auto header = query_value(query, "eh");
  if (!early_data) {
    // Without early data the block has no member for the header name, so even an empty "eh" is
    // refused, not dropped.
    if (header) return import_error(UNSUPPORTED_OPTION, "eh");
  } else {
    const auto max_early_data = parse_early_data(*early_data);
    if (!max_early_data) return import_error(INVALID_VALUE, "ed");
    const std::string_view header_name = header ? *header : kDefaultEarlyDataHeader;
    if (!is_header_name(header_name)) return import_error(INVALID_VALUE, "eh");
    block["max_early_data"] = *max_early_data;
    block["early_data_header_name"] = header_name;
  }

  auto host = check_host_header(query_value(query, "host"));
  if (!host) return std::move(host).error();
  // Indexing creates the "headers" object, so it exists only when there is a host to put in it.
  if (*host) block["headers"]["Host"] = std::move(**host);
  return block;
}

// Early data is not looked for here: a path of "/u?ed=1" stays whole. The host goes directly into
// the block, not under "headers" as for WebSocket.
ImportResultOf<nlohmann::json> read_httpupgrade(const QueryMap& query) {
  auto path = check_transport_path(query_value(query, "path"));
  if (!path) return std::move(path).error();
  auto host = check_host_header(query_value(query, "host"));
  if (!host) return std::move(host).error();
  nlohmann::json block = nlohmann::json::object();
  block["type"] = "httpupgrade";
  block["path"] = std::move(*path);
  if (*host) block["host"] = std::move(**host);
  return block;
}

}  // namespace

ImportResultOf<std::string> check_transport_path(std::optional<std::string_view> path) {
  if (!path || path->empty()) return std::string("/");
  // The emptiness test above is what makes `front()` valid.
  if (path->front() != '/' || path->starts_with("//") || path->find_first_of("\n\r#") != std::string_view::npos) {
    return import_error(INVALID_VALUE, "path");
  }
  return std::string(*path);
}

ImportResultOf<std::optional<std::string>> check_host_header(std::optional<std::string_view> host) {
  using Out = std::optional<std::string>;
  if (!host || host->empty()) return Out{};
  const ImportError invalid = import_error(INVALID_VALUE, "host");
  // Decoding lets a multi-byte space be seen as one character and refuses text that isn't UTF-8.
  const auto scalars = text::decode_utf8(*host);
  if (!scalars) return invalid;
  for (char32_t c : *scalars) {
    if (is_control_or_space(c)) return invalid;
  }
  // In a URI "/", "?" and "#" end the authority and "@" closes the user info, so none of them can
  // belong to a host.
  if (host->find_first_of("#/?@") != std::string_view::npos) return invalid;

  const std::optional<HostPortParts> parts = split_host_port(*host);
  if (!parts) return invalid;
  if (parts->has_bare_colon()) return invalid;
  if (parts->port && !is_ascii_digits(*parts->port)) return invalid;
  if (!is_valid_host(parts->host)) return invalid;
  return Out{std::string(*host)};
}

// "a=1&&b&c=" gives "a" with "1", an empty key, "b" without a value and "c" with an empty one.
// Empty input gives one empty piece. The views point into the argument, which must outlive them.
std::vector<PathQueryPiece> split_path_query(std::string_view path_query) {
  std::vector<PathQueryPiece> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t amp = path_query.find('&', start);
    const std::string_view piece =
        path_query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pieces.push_back({piece, std::nullopt});
    } else {
      pieces.push_back({piece.substr(0, eq), piece.substr(eq + 1)});
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return pieces;
}

// Undoes the split exactly: an absent value writes no "=", an empty one does, so "b" and "c=" both
// survive the round trip.
std::string rejoin_path_query(const std::vector<PathQueryPiece>& pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.push_back('&');
    out.append(pieces[i].key);
    if (pieces[i].value) out.append("=").append(*pieces[i].value);
  }
  return out;
}

ImportResultOf<nlohmann::json> read_grpc_params(const QueryMap& query, const nlohmann::json& server) {
  // Lowered first, so "GUN" is accepted like "gun". An empty mode passes, and "multi" gets a
  // detail of its own.
  const std::string mode = query_value_lowered(query, "mode");
  if (mode == "multi") return import_error(UNSUPPORTED_OPTION, "mode=multi");
  if (!mode.empty() && mode != "gun") return import_error(UNSUPPORTED_OPTION, "mode");

  const std::string_view service_name = query_value(query, "servicename").value_or("");
  for (char c : service_name) {
    // Plain `char` may be signed; without the cast, bytes from 0x80 up would be negative and taken
    // for controls.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return import_error(INVALID_VALUE, "serviceName");
  }
  // C1 controls are two-byte sequences C2 80 to C2 9F in UTF-8.
  for (std::size_t i = 0; i + 1 < service_name.size(); ++i) {
    // The bound `i + 1 < size()` keeps the next byte in range and, unlike `size() - 1`, can't wrap
    // around for an empty name.
    const auto lead = static_cast<unsigned char>(service_name[i]);
    const auto next = static_cast<unsigned char>(service_name[i + 1]);
    if (lead == 0xC2 && next >= 0x80 && next <= 0x9F) return import_error(INVALID_VALUE, "serviceName");
  }
  // Tested after the controls, so "/a\tb" is reported as an invalid value and not as an
  // unsupported option.
  if (service_name.find('/') != std::string_view::npos) return import_error(UNSUPPORTED_OPTION, "serviceName");

  // The block has no member for an authority, so one is accepted only when it equals the "sni"
  // exactly, case included. A server object built without TLS has no "sni", and then a non-empty
  // authority is refused.
  if (const auto authority = query_value(query, "authority"); authority && !authority->empty()) {
    const auto sni = server.find("sni");
    // The type is tested first because `get_ref` throws when the value isn't a string.
    if (sni == server.end() || !sni->is_string() || sni->get_ref<const std::string&>() != *authority) {
      return import_error(UNSUPPORTED_OPTION, "authority");
    }
  }
  nlohmann::json block = nlohmann::json::object();
  block["type"] = "grpc";
  block["service_name"] = service_name;
  return block;
}

ImportResultOf<std::optional<TransportBlock>> read_transport_params(std::string_view network, const QueryMap& query,
                                                                    const nlohmann::json& server) {
  using Out = std::optional<TransportBlock>;
  if (network == "ws") {
    auto block = read_websocket(query);
    if (!block) return std::move(block).error();
    // The configuration key is "websocket", while the network and the block's own "type" say "ws".
    return Out{TransportBlock{std::move(*block), "websocket", kWebSocketKeys}};
  }
  if (network == "httpupgrade") {
    auto block = read_httpupgrade(query);
    if (!block) return std::move(block).error();
    return Out{TransportBlock{std::move(*block), "httpupgrade", kHttpUpgradeKeys}};
  }
  if (network == "grpc") {
    auto block = read_grpc_params(query, server);
    if (!block) return std::move(block).error();
    return Out{TransportBlock{std::move(*block), "grpc", kGrpcParamKeys}};
  }
  // No error, and none of the query values has been checked.
  return Out{};
}

}  // namespace zorv::importer
