/*
 * Feeds network names and queries to the transport reader and compares the outcome as one line of
 * text: configuration key and JSON block, error code and detail, or "none". Two tables cover
 * WebSocket and the remaining networks, with one more gRPC call for a server object that lacks an
 * "sni". Separate tests look at the keys reported as consumed and at splitting and rejoining a
 * path's query. The server objects are constants, so no test can affect another.
 */
#include "import/transport_params.hpp"

#include <gtest/gtest.h>

#include "json/json_text.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

// "sni" and "host" differ on purpose: an authority of "front.example" can match only the "sni".
const nlohmann::json kTlsServer = {{"host", "h.example"}, {"sni", "front.example"}};
const nlohmann::json kPlainServer = {{"host", "h.example"}};

// The result has two layers. The outer one fails on an error; the inner optional is empty for a
// network without a block, which gives "none". Both must be tested before the block is read.
std::string block_text(std::string_view network, const QueryMap& query, const nlohmann::json& server = kTlsServer) {
  const auto got = read_transport_params(network, query, server);
  if (!got) return std::string(import_error_code_name(got.error().code)) + " " + got.error().detail.value_or("-");
  if (!*got) return "none";
  return std::string((*got)->config_key) + " " + zorv::json::to_json_text((*got)->block);
}

// Shared by both tables. `want` holds the full text from the helper, with the JSON members in
// sorted order.
struct Case {
  const char* name;
  std::string network;
  QueryMap query;
  std::string want;
};

TEST(ReadTransportParams, WebSocket) {
  // "/a?b&c" has no "ed" piece and comes back as written. "/ws?x=1" keeps its query while "+10" is
  // read from the link's own "ed" as 10. The limits 0 and 4294967295 are accepted and 4294967296
  // is one too many. An empty "eh" gives two errors: unsupported without early data, invalid with
  // it. In the no-break space row the literal is split before "b", since "b" is a hex digit and
  // would otherwise be read as part of the escape "\xA0".
  const Case cases[] = {
      {"defaults", "ws", {}, R"(websocket {"path":"/","type":"ws"})"},
      {"path and host",
       "ws",
       {{"path", "/a?b&c"}, {"host", "cdn.example:8443"}},
       R"(websocket {"headers":{"Host":"cdn.example:8443"},"path":"/a?b&c","type":"ws"})"},
      {"early data in path",
       "ws",
       {{"path", "/ws?ed=2048"}},
       R"(websocket {"early_data_header_name":"Sec-WebSocket-Protocol","max_early_data":2048,"path":"/ws","type":"ws"})"},
      {"early data among other pieces",
       "ws",
       {{"path", "/ws?a=1&ed=2048&b"}},
       R"(websocket {"early_data_header_name":"Sec-WebSocket-Protocol","max_early_data":2048,"path":"/ws?a=1&b","type":"ws"})"},
      {"path query without ed stays",
       "ws",
       {{"path", "/ws?x=1"}, {"ed", "+10"}, {"eh", "X-Early"}},
       R"(websocket {"early_data_header_name":"X-Early","max_early_data":10,"path":"/ws?x=1","type":"ws"})"},
      {"ED in upper case is not early data",
       "ws",
       {{"path", "/ws?ED=1"}},
       R"(websocket {"path":"/ws?ED=1","type":"ws"})"},
      {"ed zero",
       "ws",
       {{"ed", "0"}},
       R"(websocket {"early_data_header_name":"Sec-WebSocket-Protocol","max_early_data":0,"path":"/","type":"ws"})"},
      {"ed max",
       "ws",
       {{"ed", "4294967295"}},
       R"(websocket {"early_data_header_name":"Sec-WebSocket-Protocol","max_early_data":4294967295,"path":"/","type":"ws"})"},
      {"bracketed ipv6 host with port",
       "ws",
       {{"host", "[2001:db8::1]:80"}},
       R"(websocket {"headers":{"Host":"[2001:db8::1]:80"},"path":"/","type":"ws"})"},
      {"path without slash", "ws", {{"path", "ws"}}, "INVALID_VALUE path"},
      {"path with double slash", "ws", {{"path", "//x"}}, "INVALID_VALUE path"},
      {"path with hash", "ws", {{"path", "/a#b"}}, "INVALID_VALUE path"},
      {"path with line feed", "ws", {{"path", "/a\nb"}}, "INVALID_VALUE path"},
      {"ed in path and query", "ws", {{"path", "/ws?ed=1"}, {"ed", "1"}}, "INVALID_VALUE ed"},
      {"ed twice in path", "ws", {{"path", "/ws?ed=1&ed=2"}}, "INVALID_VALUE ed"},
      {"ed without = in path", "ws", {{"path", "/ws?ed"}}, "INVALID_VALUE ed"},
      {"ed overflow", "ws", {{"ed", "4294967296"}}, "INVALID_VALUE ed"},
      {"ed negative", "ws", {{"ed", "-1"}}, "INVALID_VALUE ed"},
      {"ed fraction", "ws", {{"ed", "1.5"}}, "INVALID_VALUE ed"},
      {"ed empty", "ws", {{"ed", ""}}, "INVALID_VALUE ed"},
      {"ed lone plus", "ws", {{"ed", "+"}}, "INVALID_VALUE ed"},
      {"eh without early data", "ws", {{"eh", ""}}, "UNSUPPORTED_OPTION eh"},
      {"empty eh with early data", "ws", {{"ed", "1"}, {"eh", ""}}, "INVALID_VALUE eh"},
      {"eh underscore", "ws", {{"ed", "1"}, {"eh", "X_Y"}}, "INVALID_VALUE eh"},
      {"host trailing colon", "ws", {{"host", "cdn.example:"}}, "INVALID_VALUE host"},
      {"host with at", "ws", {{"host", "u@cdn.example"}}, "INVALID_VALUE host"},
      {"host unbracketed ipv6", "ws", {{"host", "2001:db8::1"}}, "INVALID_VALUE host"},
      {"host unclosed bracket", "ws", {{"host", "[::1"}}, "INVALID_VALUE host"},
      {"host with no-break space",
       "ws",
       {{"host",
         "a\xC2\xA0"
         "b"}},
       "INVALID_VALUE host"},
      {"path checked before ed", "ws", {{"path", "x"}, {"ed", "bad"}}, "INVALID_VALUE path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server argument is left at its default, as the WebSocket reader takes only the query.
    EXPECT_EQ(block_text(c.network, c.query), c.want);
  }
}

// The "tcp" row carries a path and a service name that other networks would refuse, and still
// gives "none", as nothing is checked for it. The HTTP upgrade row does the same with "ed" and
// "eh". "/a\tb" holds both a slash and a tab, and the tab is the one reported. "a\xC2\x80" ends in
// the lowest C1 control. "Front.example" differs from the "sni" only in case and is refused.
TEST(ReadTransportParams, HttpUpgradeAndGrpcAndOthers) {
  const Case cases[] = {
      {"tcp has no block", "tcp", {{"path", "bad"}, {"servicename", "a/b"}}, "none"},
      {"xhttp has no block", "xhttp", {}, "none"},
      {"httpupgrade ignores ed",
       "httpupgrade",
       {{"path", "/u"}, {"host", "cdn.example"}, {"ed", "x"}, {"eh", ""}},
       R"(httpupgrade {"host":"cdn.example","path":"/u","type":"httpupgrade"})"},
      {"httpupgrade bad path", "httpupgrade", {{"path", "u"}}, "INVALID_VALUE path"},
      {"grpc defaults", "grpc", {}, R"(grpc {"service_name":"","type":"grpc"})"},
      {"grpc GUN", "grpc", {{"mode", "GUN"}, {"servicename", "Svc"}}, R"(grpc {"service_name":"Svc","type":"grpc"})"},
      {"grpc multi", "grpc", {{"mode", "Multi"}}, "UNSUPPORTED_OPTION mode=multi"},
      {"grpc other mode", "grpc", {{"mode", "x"}}, "UNSUPPORTED_OPTION mode"},
      {"grpc slash", "grpc", {{"servicename", "a/b"}}, "UNSUPPORTED_OPTION serviceName"},
      {"grpc tab before slash", "grpc", {{"servicename", "/a\tb"}}, "INVALID_VALUE serviceName"},
      {"grpc C1 control", "grpc", {{"servicename", "a\xC2\x80"}}, "INVALID_VALUE serviceName"},
      {"grpc authority equal", "grpc", {{"authority", "front.example"}}, R"(grpc {"service_name":"","type":"grpc"})"},
      {"grpc authority differs", "grpc", {{"authority", "Front.example"}}, "UNSUPPORTED_OPTION authority"},
      {"grpc empty authority", "grpc", {{"authority", ""}}, R"(grpc {"service_name":"","type":"grpc"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(block_text(c.network, c.query), c.want);
  }
  // The same authority passes in the table above; here the server object has no "sni" to match it.
  EXPECT_EQ(block_text("grpc", {{"authority", "front.example"}}, kPlainServer), "UNSUPPORTED_OPTION authority");
}

// The queries are empty, yet each network's full key list comes back: consumed keys are those the
// reader would read, not those the link holds.
TEST(ReadTransportParams, ConsumedKeys) {
  const auto ws = read_transport_params("ws", {}, kTlsServer);
  // Tests both the result and the inner optional, since the next line dereferences both.
  ASSERT_TRUE(ws.ok() && *ws);
  EXPECT_EQ(collect_known_params({(*ws)->consumed_keys}), (KnownKeys{"ed", "eh", "host", "path"}));
  const auto grpc = read_transport_params("grpc", {}, kTlsServer);
  ASSERT_TRUE(grpc.ok() && *grpc);
  EXPECT_EQ(collect_known_params({(*grpc)->consumed_keys}), (KnownKeys{"authority", "mode", "servicename"}));
}

// The empty piece between "&&" and the difference between "b" and "c=" must survive, or a path
// with early data taken out would come back altered elsewhere. The size is asserted before the
// pieces are indexed.
TEST(PathQuery, SplitAndRejoinKeepEmptyPieces) {
  const auto pieces = split_path_query("a=1&&b&c=");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[1].key, "");
  EXPECT_FALSE(pieces[2].value.has_value());
  EXPECT_EQ(pieces[3].value, "");
  EXPECT_EQ(rejoin_path_query(pieces), "a=1&&b&c=");
}

}  // namespace
}  // namespace zorv::importer
