#include "services/telegram_link.hpp"

#include <string>

#include <gtest/gtest.h>

#include "zorv/deployment.hpp"

namespace zorv::services {
namespace {

const std::string kWebProxyPrefix = "https://" + std::string(deployment::kTelegramWebHost) + "/proxy?";

TelegramProxyLinks links(std::string_view query) {
  return {"tg://proxy?" + std::string(query), kWebProxyPrefix + std::string(query)};
}

TEST(ParseTelegramProxyLink, NormalFormOfAcceptedLinks) {
  struct Case {
    const char* name;
    std::string text;
    std::string want_query;
  };
  const Case cases[] = {
      {"normal form", "tg://proxy?server=1.2.3.4&port=443&secret=ee00", "server=1.2.3.4&port=443&secret=ee00"},
      {"reordered, with another parameter", "tg://proxy?port=443&secret=ee00&server=p.example&x=1",
       "server=p.example&port=443&secret=ee00"},
      {"web form", kWebProxyPrefix + "secret=ee00&server=p.example&port=443", "server=p.example&port=443&secret=ee00"},
      {"last server wins", "tg://proxy?server=a&server=b&port=1&secret=s", "server=b&port=1&secret=s"},
      {"port with a plus sign kept", "tg://proxy?server=a&port=+443&secret=s", "server=a&port=+443&secret=s"},
      {"port with leading zeros kept", "tg://proxy?server=a&port=000065535&secret=s",
       "server=a&port=000065535&secret=s"},
      {"percent escapes kept undecoded", "tg://proxy?server=a%2Eb&port=1&secret=%7E_-.~",
       "server=a%2Eb&port=1&secret=%7E_-.~"},
      {"parameter without = ignored", "tg://proxy?flag&server=a&port=1&secret=s&", "server=a&port=1&secret=s"},
      {"512-byte server", "tg://proxy?server=" + std::string(512, 'a') + "&port=1&secret=s",
       "server=" + std::string(512, 'a') + "&port=1&secret=s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_telegram_proxy_link(c.text), links(c.want_query));
  }
}

TEST(ParseTelegramProxyLink, RefusesEverythingElse) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"prefix in another case", "TG://proxy?server=a&port=1&secret=s"},
      {"leading space", " tg://proxy?server=a&port=1&secret=s"},
      {"another web host", "https://example.org/proxy?server=a&port=1&secret=s"},
      {"web form over http", "http://" + std::string(deployment::kTelegramWebHost) + "/proxy?server=a&port=1&secret=s"},
      {"socks link", "tg://socks?server=a&port=1"},
      {"server missing", "tg://proxy?port=1&secret=s"},
      {"secret missing", "tg://proxy?server=a&port=1"},
      {"port missing", "tg://proxy?server=a&secret=s"},
      {"empty server", "tg://proxy?server=&port=1&secret=s"},
      {"name in another case", "tg://proxy?Server=a&port=1&secret=s"},
      {"port 0", "tg://proxy?server=a&port=0&secret=s"},
      {"port 65536", "tg://proxy?server=a&port=65536&secret=s"},
      {"negative port", "tg://proxy?server=a&port=-1&secret=s"},
      {"empty port", "tg://proxy?server=a&port=&secret=s"},
      {"plus sign alone", "tg://proxy?server=a&port=+&secret=s"},
      {"port with a space", "tg://proxy?server=a&port=44 3&secret=s"},
      {"513-byte secret", "tg://proxy?server=a&port=1&secret=" + std::string(513, 's')},
      {"slash in the server", "tg://proxy?server=a/b&port=1&secret=s"},
      {"space in the secret", "tg://proxy?server=a&port=1&secret=s s"},
      {"fragment in the secret", "tg://proxy?server=a&port=1&secret=s#x"},
      {"non-ASCII server", "tg://proxy?server=\xC3\xA9&port=1&secret=s"},
      {"later bad server replaces a good one", "tg://proxy?server=a&port=1&secret=s&server=a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_telegram_proxy_link(c.text), std::nullopt);
  }
}

TEST(ParseTelegramProxyLink, NormalFormIsAFixedPoint) {
  const auto first = parse_telegram_proxy_link("tg://proxy?secret=dd&x=y&server=s.example&port=+0443");
  ASSERT_TRUE(first);
  EXPECT_EQ(parse_telegram_proxy_link(first->telegram_url), first);
  EXPECT_EQ(parse_telegram_proxy_link(first->web_url), first);
}

}  // namespace
}  // namespace zorv::services
