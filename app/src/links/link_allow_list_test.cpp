#include "links/link_allow_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "links/support_contact_links.hpp"
#include "services/renewal_links.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::links {
namespace {

std::string s(std::string_view text) { return std::string(text); }

const std::string kCheckout = s(deployment::kCheckoutHost);
const std::string kSite = s(deployment::kSiteHost);
const std::string kBot = s(deployment::kTelegramBot);
const std::string kWeb = s(deployment::kTelegramWebHost);
const std::string kUser = s(deployment::kSupportTelegramUser);
const std::string kMail = s(deployment::kSupportEmail);
const std::string kWhatsapp = s(deployment::kWhatsappHost) + "/" + s(deployment::kSupportPhone);

TEST(OpenableUrl, AllowListEntries) {
  struct Case {
    std::string name, url;
    bool want;
  };
  const Case cases[] = {
      {"checkout page", "https://" + kCheckout + "?checkout&lang=en#x", true},
      {"checkout host without query", "https://" + kCheckout + "/pay", false},
      {"site under www", "https://www." + kSite + "/help/faq", true},
      {"bare site with a path", "https://" + kSite + "/en#ticket", true},
      {"site host in capitals", "https://" + text::to_ascii_upper(kSite) + "/help", false},
      {"site as a prefix of another host", "https://" + kSite + ".evil.example/", false},
      {"unlisted host", "https://example.org/", false},
      {"http site", "http://" + kSite + "/", false},
      {"bot tg link", "tg://resolve?domain=" + kBot, true},
      {"bot tg link with start", "tg://resolve?domain=" + kBot + "&start=renew_abc", true},
      {"longer bot name", "tg://resolve?domain=" + kBot + "x", false},
      {"bot web link", "https://" + kWeb + "/" + kBot, true},
      {"bot web link with query", "https://" + kWeb + "/" + kBot + "?start=renew_abc", true},
      {"bot web link with path", "https://" + kWeb + "/" + kBot + "/1", true},
      {"longer bot web name", "https://" + kWeb + "/" + kBot + "_fake?start=1", false},
      {"normal tg proxy", "tg://proxy?server=p.example&port=443&secret=ee00", true},
      {"normal web proxy", "https://" + kWeb + "/proxy?server=p.example&port=443&secret=ee00", true},
      {"proxy keys reordered", "tg://proxy?port=443&server=p.example&secret=ee00", false},
      {"proxy with an extra key", "tg://proxy?server=p.example&port=443&secret=ee00&x=1", false},
      {"support mail", "mailto:" + kMail + "?subject=S&body=P%0A%0ADevice%20ID%3A%20ab", true},
      {"support mail, empty subject", "mailto:" + kMail + "?subject=&body=x", true},
      {"support mail with cc", "mailto:" + kMail + "?subject=S&body=x&cc=a%40b", false},
      {"support mail with raw space", "mailto:" + kMail + "?subject=S&body=a b", false},
      {"support mail, bad escape", "mailto:" + kMail + "?subject=S&body=%G0", false},
      {"support mail, cut escape", "mailto:" + kMail + "?subject=S&body=%0", false},
      {"other mail", "mailto:someone@example.org?subject=S&body=x", false},
      {"support tg", "tg://resolve?domain=" + kUser + "&text=Hello%20there", true},
      {"support tg, another parameter", "tg://resolve?domain=" + kUser + "&text=a&start=b", false},
      {"support web", "https://" + kWeb + "/" + kUser + "?text=Hi", true},
      {"support web, fragment", "https://" + kWeb + "/" + kUser + "?text=Hi#x", false},
      {"support whatsapp", "https://" + kWhatsapp + "?text=Hi", true},
      {"whatsapp, other phone", "https://" + s(deployment::kWhatsappHost) + "/1999?text=Hi", false},
      {"line feed in a site link", "https://" + kSite + "/a\nb", false},
      {"tab in a checkout link", "https://" + kCheckout + "?a\tb", false},
      {"no-break space", "https://" + kSite + "/a\u00A0b", false},
      {"C1 control", "https://" + kSite + "/a\u0085b", false},
      {"DEL", "https://" + kSite + "/a\x7F", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_openable_url(c.url), c.want);
  }
}

TEST(OpenableUrl, EveryLinkTheProgramBuildsPasses) {
  const std::string device_id(64, 'a');
  std::vector<std::string> built;
  for (std::string_view channel : {"telegram", "whatsapp", "email"}) {
    auto urls = build_renewal_support_urls(device_id, {channel, " Привет, 100% & more?\n", " Renewal ", " Sub ject "});
    ASSERT_TRUE(urls);
    built.insert(built.end(), urls->begin(), urls->end());
  }
  auto telegram = services::telegram_renewal_urls(device_id);
  ASSERT_TRUE(telegram);
  built.insert(built.end(), telegram->begin(), telegram->end());
  const std::string ticket = s(deployment::kCheckoutTicketPrefix) + std::string(48, 'f');
  built.push_back(services::checkout_url(services::RenewalChannel::kMirror1, "zh", ticket));
  built.push_back(services::checkout_url(services::RenewalChannel::kMirror2, "en", ticket));
  for (const std::string& url : built) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(is_openable_url(url));
  }
}

}  // namespace
}  // namespace zorv::links
