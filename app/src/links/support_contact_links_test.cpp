#include "links/support_contact_links.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zorv/deployment.hpp"

namespace zorv::links {
namespace {

const std::string kId = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string outcome(const Result<std::vector<std::string>, api::ServiceFailure>& r) {
  if (!r) return r.error().code;
  std::string joined;
  for (const std::string& url : *r) joined += url + "\n";
  return joined;
}

TEST(PercentEncodeUnreserved, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(percent_encode_unreserved("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(percent_encode_unreserved(" /?&=+%\n\r"), "%20%2F%3F%26%3D%2B%25%0A%0D");
  // Letters outside ASCII go byte by byte, upper-case hex.
  EXPECT_EQ(percent_encode_unreserved("é€😀"), "%C3%A9%E2%82%AC%F0%9F%98%80");
}

TEST(SupportContactMessage, TrimsAndLeavesOutAnEmptyText) {
  EXPECT_EQ(support_contact_message("id", " \t", " P "), "P\n\nDevice ID: id");
  EXPECT_EQ(support_contact_message("id", "\u3000 help \n", "P"), "P\n\nDevice ID: id\n\nhelp");
}

TEST(RenewalSupportUrls, Channels) {
  const std::string web = std::string(deployment::kTelegramWebHost);
  const std::string user = std::string(deployment::kSupportTelegramUser);
  const std::string message = "P%0A%0ADevice%20ID%3A%20" + kId;
  struct Case {
    std::string name, device_id, channel, want;
  };
  const Case cases[] = {
      {"email", kId, "email", "mailto:" + std::string(deployment::kSupportEmail) + "?subject=S&body=" + message + "\n"},
      {"telegram: app link, then web link", kId, "telegram",
       "tg://resolve?domain=" + user + "&text=" + message + "\n" + "https://" + web + "/" + user + "?text=" + message +
           "\n"},
      {"whatsapp", kId, "whatsapp",
       "https://" + std::string(deployment::kWhatsappHost) + "/" + std::string(deployment::kSupportPhone) +
           "?text=" + message + "\n"},
      {"capital letter", kId, "Telegram", "UNKNOWN_CHANNEL"},
      {"unknown", kId, "sms", "UNKNOWN_CHANNEL"},
      {"no device id", "", "email", "DEVICE_ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(build_renewal_support_urls(c.device_id, {c.channel, "", " P ", "S"})), c.want);
  }
}

TEST(RenewalSupportUrls, SubjectIsTrimmedAndEncoded) {
  auto urls = build_renewal_support_urls(kId, {"email", "Hi", "P", "  Renewal problem  "});
  ASSERT_TRUE(urls);
  EXPECT_NE(urls->front().find("?subject=Renewal%20problem&body=P%0A%0ADevice%20ID%3A%20" + kId + "%0A%0AHi"),
            std::string::npos);
}

}  // namespace
}  // namespace zorv::links
