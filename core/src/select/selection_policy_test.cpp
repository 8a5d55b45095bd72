#include "select/selection_policy.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

namespace zorv::selection {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::int64_t kPolicyNow = 1'700'000'000'000;

Json node(std::string name) {
  return Json{{"name", std::move(name)},
              {"titles", Json::array({"🇩🇪 Germany"})},
              {"eligible", true},
              {"baselineWeight", 1.0},
              {"weight", 0.5}};
}

Json policy_doc() {
  return Json{{"schemaVersion", 1},
              {"generatedAt", kPolicyNow - 1000},
              {"expiresAt", kPolicyNow + 600000},
              {"nodes", Json::array({node("de-1"), node("nl-1")})}};
}

Json row(std::string node) {
  return Json{{"node", std::move(node)}, {"transport", "XRAY"}, {"devices", 12}, {"okShare", 0.8}};
}

Json hint_doc() {
  return Json{{"schemaVersion", 1},
              {"generatedAt", kPolicyNow},
              {"expiresAt", kPolicyNow + 1},
              {"network", "WIFI"},
              {"nodes", Json::array({row("de-1")})}};
}

struct Case {
  const char* name;
  std::function<void(Json&)> change;
  bool readable;
};

TEST(ReadSelectionPolicyTest, Table) {
  const std::string cyrillic150 = [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "ж";
    return s;
  }();
  const Case cases[] = {
      {"base", [](Json&) {}, true},
      {"200 nodes",
       [](Json& d) {
         d["nodes"] = Json::array();
         for (int i = 0; i < 200; ++i) d["nodes"].push_back(node("n" + std::to_string(i)));
       },
       true},
      {"201 nodes",
       [](Json& d) {
         d["nodes"] = Json::array();
         for (int i = 0; i < 201; ++i) d["nodes"].push_back(node("n" + std::to_string(i)));
       },
       false},
      {"duplicate node name", [](Json& d) { d["nodes"][1]["name"] = "de-1"; }, false},
      {"empty node name", [](Json& d) { d["nodes"][0]["name"] = ""; }, false},
      {"name of 100 characters", [](Json& d) { d["nodes"][0]["name"] = std::string(100, 'x'); }, true},
      {"name of 101 characters", [](Json& d) { d["nodes"][0]["name"] = std::string(101, 'x'); }, false},
      {"generatedAt now+60000", [](Json& d) { d["generatedAt"] = kPolicyNow + 60000; }, true},
      {"generatedAt now+60001", [](Json& d) { d["generatedAt"] = kPolicyNow + 60001; }, false},
      {"expiresAt equal to generatedAt", [](Json& d) { d["expiresAt"] = d["generatedAt"]; }, false},
      {"expiresAt in the past", [](Json& d) { d["expiresAt"] = kPolicyNow - 500; }, true},
      {"schemaVersion 2", [](Json& d) { d["schemaVersion"] = 2; }, false},
      {"schemaVersion 1.0", [](Json& d) { d["schemaVersion"] = 1.0; }, false},
      {"schemaVersion as text", [](Json& d) { d["schemaVersion"] = "1"; }, false},
      {"generatedAt as text", [](Json& d) { d["generatedAt"] = std::to_string(kPolicyNow); }, false},
      {"weight 0.05", [](Json& d) { d["nodes"][0]["weight"] = 0.05; }, true},
      {"weight 1", [](Json& d) { d["nodes"][0]["weight"] = 1; }, true},
      {"weight 0.049", [](Json& d) { d["nodes"][0]["weight"] = 0.049; }, false},
      {"weight 1.01", [](Json& d) { d["nodes"][0]["weight"] = 1.01; }, false},
      {"weight missing", [](Json& d) { d["nodes"][0].erase("weight"); }, false},
      {"baselineWeight missing", [](Json& d) { d["nodes"][0].erase("baselineWeight"); }, false},
      {"baselineWeight 1000", [](Json& d) { d["nodes"][0]["baselineWeight"] = 1000; }, true},
      {"baselineWeight 1000.5", [](Json& d) { d["nodes"][0]["baselineWeight"] = 1000.5; }, false},
      {"baselineWeight 0", [](Json& d) { d["nodes"][0]["baselineWeight"] = 0; }, false},
      {"eligible as text", [](Json& d) { d["nodes"][0]["eligible"] = "true"; }, false},
      {"eligible missing", [](Json& d) { d["nodes"][0].erase("eligible"); }, false},
      {"busy null", [](Json& d) { d["nodes"][0]["busy"] = nullptr; }, false},
      {"measuredAt null", [](Json& d) { d["nodes"][0]["measuredAt"] = nullptr; }, true},
      {"groupKey null", [](Json& d) { d["nodes"][0]["groupKey"] = nullptr; }, true},
      {"20 titles", [](Json& d) { d["nodes"][0]["titles"] = Json(std::vector<std::string>(20, "t")); }, true},
      {"21 titles", [](Json& d) { d["nodes"][0]["titles"] = Json(std::vector<std::string>(21, "t")); }, false},
      {"empty title", [](Json& d) { d["nodes"][0]["titles"] = Json::array({""}); }, true},
      {"title of 150 Cyrillic letters", [&](Json& d) { d["nodes"][0]["titles"] = Json::array({cyrillic150}); }, true},
      {"title of 151 Cyrillic letters", [&](Json& d) { d["nodes"][0]["titles"] = Json::array({cyrillic150 + "ж"}); },
       false},
      {"title that is a number", [](Json& d) { d["nodes"][0]["titles"] = Json::array({5}); }, false},
      {"unknown keys at any depth",
       [](Json& d) {
         d["extra"] = Json{{"deep", Json::array({1, 2})}};
         d["nodes"][0]["whatever"] = nullptr;
       },
       true},
      {"positional node",
       [](Json& d) {
         d["nodes"][1] = Json::array({"nl-2", Json::array(), nullptr, false, 2.0, 0.3});
       },
       true},
      {"positional node missing required eligible", [](Json& d) { d["nodes"][1] = Json::array({"nl-2"}); }, false},
      {"positional node one element too many",
       [](Json& d) {
         d["nodes"][1] = Json::array({"nl-2", Json::array(), nullptr, false, 2.0, 0.3, false, nullptr, 1});
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json doc = policy_doc();
    c.change(doc);
    EXPECT_EQ(read_selection_policy(doc.dump(), kPolicyNow).has_value(), c.readable);
  }
}

TEST(ReadSelectionPolicyTest, ReadsFieldsAndPositionalDocument) {
  const std::string text =
      R"([1, 1000, 2000.5, [["a", ["🇳🇱 Amsterdam"], "grp", true, 0.5, 0.25, true, 1500], {"name": "b", "eligible": false, "baselineWeight": 3, "weight": 1}]])";
  const auto policy = read_selection_policy(text, 2000);
  ASSERT_TRUE(policy.has_value());
  EXPECT_EQ(policy->expires_at, 2000.5);
  ASSERT_EQ(policy->nodes.size(), 2u);
  const PolicyNode& a = policy->nodes[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.titles, std::vector<std::string>{"🇳🇱 Amsterdam"});
  EXPECT_EQ(a.group_key, "grp");
  EXPECT_TRUE(a.eligible && a.busy);
  EXPECT_EQ(a.baseline_weight, 0.5);
  EXPECT_EQ(a.weight, 0.25);
  EXPECT_EQ(a.measured_at, 1500.0);
  const PolicyNode& b = policy->nodes[1];
  EXPECT_TRUE(b.titles.empty());
  EXPECT_FALSE(b.busy || b.group_key || b.measured_at);
}

TEST(ReadSelectionPolicyTest, RawTextRules) {
  const std::string base = policy_doc().dump();
  struct TextCase {
    const char* name;
    std::string text;
    bool readable;
  };
  std::string padded = base;
  padded.append(kMaxPolicyBytes - base.size(), ' ');
  std::string deep = R"({"schemaVersion":1,"generatedAt":1,"expiresAt":2,"nodes":[],"x":)";
  std::string deep_ok = deep + std::string(127, '[') + std::string(127, ']') + "}";
  std::string deep_bad = deep + std::string(128, '[') + std::string(128, ']') + "}";
  const TextCase cases[] = {
      {"surrounding white space", " \t\r\n" + base + "\n ", true},
      {"exactly the size limit", padded, true},
      {"one byte over the size limit", padded + " ", false},
      {"repeated key", R"({"schemaVersion":1,"schemaVersion":1,"generatedAt":1,"expiresAt":2,"nodes":[]})", false},
      {"repeated key deep inside an unknown value",
       R"({"schemaVersion":1,"generatedAt":1,"expiresAt":2,"nodes":[],"x":{"a":1,"a":2}})", false},
      {"byte-order mark", "\xEF\xBB\xBF" + base, false},
      {"NUL and junk after the document", base + std::string("\0junk", 5), false},
      {"trailing content", base + " x", false},
      {"second document", base + base, false},
      {"nesting of 128", deep_ok, true},
      {"nesting of 129", deep_bad, false},
      {"form feed around the document", "\f" + base, false},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_selection_policy(c.text, kPolicyNow).has_value(), c.readable);
  }
}

TEST(ReadSelectionHintTest, Table) {
  const Case cases[] = {
      {"base", [](Json&) {}, true},
      {"lower-case network", [](Json& d) { d["network"] = "wifi"; }, true},
      {"mixed-case network", [](Json& d) { d["network"] = "Wifi"; }, true},
      {"other network", [](Json& d) { d["network"] = "CELLULAR"; }, false},
      {"network with Kelvin sign folds only in Unicode", [](Json& d) { d["network"] = "WIF\xE2\x84\xAA"; }, false},
      {"devices 3.0", [](Json& d) { d["nodes"][0]["devices"] = 3.0; }, false},
      {"devices 0", [](Json& d) { d["nodes"][0]["devices"] = 0; }, false},
      {"devices missing", [](Json& d) { d["nodes"][0].erase("devices"); }, false},
      {"devices 1000000", [](Json& d) { d["nodes"][0]["devices"] = 1000000; }, true},
      {"devices 1000001", [](Json& d) { d["nodes"][0]["devices"] = 1000001; }, false},
      {"okShare 1.5", [](Json& d) { d["nodes"][0]["okShare"] = 1.5; }, false},
      {"okShare written 1", [](Json& d) { d["nodes"][0]["okShare"] = 1; }, true},
      {"okShare missing", [](Json& d) { d["nodes"][0].erase("okShare"); }, false},
      {"connectMs null", [](Json& d) { d["nodes"][0]["connectMs"] = nullptr; }, true},
      {"connectMs -1", [](Json& d) { d["nodes"][0]["connectMs"] = -1; }, false},
      {"connectMs 600000", [](Json& d) { d["nodes"][0]["connectMs"] = 600000; }, true},
      {"connectMs 600001", [](Json& d) { d["nodes"][0]["connectMs"] = 600001; }, false},
      {"transport of 33 characters", [](Json& d) { d["nodes"][0]["transport"] = std::string(33, 't'); }, false},
      {"200 rows", [](Json& d) { d["nodes"] = Json(std::vector<Json>(200, row("x"))); }, true},
      {"201 rows", [](Json& d) { d["nodes"] = Json(std::vector<Json>(201, row("x"))); }, false},
      {"deviceFloor 1.5", [](Json& d) { d["deviceFloor"] = 1.5; }, false},
      {"quietNetwork as text", [](Json& d) { d["quietNetwork"] = "false"; }, false},
      {"generatedAt now+60001",
       [](Json& d) {
         d["generatedAt"] = kPolicyNow + 60001;
         d["expiresAt"] = kPolicyNow + 70000;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json doc = hint_doc();
    c.change(doc);
    EXPECT_EQ(read_selection_hint(doc.dump(), "WIFI", kPolicyNow).has_value(), c.readable);
  }
}

TEST(ReadSelectionHintTest, SizeLimitAndPositionalRow) {
  Json doc = hint_doc();
  doc["nodes"][0] = Json::array({"de-1", "XRAY", 5, 0.25, 0.5, 900});
  const std::string text = doc.dump();
  const auto hint = read_selection_hint(text, "WIFI", kPolicyNow);
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(hint->nodes[0].ok_share, 0.25);
  EXPECT_EQ(hint->nodes[0].connect_ms, 900);
  EXPECT_EQ(hint->country, "");

  std::string padded = text + std::string(kMaxHintBytes - text.size(), ' ');
  EXPECT_TRUE(read_selection_hint(padded, "WIFI", kPolicyNow).has_value());
  EXPECT_FALSE(read_selection_hint(padded + " ", "WIFI", kPolicyNow).has_value());
  EXPECT_FALSE(read_selection_hint(text + std::string("\0junk", 5), "WIFI", kPolicyNow).has_value());
}

TEST(ReadStoredDocumentsTest, StoredValuesAreReadAgainWithTheCurrentTime) {
  const nlohmann::json policy = nlohmann::json::parse(policy_doc().dump());
  EXPECT_TRUE(read_stored_selection_policy(policy, kPolicyNow).has_value());
  // The clock moved back: the stored policy now lies too far in the future.
  EXPECT_FALSE(read_stored_selection_policy(policy, kPolicyNow - 1000 - 60001).has_value());

  const nlohmann::json hint = nlohmann::json::parse(hint_doc().dump());
  EXPECT_TRUE(read_stored_selection_hint(hint, "WIFI", kPolicyNow).has_value());
  EXPECT_FALSE(read_stored_selection_hint(hint, "ETHERNET", kPolicyNow).has_value());

  nlohmann::json broken = hint;
  broken["country"] = std::string("\xFF");
  EXPECT_FALSE(read_stored_selection_hint(broken, "WIFI", kPolicyNow).has_value()) << "cannot be written as JSON text";
}

}  // namespace
}  // namespace zorv::selection
