#include "links/link_opening.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "posix_process_runner.hpp"
#include "testing/temp_root.hpp"
#include "zorv/deployment.hpp"

namespace zorv::links {
namespace {

class RecordingLauncher final : public sys::LinkLauncher {
 public:
  Result<void, std::string> launch(std::string_view url) override {
    launched.emplace_back(url);
    if (failure) return *failure;
    return {};
  }
  std::vector<std::string> launched;
  std::optional<std::string> failure;
};

// The desktop of one test: a stand-in xdg-mime that answers `handler` and a recording launcher.
struct TestDesktop {
  explicit TestDesktop(std::string_view handler) {
    const std::filesystem::path path = root / "xdg-mime";
    std::ofstream{path} << "#!/bin/sh\nprintf '%s' '" << handler << "'\n";
    ::chmod(path.c_str(), 0755);
  }
  LinkDesktop desktop() { return {runner, launcher, {(root / "xdg-mime").string(), std::chrono::milliseconds{5000}}}; }

  testing::TempRoot root;
  PosixProcessRunner runner;
  RecordingLauncher launcher;
};

std::string outcome(const LinkOpened& opened) { return opened ? "opened" : opened.error().code; }

const std::string kSiteLink = "https://" + std::string(deployment::kSiteHost) + "/help";
const std::string kBotTg = "tg://resolve?domain=" + std::string(deployment::kTelegramBot);
const std::string kBotWeb =
    "https://" + std::string(deployment::kTelegramWebHost) + "/" + std::string(deployment::kTelegramBot);
const std::string kMailLink = "mailto:" + std::string(deployment::kSupportEmail) + "?subject=S&body=B";

TEST(OpenListedUrl, AllowListThenHandlerThenLauncher) {
  struct Case {
    std::string name, handler, url, want;
    bool launched;
  };
  const Case cases[] = {
      {"site", "", kSiteLink, "opened", true},
      {"unlisted host", "x.desktop", "https://example.org/", "URL_NOT_ALLOWED", false},
      {"site in capitals", "x.desktop", "HTTPS://" + std::string(deployment::kSiteHost) + "/help", "URL_NOT_ALLOWED",
       false},
      {"tg with a handler", "org.telegram.desktop.desktop\n", kBotTg, "opened", true},
      {"tg with an empty answer", "", kBotTg, "NO_HANDLER", false},
      {"web form of the same bot without a handler", "", kBotWeb, "opened", true},
      {"mailto without a handler", " \n", kMailLink, "NO_HANDLER", false},
      {"mailto with a handler", "thunderbird.desktop", kMailLink, "opened", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDesktop test{c.handler};
    LinkDesktop desktop = test.desktop();
    EXPECT_EQ(outcome(open_listed_url(desktop, c.url)), c.want);
    EXPECT_EQ(test.launcher.launched, c.launched ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  }
}

TEST(OpenListedUrl, LauncherMessagePassesThrough) {
  TestDesktop test{"x.desktop"};
  test.launcher.failure = "Operation not supported";
  LinkDesktop desktop = test.desktop();
  EXPECT_EQ(outcome(open_listed_url(desktop, kSiteLink)), "Operation not supported");
}

TEST(OpenSupportReplyLink, Checks) {
  struct Case {
    std::string name, url;
    bool in_reply;
    std::string want;
  };
  const Case cases[] = {
      {"https link from support", "https://docs.example.org/fix", true, "opened"},
      {"not in a support reply", "https://docs.example.org/fix", false, "URL_NOT_ALLOWED"},
      {"http", "http://docs.example.org/", true, "URL_NOT_ALLOWED"},
      {"HTTPS in capitals", "HTTPS://docs.example.org/", true, "URL_NOT_ALLOWED"},
      {"2048 bytes", "https://d.example/" + std::string(2048 - 18, 'a'), true, "opened"},
      {"2049 bytes", "https://d.example/" + std::string(2049 - 18, 'a'), true, "URL_NOT_ALLOWED"},
      {"space", "https://d.example/a b", true, "URL_NOT_ALLOWED"},
      {"control", "https://d.example/a\x01", true, "URL_NOT_ALLOWED"},
      {"ideographic space", "https://d.example/a\u3000", true, "URL_NOT_ALLOWED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDesktop test{""};
    LinkDesktop desktop = test.desktop();
    EXPECT_EQ(outcome(open_support_reply_link(desktop, c.url, c.in_reply)), c.want);
    EXPECT_EQ(test.launcher.launched.size(), c.want == "opened" ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zorv::links
