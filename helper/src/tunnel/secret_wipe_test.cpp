/*
 * Wipes a parsed document that mixes nested objects, an array and non-string values, then compares
 * the whole tree.
 */
#include "tunnel/secret_wipe.hpp"

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

TEST(WipeJsonStrings, EveryStringAtAnyDepthKeysAndOtherValuesStay) {
  nlohmann::json value =
      nlohmann::json::parse(R"({"password":"pw","server":{"host":"h.example","ports":[1,"2"]},"flag":true,"n":null})");
  wipe_json_strings(value);
  // Lengths survive the wipe: the nine characters of "h.example" become nine NULs.
  EXPECT_EQ(value, nlohmann::json::parse(R"({"password":"\u0000\u0000","flag":true,"n":null,)"
                                         R"("server":{"host":"\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000\u0000",)"
                                         R"("ports":[1,"\u0000"]}})"));
}

}  // namespace
}  // namespace zorv::helper
