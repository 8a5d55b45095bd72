#include "engine/connection_code.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/service_failure.hpp"
#include "engine/helper_client.hpp"
#include "helper_protocol/records.hpp"

namespace zorv::engine {
namespace {

TEST(ConnectionCode, EveryTextReadsBackAsItsCodeAndNoOtherTextDoes) {
  std::set<std::string_view> seen;
  for (const auto& [code, text] : kConnectionCodeTexts) {
    SCOPED_TRACE(std::string(text));
    EXPECT_TRUE(seen.insert(text).second) << "two codes share a text";
    EXPECT_EQ(code_text(code), text);
    EXPECT_EQ(connection_code_from_text(text), code);
  }
  // Compared as exact text: a prefix, another case or a code of a newer daemon is no known code.
  for (std::string_view unknown : {"", "CONFIG_", "CONFIG_MISSING", "no_internet", "NO_INTERNET ", "TUNNEL"}) {
    SCOPED_TRACE(std::string(unknown));
    EXPECT_EQ(connection_code_from_text(unknown), std::nullopt);
  }
}

// The daemon's codes and the helper call's failure reach the view as the texts they came with; the
// engine reads them back through this table, so each must be one of its codes.
TEST(ConnectionCode, CodesThatArriveFromOtherTablesAreKnownByTheSameText) {
  for (const auto& [helper_code, text] : helper_protocol::kHelperErrorCodeTexts) {
    SCOPED_TRACE(std::string(text));
    const std::optional<ConnectionCode> known = connection_code_from_text(text);
    ASSERT_TRUE(known.has_value());
    EXPECT_EQ(code_text(*known), code_text(helper_code));
  }
  EXPECT_EQ(code_text(ConnectionCode::kHelperUnavailable), code_text(HelperCallCode::kHelperUnavailable));
  EXPECT_EQ(code_text(ConnectionCode::kNoActiveSubscription), api::code_text(api::ServiceCode::kNoActiveSubscription));
  EXPECT_EQ(code_text(ConnectionCode::kApiUnavailable), api::code_text(api::ServiceCode::kApiUnavailable));
}

TEST(ConnectionCode, ReceivedCodeIsKeptAsSentAndOnlyAnAbsentOneTakesTheFallback) {
  EXPECT_EQ(received_code_or(std::string("CONFIG_SOMETHING_NEW"), ConnectionCode::kTunnelFailed),
            "CONFIG_SOMETHING_NEW");
  EXPECT_EQ(received_code_or(std::string(), ConnectionCode::kTunnelFailed), "");
  EXPECT_EQ(received_code_or(std::nullopt, ConnectionCode::kTunnelDied), "TUNNEL_DIED");
}

}  // namespace
}  // namespace zorv::engine
