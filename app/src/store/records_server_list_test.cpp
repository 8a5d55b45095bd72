/*
 * Checks the stored forms of subscription lists and route maps through tables of input and written
 * output, and the lookup by id on lists built in memory. Since the fields are defaulted, short or
 * empty input is accepted here; what fails is a wrong type, a null for a member that is not
 * optional, or too many elements.
 */
#include "store/records_server_list.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "store/store_test_cases.hpp"

namespace zorv::store {
namespace {

using testing::FormCase;
using testing::kFails;

constexpr std::string_view kOnlyId =
    R"({"id":"list:0011223344556677","sealedUrl":"","title":null,"expiresAt":null,"access":null,)"
    R"("nodeTiers":{},"nodeSelection":{},"zorv":false,"fetchedAt":null,"lastError":null,"skipped":0,"addedAt":0})";
// What a list with nothing set is written as: optional members as null, maps as {}, counts as 0.
// Both [] and {"expiresAt":null} must lead to it.
constexpr std::string_view kDefault =
    R"({"id":"","sealedUrl":"","title":null,"expiresAt":null,"access":null,"nodeTiers":{},"nodeSelection":{},)"
    R"("zorv":false,"fetchedAt":null,"lastError":null,"skipped":0,"addedAt":0})";

TEST(ServerListForm, ServerListTable) {
  // The row with twelve values fills each field once. Its maps arrive as b, a and z, y and leave
  // sorted, 18446744073709551615 is the largest 64-bit unsigned value, and -4 shows that addedAt
  // is signed.
  const FormCase cases[] = {
      {"only id", R"({"id":"list:0011223344556677"})", kOnlyId},
      {"empty array", "[]", kDefault},
      {"thirteen values", R"(["","",null,null,null,{},{},false,null,null,0,0,1])", kFails},
      {"twelve values",
       R"(["i","u","T",1,"a",{"b":"VIP","a":"PREMIUM"},{"z":true,"y":false},true,2,"UNREACHABLE",18446744073709551615,-4])",
       R"({"id":"i","sealedUrl":"u","title":"T","expiresAt":1,"access":"a","nodeTiers":{"a":"PREMIUM","b":"VIP"},)"
       R"("nodeSelection":{"y":false,"z":true},"zorv":true,"fetchedAt":2,"lastError":"UNREACHABLE",)"
       R"("skipped":18446744073709551615,"addedAt":-4})"},
      {"zorv quoted", R"({"zorv":"true"})", kFails},
      {"zorv as 1", R"({"zorv":1})", kFails},
      {"skipped negative", R"({"skipped":-1})", kFails},
      {"expiresAt null", R"({"expiresAt":null})", kDefault},
      {"node tier null", R"({"nodeTiers":{"a":null}})", kFails},
      {"node selection text", R"({"nodeSelection":{"a":"true"}})", kFails},
      {"node tiers null", R"({"nodeTiers":null})", kFails},
      {"repeated tier keeps the last", R"({"nodeTiers":{"a":"VIP","a":"PREMIUM"}})",
       R"({"id":"","sealedUrl":"","title":null,"expiresAt":null,"access":null,"nodeTiers":{"a":"PREMIUM"},)"
       R"("nodeSelection":{},"zorv":false,"fetchedAt":null,"lastError":null,"skipped":0,"addedAt":0})"},
  };
  testing::expect_form_cases<ServerList>(cases);
  // The vector itself is not optional, so null fails instead of giving an empty one. Two lists
  // with the same id are both kept, in their order.
  const FormCase lists[] = {
      {"null list", "null", kFails},
      {"two lists with one id", R"([{"id":"x"},{"id":"x"}])",
       R"([{"id":"x","sealedUrl":"","title":null,"expiresAt":null,"access":null,"nodeTiers":{},"nodeSelection":{},)"
       R"("zorv":false,"fetchedAt":null,"lastError":null,"skipped":0,"addedAt":0},{"id":"x","sealedUrl":"",)"
       R"("title":null,"expiresAt":null,"access":null,"nodeTiers":{},"nodeSelection":{},"zorv":false,)"
       R"("fetchedAt":null,"lastError":null,"skipped":0,"addedAt":0}])"},
  };
  testing::expect_form_cases<std::vector<ServerList>>(lists);
}

TEST(ServerListForm, RoutesTable) {
  // No case has more than one node, because RouteMap is a hash map and the order of several
  // entries in the written text would not be fixed. The key "-3" passes as it stands, while a
  // fifth value or a fractional latency fails.
  const FormCase cases[] = {
      {"empty", "{}", "{}"},
      {"all null", R"({"12":{"tier":null,"latencyMs":null,"address":null,"name":null}})",
       R"({"12":{"tier":null,"latencyMs":null,"address":null,"name":null}})"},
      {"positional", R"({"-3":["VIP",12,"1.2.3.4","n"]})",
       R"({"-3":{"tier":"VIP","latencyMs":12,"address":"1.2.3.4","name":"n"}})"},
      {"five values", R"({"1":[null,null,null,null,null]})", kFails},
      {"latency 12.5", R"({"1":{"latencyMs":12.5}})", kFails},
      {"null map", "null", kFails},
  };
  testing::expect_form_cases<RouteMap>(cases);
}

// A file may repeat an id: every reader takes the first list with it.
TEST(FindServerList, FirstListWithTheId) {
  // The first and third lists share an id, so comparing addresses below shows which copy was
  // found; comparing contents could not.
  std::vector<ServerList> lists(3);
  lists[0].id = "list:a";
  lists[1].id = "list:b";
  lists[2].id = "list:a";
  EXPECT_EQ(find_server_list(lists, "list:a"), &lists[0]);
  // as_const picks the overload for constant lists, so both versions of the lookup are exercised.
  EXPECT_EQ(find_server_list(std::as_const(lists), "list:b"), &lists[1]);
  // "list:" is a prefix of all three ids, yet only a whole id counts as a match.
  EXPECT_EQ(find_server_list(lists, "list:"), nullptr);
  EXPECT_EQ(find_server_list(std::vector<ServerList>{}, "list:a"), nullptr);
}

}  // namespace
}  // namespace zorv::store
