/*
 * Checks the renewal links from the channel name to the finished address. Expected links are built
 * from the same deployment constants as the code uses, so the tests fix the shape of a link and
 * not the bot or host in it.
 */
#include "services/renewal_links.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zorv/deployment.hpp"

namespace zorv::services {
namespace {

const std::string kPrefix{deployment::kCheckoutTicketPrefix};

TEST(RenewalLanguage, SixLanguagesElseEnglish) {
  for (std::string_view kept : {"ru", "en", "es", "zh", "ar", "hi"}) EXPECT_EQ(renewal_language(kept), kept);
  // Neither case nor stray spaces are normalised: "EN" and "ru " fall back like an unknown
  // language, and so does "zh-Hant" although "zh" is known.
  for (std::string_view other : {"de", "pt-BR", "zh-Hant", "", "EN", "ru "}) EXPECT_EQ(renewal_language(other), "en");
}

TEST(RenewalChannel, ExactNamesOnly) {
  EXPECT_EQ(parse_renewal_channel("telegram"), RenewalChannel::kTelegram);
  EXPECT_EQ(parse_renewal_channel("mirror1"), RenewalChannel::kMirror1);
  EXPECT_EQ(parse_renewal_channel("mirror2"), RenewalChannel::kMirror2);
  for (std::string_view other : {"Telegram", "mirror3", "", " mirror1"}) EXPECT_FALSE(parse_renewal_channel(other));
}

TEST(TelegramRenewalId, UrlSafeBase64OfTheIdentifierBytes) {
  // 0xfb 0xff ... uses both URL-safe characters.
  const std::string id = "FBFF" + std::string(60, '0');
  auto encoded = telegram_renewal_id(id);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->size(), 43u);
  // The bytes fb ff 00 split into the 6-bit values 62, 63, 60 and 0, which plain base64 writes
  // "+/8A"; the first two characters are then swapped for "-" and "_".
  EXPECT_EQ(encoded->substr(0, 4), "-_8A");
  EXPECT_EQ(*telegram_renewal_id("fbff" + std::string(60, '0')), *encoded);  // either case of hex

  // "abc" has an odd length, "zz" fails on its first digit and "0g" only on its second, so both
  // halves of a pair are tested.
  for (std::string_view bad : {"abc", "zz", "0g"}) {
    SCOPED_TRACE(bad);
    auto refused = telegram_renewal_id(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "DEVICE_ID");
  }
}

TEST(TelegramRenewalUrls, AppLinkThenWebLinkEndingInTheId) {
  const std::string id(64, '7');
  auto urls = telegram_renewal_urls(id);
  ASSERT_TRUE(urls);
  ASSERT_EQ(urls->size(), 2u);
  const std::string encoded = *telegram_renewal_id(id);
  const std::string bot{deployment::kTelegramBot};
  EXPECT_EQ((*urls)[0], "tg://resolve?domain=" + bot + "&start=renew_" + encoded);
  EXPECT_EQ((*urls)[1], "https://" + std::string(deployment::kTelegramWebHost) + "/" + bot + "?start=renew_" + encoded);
}

TEST(CheckoutTicket, ExactShape) {
  struct Case {
    std::string name, ticket;
    bool want;
  };
  // The rows with 47 and 49 digits enclose the required 48. The rows with "A" and "g" keep the
  // full length, so only the character can refuse them.
  const Case cases[] = {
      {"well formed", kPrefix + std::string(48, 'a'), true},
      {"digits and letters", kPrefix + "0123456789abcdef0123456789abcdef0123456789abcdef", true},
      {"upper-case hex digit", kPrefix + "A" + std::string(47, 'a'), false},
      {"other prefix", "zz_" + std::string(48, 'a'), false},
      {"one short", kPrefix + std::string(47, 'a'), false},
      {"one long", kPrefix + std::string(49, 'a'), false},
      {"not hex", kPrefix + "g" + std::string(47, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_checkout_ticket(c.ticket), c.want);
  }
}

TEST(CheckoutUrl, MirrorShapes) {
  // The ticket can be just "T" because checkout_url does not check its shape.
  EXPECT_EQ(checkout_url(RenewalChannel::kMirror1, "es", "T"),
            "https://" + std::string(deployment::kCheckoutHost) + "?checkout&lang=es#T");
  EXPECT_EQ(checkout_url(RenewalChannel::kMirror2, "ar", "T"),
            "https://" + std::string(deployment::kSiteHost) + "/ar#T");
}

}  // namespace
}  // namespace zorv::services
