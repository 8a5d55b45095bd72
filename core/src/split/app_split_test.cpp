#include "split/app_split.hpp"

#include <gtest/gtest.h>

#include "split/probe_hosts.hpp"

namespace zorv::split {
namespace {

using helper_protocol::SplitApp;
using mapper::MapperError;
using nlohmann::json;

const json kProbeRule =
    json::parse(R"({"domain":["www.gstatic.com","www.cloudflare.com","www.apple.com"],"outbound":"proxy"})");

json mapped_document() {
  return json::parse(R"({"inbounds":[{"type":"tun"}],"route":{"auto_detect_interface":true,"final":"proxy",
      "rules":[{"action":"sniff"},{"protocol":"dns","action":"hijack-dns"}]}})");
}

std::vector<SplitApp> apps_of(std::size_t count) {
  std::vector<SplitApp> apps;
  for (std::size_t i = 0; i < count; ++i) apps.push_back({"/opt/app" + std::to_string(i), false});
  return apps;
}

TEST(ProbeTargets, HostsHaveTheLengthsTheProbesNeed) {
  ASSERT_EQ(kTunnelProbeTargets.size(), 3u);
  EXPECT_EQ(kTunnelProbeTargets[0].name, "google_204");
  EXPECT_EQ(kTunnelProbeTargets[0].host.size(), 15u);
  EXPECT_EQ(kTunnelProbeTargets[1].name, "cloudflare_trace");
  EXPECT_EQ(kTunnelProbeTargets[1].host.size(), 18u);
  EXPECT_EQ(kTunnelProbeTargets[2].name, "apple_captive");
  EXPECT_EQ(kTunnelProbeTargets[2].host.size(), 13u);
}

TEST(EscapePathRegex, EscapesTheFourteenSpecials) {
  EXPECT_EQ(escape_path_regex("/opt/my.app/"), "^/opt/my\\.app/");
  EXPECT_EQ(escape_path_regex("/a\\.+*?()|[]{}^$/"), "^/a\\\\\\.\\+\\*\\?\\(\\)\\|\\[\\]\\{\\}\\^\\$/");
  EXPECT_EQ(escape_path_regex("/opt/-_é ~/"), "^/opt/-_é ~/");
}

TEST(BuildAppRules, DirectoriesFirstThenPrograms) {
  const std::vector<SplitApp> apps = {{"/opt/a/", false}, {"/usr/bin/x", true}, {"/opt/b.c/", false}};
  EXPECT_EQ(json(build_app_rules(apps, "proxy", false)),
            json::parse(R"([{"process_path_regex":["^/opt/a/","^/opt/b\\.c/"],"outbound":"proxy"},
                             {"process_path":["/usr/bin/x"],"outbound":"proxy"}])"));
  EXPECT_EQ(json(build_app_rules({{"/usr/bin/x", true}}, "direct", true)),
            json::parse(R"([{"process_path":["/usr/bin/x"],"outbound":"direct","port":[2053]}])"));
  EXPECT_TRUE(build_app_rules({}, "proxy", false).empty());
}

TEST(ApplyAppSplit, AddsProbeTelegramAndAppRulesAfterTheMappersOwn) {
  json document = mapped_document();
  const std::vector<SplitApp> apps = {{"/usr/bin/example-messenger", true}, {"/opt/browser/", false}};
  ASSERT_TRUE(apply_app_split(document, apps));
  json want = mapped_document();
  want["route"]["final"] = "direct";
  want["route"]["find_process"] = true;
  want["route"]["rules"].push_back(kProbeRule);
  want["route"]["rules"].push_back(
      json::parse(R"({"process_path":["/usr/bin/example-messenger"],"outbound":"direct","port":[2053]})"));
  want["route"]["rules"].push_back(json::parse(R"({"process_path_regex":["^/opt/browser/"],"outbound":"proxy"})"));
  want["route"]["rules"].push_back(
      json::parse(R"({"process_path":["/usr/bin/example-messenger"],"outbound":"proxy"})"));
  EXPECT_EQ(document, want);
}

TEST(ApplyAppSplit, RouteWithoutUsableRulesGetsOnlyTheNewOnes) {
  for (const char* rules : {"", R"(,"rules":{"a":1})", R"(,"rules":null)"}) {
    SCOPED_TRACE(rules);
    json document = json::parse(std::string(R"({"route":{"final":"wg-ep")") + rules + "}}");
    ASSERT_TRUE(apply_app_split(document, {{"/usr/bin/x", false}}));
    json probe = kProbeRule;
    probe["outbound"] = "wg-ep";
    EXPECT_EQ(document["route"]["rules"],
              json::array({probe, json::parse(R"({"process_path":["/usr/bin/x"],"outbound":"wg-ep"})")}));
  }
}

TEST(ApplyAppSplit, NoApplicationsLeaveTheDocumentAlone) {
  json without_route = json::parse(R"({"inbounds":[]})");
  ASSERT_TRUE(apply_app_split(without_route, {}));
  EXPECT_EQ(without_route, json::parse(R"({"inbounds":[]})"));
  json direct_final = json::parse(R"({"route":{"final":"direct"}})");
  ASSERT_TRUE(apply_app_split(direct_final, {}));
}

TEST(ApplyAppSplit, FailuresInOrderLeaveTheDocumentUnchanged) {
  std::vector<SplitApp> too_many = apps_of(201);
  too_many.back().path = "relative";  // the count is checked before any path
  struct Case {
    std::string_view name;
    json document;
    std::vector<SplitApp> apps;
    std::string_view want_field;
  };
  const Case cases[] = {
      {"201 applications", mapped_document(), too_many, "split.apps"},
      {"lone slash", mapped_document(), {{"/usr/bin/x", false}, {"/", false}}, "split.path"},
      {"relative path", mapped_document(), {{"a/b", false}}, "split.path"},
      {"dot segment", mapped_document(), {{"/a/./b", false}}, "split.path"},
      {"empty segment", mapped_document(), {{"/a//b", false}}, "split.path"},
      {"513 characters", mapped_document(), {{"/" + std::string(512, 'a'), false}}, "split.path"},
      {"path checked before route", json::parse("[]"), {{"/a//b", false}}, "split.path"},
      {"document not an object", json::parse("[]"), {{"/a", false}}, "route"},
      {"no route", json::parse(R"({"inbounds":[]})"), {{"/a", false}}, "route"},
      {"route not an object", json::parse(R"({"route":[]})"), {{"/a", false}}, "route"},
      {"final direct", json::parse(R"({"route":{"final":"direct","rules":[]}})"), {{"/a", false}}, "route.final"},
      {"final empty", json::parse(R"({"route":{"final":""}})"), {{"/a", false}}, "route.final"},
      {"final missing", json::parse(R"({"route":{"rules":[]}})"), {{"/a", false}}, "route.final"},
      {"final not a string", json::parse(R"({"route":{"final":1}})"), {{"/a", false}}, "route.final"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json document = c.document;
    auto applied = apply_app_split(document, c.apps);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), MapperError::invalid_field(c.want_field));
    EXPECT_EQ(document, c.document);
  }
}

TEST(ApplyAppSplit, TwoHundredApplicationsPass) {
  json document = mapped_document();
  ASSERT_TRUE(apply_app_split(document, apps_of(200)));
  EXPECT_EQ(document["route"]["rules"].back()["process_path"].size(), 200u);
}

}  // namespace
}  // namespace zorv::split
