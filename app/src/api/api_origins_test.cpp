#include "api/api_origins.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_clock.hpp"

namespace zorv::api {
namespace {

TEST(NormalizeOrigin, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<std::string> want;
  };
  const std::string long_label(63, 'a');
  const std::string host_253 = long_label + "." + long_label + "." + long_label + "." + std::string(61, 'b');
  const Case cases[] = {
      {"plain", "https://m1.zorv.test", "https://m1.zorv.test"},
      {"trailing slashes", "https://m1.zorv.test//", "https://m1.zorv.test"},
      {"surrounding white space", " \t\u00a0https://m1.zorv.test/\u2003\n", "https://m1.zorv.test"},
      {"digits and inner hyphen", "https://a-1.b2.test", "https://a-1.b2.test"},
      {"upper case letter", "https://M1.zorv.test", std::nullopt},
      {"upper case scheme", "HTTPS://m1.zorv.test", std::nullopt},
      {"http scheme", "http://m1.zorv.test", std::nullopt},
      {"no dot", "https://localhost", std::nullopt},
      {"port", "https://m1.zorv.test:8443", std::nullopt},
      {"path", "https://m1.zorv.test/api", std::nullopt},
      {"label starts with hyphen", "https://-label.zorv.test", std::nullopt},
      {"label ends with hyphen", "https://label-.zorv.test", std::nullopt},
      {"empty label", "https://m1..zorv.test", std::nullopt},
      {"user info", "https://u@m1.zorv.test", std::nullopt},
      {"underscore", "https://m_1.zorv.test", std::nullopt},
      {"non-ASCII", "https://münchen.zorv.test", std::nullopt},
      {"64-byte label", "https://" + long_label + "a.test", std::nullopt},
      {"253-byte host", "https://" + host_253, "https://" + host_253},
      {"254-byte host", "https://" + host_253 + "b", std::nullopt},
      {"empty host", "https://", std::nullopt},
  };
  ASSERT_EQ(host_253.size(), 253u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize_origin(c.input), c.want);
  }
}

TEST(OriginList, KeepsTheBuiltInOriginsAndTheFirstSixAnnounced) {
  zorv::testing::FakeClock clock;
  OriginList origins{clock};
  const std::vector<std::string> builtin = builtin_origins();
  std::vector<std::string> announced = {builtin[1] + "/", "not an origin"};
  for (int i = 1; i <= 10; ++i) announced.push_back("https://m" + std::to_string(i) + ".zorv.test");
  announced.insert(announced.begin() + 3, "https://m1.zorv.test/");  // a repeat after normalising

  origins.replace(announced);

  std::vector<std::string> want = builtin;
  for (int i = 1; i <= 6; ++i) want.push_back("https://m" + std::to_string(i) + ".zorv.test");
  EXPECT_EQ(origins.entries(), want);
  EXPECT_EQ(origins.in_request_order(), want);
}

TEST(OriginList, PreferredOriginLeadsOnlyWhileListedAndInItsWindow) {
  zorv::testing::FakeClock clock;
  OriginList origins{clock};
  origins.replace({"https://m1.zorv.test"});
  const auto builtin = builtin_origins();

  origins.prefer("https://m1.zorv.test");
  EXPECT_EQ(origins.in_request_order(), (std::vector<std::string>{"https://m1.zorv.test", builtin[0], builtin[1]}));

  origins.replace({});  // no longer listed: the plain order, though the window lasts
  EXPECT_EQ(origins.in_request_order(), builtin);
  origins.replace({"https://m1.zorv.test"});  // listed again within the window
  EXPECT_EQ(origins.in_request_order().front(), "https://m1.zorv.test");

  origins.prefer("https://m9.zorv.test");  // never listed
  EXPECT_EQ(origins.in_request_order().front(), builtin[0]);
}

}  // namespace
}  // namespace zorv::api
