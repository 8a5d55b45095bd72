#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import/config_payload.hpp"
#include "import/handlers.hpp"
#include "import/hysteria2_params.hpp"
#include "import/import_config.hpp"
#include "import/link_test_support.hpp"

namespace zorv::importer {
namespace {

using enum ImportErrorCode;

using nlohmann::json;
using testing::describe;

ImportResult import_link(std::string_view text) {
  auto link = split_share_link(text);
  if (!link) return std::move(link).error();
  return import_hysteria2_link(*link);
}

std::string link_with(std::string_view port, std::string_view query) {
  std::string link = "hysteria2://pass:word@hy.example.net";
  if (!port.empty()) link += ":" + std::string(port);
  if (!query.empty()) link += "/?" + std::string(query);
  return link;
}

TEST(Hysteria2Link, StandardLinkImports) {
  const ImportResult result = import_link(
      "hy2://pass:word@hy.example.net:20000-30000/?sni=edge.example.net&obfs=salamander&obfs-password=0bf5"
      "&alpn=h3&upmbps=50&downmbps=200%20Mbps&hop_interval=30s&pinsha256=&fastopen=1#Berlin");
  ASSERT_TRUE(result) << describe(result.error());
  EXPECT_EQ(config_payload_text(result->payload),
            R"({"config":{"protocol":"hysteria2","server":{"allowInsecure":false,"alpn":["h3"],"down_mbps":200,)"
            R"("hopIntervalSeconds":30,"host":"hy.example.net","ipv6Ready":false,)"
            R"("obfs":{"password":"0bf5","type":"salamander"},"port":20000,"ports":["20000-30000"],)"
            R"("sni":"edge.example.net","up_mbps":50},"transport":"HYSTERIA2","user":{"password":"pass:word"}},)"
            R"("transport":"HYSTERIA2"})");
  EXPECT_EQ(result->suggested_name, "Berlin");
  EXPECT_EQ(result->endpoint_label, "hy.example.net:20000");
  EXPECT_EQ(result->protocol_display_name, "Hysteria2");
  EXPECT_EQ(result->transport, PayloadTransport::kHysteria2);
  EXPECT_FALSE(result->insecure_tls);
  EXPECT_EQ(result->ignored_parameters, std::vector<std::string>{"fastopen"});
}

TEST(Hysteria2Link, PortListsAndRanges) {
  struct Case {
    std::string_view name;
    std::string_view port;
    std::string_view query;
    int main_port;
    std::optional<std::vector<std::string>> ports;  // absent: single port, no "ports"
  };
  const Case cases[] = {
      {"no port", "", "", 443, std::nullopt},
      {"single port", "8443", "", 8443, std::nullopt},
      {"leading zeros", "00443", "", 443, std::nullopt},
      {"range", "20000-30000", "", 20000, std::vector<std::string>{"20000-30000"}},
      {"two ports", "443,8443", "", 443, std::vector<std::string>{"443", "8443"}},
      {"range of equal ends", "443-443", "", 443, std::nullopt},
      {"duplicates collapse", "443,0443", "", 443, std::nullopt},
      {"mport adds entries", "443", "mport=1000-1100,443,2000", 443,
       std::vector<std::string>{"443", "1000-1100", "2000"}},
      {"mport alone", "", "mport=5000-5010", 5000, std::vector<std::string>{"5000-5010"}},
      {"mport repeating the port", "443", "mport=443", 443, std::nullopt},
      {"blank mport is not read", "443", "mport=%20", 443, std::nullopt},
      {"mport spaces around pieces", "443", "mport=%20444%20,%20445", 443,
       std::vector<std::string>{"443", "444", "445"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_link(link_with(c.port, c.query));
    ASSERT_TRUE(result) << describe(result.error());
    const json& server = result->payload["config"]["server"];
    EXPECT_EQ(server["port"], c.main_port);
    if (c.ports) {
      EXPECT_EQ(server["ports"], json(*c.ports));
    } else {
      EXPECT_FALSE(server.contains("ports"));
    }
  }
}

std::string seventeen_ports() {
  std::string list;
  for (int port = 1001; port <= 1016; ++port) list += std::to_string(port) + ",";
  list.pop_back();
  return list;
}

TEST(Hysteria2Link, Refusals) {
  struct Case {
    std::string_view name;
    std::string link;
    ImportErrorCode code;
    std::string detail;
  };
  const Case cases[] = {
      {"no password", "hysteria2://hy.example.net:443", MISSING_FIELD, "password"},
      {"empty password", "hysteria2://@hy.example.net:443", MISSING_FIELD, "password"},
      {"certificate pin in any case", link_with("443", "pinSHA256=ab:cd"), UNSUPPORTED_OPTION, "pinSHA256"},
      {"pin before bad port", link_with("9-1", "pinsha256=ab"), UNSUPPORTED_OPTION, "pinSHA256"},
      {"pcs", link_with("443", "pcs=ab"), UNSUPPORTED_OPTION, "pcs"},
      {"backwards range", link_with("30000-20000", ""), INVALID_VALUE, "port"},
      {"three-part range", link_with("1-2-3", ""), INVALID_VALUE, "port"},
      {"trailing comma", link_with("443,", ""), INVALID_VALUE, "port"},
      {"range ending at zero", link_with("1-0", ""), INVALID_VALUE, "port"},
      {"range past 65535", link_with("1-65536", ""), INVALID_VALUE, "port"},
      {"backwards range in mport", link_with("443", "mport=30000-20000"), INVALID_VALUE, "mport"},
      {"plus sign in mport", link_with("443", "mport=%2B443"), INVALID_VALUE, "mport"},
      {"zero in mport", link_with("443", "mport=0"), INVALID_VALUE, "mport"},
      {"17 entries", link_with("443", "mport=" + seventeen_ports()), INVALID_VALUE, "port"},
      {"hop 4", link_with("443,8443", "hopinterval=4"), INVALID_VALUE, "hopInterval"},
      {"hop 3601", link_with("1000-2000", "hop-interval=3601"), INVALID_VALUE, "hopInterval"},
      {"hop 1m", link_with("1000-2000", "hop_interval=1m"), INVALID_VALUE, "hopInterval"},
      {"hop blank", link_with("1000-2000", "hopinterval=%20"), INVALID_VALUE, "hopInterval"},
      {"bad sni", link_with("443", "sni=a_b%20c"), INVALID_VALUE, "sni"},
      {"bad peer", link_with("443", "peer=-"), INVALID_VALUE, "sni"},
      {"bad alpn", link_with("443", "alpn=h3;x"), INVALID_VALUE, "alpn"},
      {"salamander without password", link_with("443", "obfs=salamander"), MISSING_FIELD, "obfs-password"},
      {"salamander with empty password", link_with("443", "obfs=Salamander&obfs-password="), MISSING_FIELD,
       "obfs-password"},
      {"other obfuscation", link_with("443", "obfs=XOR"), UNSUPPORTED_OPTION, "obfs=xor"},
      {"alpn before obfuscation", link_with("443", "obfs=xor&alpn=;"), INVALID_VALUE, "alpn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_link(c.link);
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), describe(import_error(c.code, c.detail)));
  }
}

TEST(Hysteria2Link, HopIntervalOnlyWithSeveralPorts) {
  struct Case {
    std::string_view name;
    std::string_view port;
    std::string_view query;
    std::optional<int> seconds;
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {"plain seconds", "1000-2000", "hopinterval=30", 30, {}},
      {"with s", "443,8443", "hop_interval=30s", 30, {}},
      {"with upper-case S", "443,8443", "hop-interval=%2030S%20", 30, {}},
      {"first non-empty key wins",
       "443,8443",
       "hopinterval=&hop_interval=60&hop-interval=1m",
       60,
       {"hop-interval", "hopinterval"}},
      {"single port leaves it unread", "443", "hopinterval=4", std::nullopt, {"hopinterval"}},
      {"no key", "443,8443", "", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_link(link_with(c.port, c.query));
    ASSERT_TRUE(result) << describe(result.error());
    const json& server = result->payload["config"]["server"];
    if (c.seconds) {
      EXPECT_EQ(server["hopIntervalSeconds"], *c.seconds);
    } else {
      EXPECT_FALSE(server.contains("hopIntervalSeconds"));
    }
    EXPECT_EQ(result->ignored_parameters, c.ignored);
  }
}

TEST(Hysteria2Link, NameObfuscationInsecureAndListedKeys) {
  struct Case {
    std::string_view name;
    std::string_view query;
    std::string_view sni;
    bool insecure;
    bool obfuscated;
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {"host as name", "", "hy.example.net", false, false, {}},
      {"peer when sni is blank", "sni=%20&peer=p.example.net", "p.example.net", false, false, {}},
      {"sni before peer", "sni=s.example.net&peer=p.example.net", "s.example.net", false, false, {}},
      {"insecure 1", "insecure=1", "hy.example.net", true, false, {}},
      {"camel case key reaches us lower-cased", "allowInsecure=yes", "hy.example.net", true, false, {}},
      {"allow_insecure is not read", "allow_insecure=1", "hy.example.net", false, false, {"allow_insecure"}},
      {"obfs none", "obfs=NONE", "hy.example.net", false, false, {}},
      {"password of spaces", "obfs=salamander&obfs-password=%20", "hy.example.net", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_link(link_with("443", c.query));
    ASSERT_TRUE(result) << describe(result.error());
    const json& server = result->payload["config"]["server"];
    EXPECT_EQ(server["sni"], c.sni);
    EXPECT_EQ(server["allowInsecure"], c.insecure);
    EXPECT_EQ(result->insecure_tls, c.insecure);
    EXPECT_EQ(server.contains("obfs"), c.obfuscated);
    EXPECT_EQ(result->ignored_parameters, c.ignored);
    EXPECT_EQ(result->suggested_name, "Hysteria2 hy.example.net");
  }
}

TEST(Hysteria2Link, Bandwidth) {
  struct Case {
    std::string_view name;
    std::string_view query;
    int up;
    int down;
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {"none given", "", 0, 0, {}},
      {"with unit and space", "upmbps=100%20Mbps", 100, 0, {}},
      {"short keys", "up=100&down=7", 100, 7, {}},
      {"unit without space", "upmbps=100mbps&downmbps=0", 100, 0, {}},
      {"letters give zero and are listed", "upmbps=fast", 0, 0, {"upmbps"}},
      {"fallback key after an unparsable one", "downmbps=lots&down=20", 0, 20, {"downmbps"}},
      {"both parse: the long key wins, both known", "upmbps=10&up=99", 10, 0, {}},
      {"seven digits", "up=1000000", 0, 0, {"up"}},
      {"unit alone", "down=mbps", 0, 0, {"down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = import_link(link_with("443", c.query));
    ASSERT_TRUE(result) << describe(result.error());
    const json& server = result->payload["config"]["server"];
    EXPECT_EQ(server["up_mbps"], c.up);
    EXPECT_EQ(server["down_mbps"], c.down);
    EXPECT_EQ(result->ignored_parameters, c.ignored);
  }
}

TEST(Hysteria2Params, ParsersAloneAgreeWithTheLinkRules) {
  PortList ports;
  ASSERT_TRUE(append_port_list(" 010 , 20-30 ,10", ports));
  EXPECT_EQ(ports, (PortList{"10", "20-30"}));
  EXPECT_EQ(first_port_of("20-30"), 20);
  EXPECT_FALSE(append_port_list("", ports));
  EXPECT_FALSE(append_port_list("123456", ports));
  EXPECT_FALSE(append_port_list("-5", ports));
  EXPECT_EQ(parse_hop_interval("3600"), 3600u);
  EXPECT_EQ(parse_hop_interval("5"), 5u);
  EXPECT_EQ(parse_hop_interval("ss"), std::nullopt);
  EXPECT_EQ(parse_mbps(std::nullopt), std::nullopt);
  EXPECT_EQ(parse_mbps(" 999999 MBPS "), 999999u);
}

TEST(Hysteria2Link, ReachedThroughImportConfigByEitherScheme) {
  for (std::string_view text : {"\n HY2://pw@hy.example.net \n", "Hysteria2://pw@hy.example.net:8443"}) {
    SCOPED_TRACE(text);
    const ImportResult result = import_config(text);
    ASSERT_TRUE(result) << describe(result.error());
    EXPECT_EQ(result->transport, PayloadTransport::kHysteria2);
  }
}

TEST(Hysteria2Link, TruncatedAndRandomLinksNeverCrash) {
  const std::string link = link_with("443,1000-2000",
                                     "mport=3000&hopinterval=10&obfs=salamander&obfs-password=x"
                                     "&upmbps=10&sni=a.example#n");
  testing::feed_prefixes_and_random_tails(link, "hy2:/@?#=&%-,.09sS+", 41, import_link);
}

}  // namespace
}  // namespace zorv::importer
