// The transport block (WebSocket, HTTP upgrade or gRPC) of an XRAY, VMESS or TROJAN configuration
// from a link's query, with the configuration key it goes under and the query keys it consumed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "import/import_error.hpp"
#include "import/link_options.hpp"
#include "import/share_link.hpp"

namespace zorv::importer {

struct TransportBlock {
  nlohmann::json block;
  std::string_view config_key;  // "websocket", "httpupgrade" or "grpc"
  KeyList consumed_keys;        // for the caller's known-key set
};

// Networks "ws", "httpupgrade" and "grpc" give a block; any other network gives none (refusing
// it is the caller's business). `server` is the server object; gRPC reads its "sni".
ImportResultOf<std::optional<TransportBlock>> read_transport_params(std::string_view network, const QueryMap& query,
                                                                    const nlohmann::json& server);

// The gRPC block alone ({"type": "grpc", "service_name"}); REALITY over gRPC calls it directly.
ImportResultOf<nlohmann::json> read_grpc_params(const QueryMap& query, const nlohmann::json& server);
inline constexpr std::array<std::string_view, 3> kGrpcParamKeys = {"servicename", "mode", "authority"};

// Absent or empty gives "/"; otherwise it must begin with "/" (not "//") and hold no LF, CR or "#".
ImportResultOf<std::string> check_transport_path(std::optional<std::string_view> path);

// The "host" header rule: absent or empty gives none; a name, optionally bracketed, optionally
// with ":" and digits; the text is kept as written. Anything else is INVALID_VALUE "host".
ImportResultOf<std::optional<std::string>> check_host_header(std::optional<std::string_view> host);

// A path's own query: pieces split at "&" (empty pieces kept), each at its first "=".
struct PathQueryPiece {
  std::string_view key;
  std::optional<std::string_view> value;  // absent when the piece had no "="
};
std::vector<PathQueryPiece> split_path_query(std::string_view path_query);
std::string rejoin_path_query(const std::vector<PathQueryPiece>& pieces);

}  // namespace zorv::importer
