/*
 * Invokes the link commands with a fake launcher and a fake process runner, so nothing is really
 * opened and the launched list shows what would have been. A refused link must not appear in that
 * list. The support link test loads stored messages at start, since they decide which links are
 * allowed; the renewal test looks only at the returned text.
 */
#include "commands/link_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/testing/command_test_bed.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"

namespace zorv::commands {
namespace {

using testing::answer_json;
using testing::CommandTestBed;

std::string args_of(std::string_view url) { return nlohmann::json{{"url", url}}.dump(); }

// xdg-mime, as the fake runner plays it: answers `handler` and ends with status 0.
void answer_handler_queries(CommandTestBed& bed, std::string handler) {
  // Captured by value, since the callback runs after this function has returned and its parameter
  // is gone.
  bed.process_runner().on_start([handler](zorv::testing::FakeChildControl& child) {
    child.write_stdout(handler);
    child.exit({});
  });
}

TEST(OpenUrlCommand, RefusalsAndOpening) {
  const std::string site = "https://" + std::string(deployment::kSiteHost) + "/help";
  const std::string bot_tg = "tg://resolve?domain=" + std::string(deployment::kTelegramBot);
  struct Case {
    std::string name, url, handler, want;  // want: the rejection, or "null"
  };
  // The refused https cases get a handler, so only the host can cause the refusal. The tg link
  // depends on the xdg-mime answer, while the site link opens even with an empty one.
  const Case cases[] = {
      {"unlisted host", "https://example.org/", "x.desktop", "URL_NOT_ALLOWED"},
      {"site host in capitals", "https://" + text::to_ascii_upper(deployment::kSiteHost) + "/help", "x.desktop",
       "URL_NOT_ALLOWED"},
      {"tg link with an empty xdg-mime answer", bot_tg, "", "NO_HANDLER"},
      {"tg link with a handler", bot_tg, "org.telegram.desktop.desktop\n", "null"},
      {"site", site, "", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bed per case keeps the launched list to this case's link.
    CommandTestBed bed;
    answer_handler_queries(bed, c.handler);
    bed.start();
    const startup::CommandAnswer answer = bed.invoke("open_url", args_of(c.url));
    EXPECT_EQ(answer.ok, c.want == "null");
    EXPECT_EQ(answer.json, c.want == "null" ? "null" : "\"" + c.want + "\"");
    EXPECT_EQ(bed.link_launcher().launched(),
              c.want == "null" ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  }
}

TEST(OpenUrlCommand, TheLaunchersMessageIsTheRejection) {
  CommandTestBed bed;
  bed.link_launcher().fail_with("Operation not supported");
  bed.start();
  const auto answer = bed.invoke("open_url", args_of("https://" + std::string(deployment::kSiteHost) + "/"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer_json(answer), "Operation not supported");
}

TEST(OpenSupportLinkCommand, OnlyLinksTheTeamSent) {
  store::StoreData data;
  // Both messages hold the link asked for below, so the sender is what separates them: the link
  // from SUPPORT opens, the user's own is refused.
  data.support.messages = {
      {9, "SUPPORT", "ANSWER", "Try https://docs.example.org/fix.", std::nullopt, "2024-05-09", std::nullopt},
      {4, "USER", "PROBLEM", "I saw https://mine.example/x", std::nullopt, "2024-05-04", std::nullopt},
  };
  CommandTestBed bed;
  bed.start(data);
  // The page cuts the full stop off the reply's link; the shorter link is in the message all the same.
  EXPECT_EQ(bed.invoke("open_support_link", args_of("https://docs.example.org/fix")).json, "null");
  EXPECT_EQ(bed.invoke("open_support_link", args_of("https://mine.example/x")).json, "\"URL_NOT_ALLOWED\"");
  EXPECT_EQ(bed.link_launcher().launched(), std::vector<std::string>{"https://docs.example.org/fix"});
}

TEST(RenewalSupportUrlsCommand, EmailLinkCarriesTheDeviceId) {
  CommandTestBed bed;
  bed.start();
  const auto answer =
      bed.invoke("renewal_support_urls", R"({"channel":"email","text":"","prefix":" P ","subject":"S"})");
  ASSERT_TRUE(answer.ok) << answer.json;
  const nlohmann::json urls = answer_json(answer);
  ASSERT_EQ(urls.size(), 1u);
  // The prefix " P " is trimmed and the empty text adds nothing, so the body is P, a blank line
  // (%0A%0A) and the device ID line, all percent-encoded.
  EXPECT_TRUE(
      urls[0].get<std::string>().ends_with("?subject=S&body=P%0A%0ADevice%20ID%3A%20" + bed.engine().device_id()));

  // Channel names are matched by exact case, so "Email" is unknown.
  EXPECT_EQ(bed.invoke("renewal_support_urls", R"({"channel":"Email","text":"","prefix":"","subject":""})").json,
            "\"UNKNOWN_CHANNEL\"");
  // A missing key is refused, unlike an empty string, which was accepted for text in the first
  // call.
  EXPECT_EQ(bed.invoke("renewal_support_urls", R"({"channel":"email","text":"","prefix":""})").json,
            "\"invalid args `subject` for command `renewal_support_urls`: command renewal_support_urls missing "
            "required key subject\"");
}

}  // namespace
}  // namespace zorv::commands
