/*
 * Feeds JSON texts to read_routes_reply and compares the resulting map. The read helper serves
 * replies expected to be usable and passes status 200; UnusableReplies calls the function directly
 * because it expects none.
 */
#include "services/routes_reply.hpp"

#include <gtest/gtest.h>

namespace zorv::services {
namespace {

using nlohmann::json;

store::RouteMap read(std::string_view body) {
  auto routes = read_routes_reply(200, json::parse(body));
  EXPECT_TRUE(routes.has_value());
  return routes.value_or(store::RouteMap{});
}

TEST(ReadRoutesReply, KeysAreDecimalIntegerIds) {
  const store::RouteMap routes = read(R"({"items": [
      {"node": {"id": -7}},
      {"node": {"id": 42.5}},
      {"node": {"id": "42"}},
      {"node": {"id": 18446744073709551615}},
      {"node": "x"},
      {"id": 3},
      "text",
      {"node": {"id": 9}}]})");
  // 18446744073709551615 is an integer but above the signed range, and {"id": 3} has its id
  // outside a node, so only -7 and 9 remain.
  EXPECT_EQ(routes.size(), 2u);
  EXPECT_TRUE(routes.contains("-7"));
  EXPECT_TRUE(routes.contains("9"));
}

TEST(ReadRoutesReply, FieldsOfTheFirstEntryAndTheLowestHealthyLatency) {
  const store::RouteMap routes = read(R"({"items": [
      {"node": {"id": 5, "tier": "VIP", "host": "203.0.113.5", "name": "Berlin"}, "healthy": true, "latencyMs": 80},
      {"node": {"id": 5, "tier": "PREMIUM", "host": "203.0.113.6", "name": "Other"}, "healthy": true, "latencyMs": 40},
      {"node": {"id": 5}, "healthy": false, "latencyMs": 10},
      {"node": {"id": 6, "tier": "vip", "host": "2001:db8::1"}, "healthy": true, "latencyMs": 60000},
      {"node": {"id": 7, "tier": "FREE", "host": "203.0.113.7:443", "name": ""}, "healthy": "true", "latencyMs": 5},
      {"node": {"id": 8, "host": "node.zorv.test", "name": "0123456789012345678901234567890123456789012345678901234567890123X"},
       "healthy": true, "latencyMs": 0}]})");
  const store::RouteInfo berlin{"VIP", 40, "203.0.113.5", "Berlin"};
  EXPECT_EQ(routes.at("5"), berlin);
  // 60000 is the first latency refused, and "vip" is refused for its case.
  const store::RouteInfo six{std::nullopt, std::nullopt, "2001:db8::1", std::nullopt};
  EXPECT_EQ(routes.at("6"), six);
  // An empty name is kept as a name, the port disqualifies the host, and "true" as a text does not
  // count as healthy.
  const store::RouteInfo seven{"FREE", std::nullopt, std::nullopt, ""};
  EXPECT_EQ(routes.at("7"), seven);
  // Latency 0 is the lowest accepted; the name has 65 bytes, one over the limit.
  const store::RouteInfo eight{std::nullopt, 0, std::nullopt, std::nullopt};
  EXPECT_EQ(routes.at("8"), eight);
}

TEST(ReadRoutesReply, UnusableReplies) {
  EXPECT_FALSE(read_routes_reply(503, json::parse(R"({"items": []})")));
  EXPECT_FALSE(read_routes_reply(200, json::parse(R"({"items": {}})")));
  EXPECT_FALSE(read_routes_reply(200, json::parse("[]")));
  // An empty list is a usable reply with no routes, which differs from none.
  EXPECT_TRUE(read_routes_reply(200, json::parse(R"({"items": []})"))->empty());
}

}  // namespace
}  // namespace zorv::services
