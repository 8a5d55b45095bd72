/*
 * Covers the probes from their definition to the verdict: the fixed list, single requests against
 * faked hosts, the wrapper that uses the engine's client, and the judging of hand-made results.
 * The request tests use the real clock where elapsed time matters, and the engine test uses the
 * bed's standing clock. The verdict tests need no network, since the judge sees nothing but the
 * results.
 */
#include "engine/connect/traffic_probes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/testing/engine_test_bed.hpp"

namespace zorv::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTestBed;
using zorv::testing::FakeReply;

TEST(TrafficProbeList, FixedNamesPathsAndRanges) {
  const auto base = base_traffic_probes();
  ASSERT_EQ(base.size(), 3u);
  // Compares the end of the address, so the host is left open while scheme, path and status range
  // are fixed.
  const auto check = [](const TrafficProbe& probe, std::string_view name, std::string_view path, int min, int max) {
    SCOPED_TRACE(name);
    EXPECT_EQ(probe.name, name);
    EXPECT_TRUE(probe.url.starts_with("https://"));
    EXPECT_TRUE(probe.url.ends_with(path));
    EXPECT_EQ(probe.min_status, min);
    EXPECT_EQ(probe.max_status, max);
  };
  check(base[0], "google_204", "/generate_204", 204, 204);
  check(base[1], "cloudflare_trace", "/cdn-cgi/trace", 200, 399);
  check(base[2], "apple_captive", "/library/test/success.html", 200, 299);
  check(youtube_probe(), "youtube", "/generate_204", 204, 204);
}

TEST(ProbeUrl, OutcomeByStatusOrByWhereItFailed) {
  EngineTestBed bed;
  FakeReply portal_redirect = FakeReply::with(302);
  // The target is a second faked host that is up, so a followed redirect would show as a request
  // there.
  portal_redirect.headers = {{"Location", "https://p2.zorv.test/login"}};
  FakeReply stalled = FakeReply::with(204);
  // Longer than the 500 ms limit used for it below, so the limit ends the request and not the
  // reply.
  stalled.delay = 3s;
  {
    auto& probes = bed.service("p1.zorv.test");
    probes.on("GET", "/generate_204", FakeReply::with(204));
    probes.on("GET", "/portal", FakeReply::with(200, "<html>sign in</html>"));
    probes.on("GET", "/redirect", portal_redirect);
    probes.on("GET", "/stall", stalled);
  }
  auto& login = bed.service("p2.zorv.test");
  bed.refuse("p3.zorv.test");
  auto client = bed.make_http_client(api::kProbeClientSettings);
  // The real clock, because the stalled request is later checked for how long it took.
  const SystemClock clock;

  struct Case {
    const char* name;
    TrafficProbe probe;
    std::string_view outcome;
    bool ok;
  };
  // The same replies are tried against different ranges: 302 passes for 200 to 399 and fails for
  // 200 to 299, so the range decides and not the kind of reply. The last two cases give no status
  // and end in an outcome word.
  const Case cases[] = {
      {"204 passes google_204", {"google_204", "https://p1.zorv.test/generate_204", 204, 204}, "204", true},
      {"a portal page fails google_204", {"google_204", "https://p1.zorv.test/portal", 204, 204}, "200", false},
      {"302 passes cloudflare_trace", {"cloudflare_trace", "https://p1.zorv.test/redirect", 200, 399}, "302", true},
      {"302 fails apple_captive", {"apple_captive", "https://p1.zorv.test/redirect", 200, 299}, "302", false},
      {"refused", {"google_204", "https://p3.zorv.test/generate_204", 204, 204}, "connect", false},
      {"not an address", {"youtube", "not a url", 204, 204}, "request", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeResult result = bed.run(probe_url(*client, clock, c.probe, 2s));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.target, c.probe.name);
    EXPECT_GE(result.ms, 0);
  }
  EXPECT_EQ(login.request_count(), 0u) << "the redirect must stay the probe's status";

  const ProbeResult stall =
      bed.run(probe_url(*client, clock, {"google_204", "https://p1.zorv.test/stall", 204, 204}, 500ms));
  EXPECT_EQ(stall.outcome, "timeout");
  EXPECT_FALSE(stall.ok);
  // The lower bound leaves some room for timer inaccuracy around 500 ms; the upper one stays below
  // the 3 s delay, which shows that the reply was not waited for.
  EXPECT_GE(stall.ms, 450);
  EXPECT_LT(stall.ms, 2500);
}

// Compares the whole result. The time is exactly 0 because both readings come from the engine's
// clock, which the test does not move.
TEST(ProbeAttemptTrafficTask, ProbesThroughTheEnginesClient) {
  EngineTestBed bed;
  bed.service("p1.zorv.test").on("GET", "/generate_204", FakeReply::with(204));
  auto engine = bed.make_engine();
  const ProbeResult result =
      bed.run(probe_attempt_traffic_task(engine, {"google_204", "https://p1.zorv.test/generate_204", 204, 204}, 2s));
  EXPECT_EQ(result, (ProbeResult{"204", "google_204", 0, true})) << "the fake clock stands still";
}

TEST(JudgeTrafficProbes, TwoOfTheBaseThreeAndYoutubeWhenStrict) {
  struct Case {
    const char* name;
    std::vector<ProbeResult> results;
    bool strict;
    bool want;
  };
  // The outcome text is the same for each name, as the verdict goes by ok, name and time.
  const auto pass = [](std::string_view target, std::int64_t ms) {
    return ProbeResult{"204", std::string(target), ms, true};
  };
  // 8000 ms is within the limit, so such a result can fail the verdict only through ok.
  const auto fail = [](std::string_view target) { return ProbeResult{"timeout", std::string(target), 8000, false}; };
  // The cases pair each rule with its near miss: two names against one name twice, 15000 against
  // 15001, youtube in time against youtube late. In "a later round passes a name", google_204
  // fails first and passes later, which still makes two names with cloudflare_trace.
  const Case cases[] = {
      {"no results", {}, false, false},
      {"one base name counts, the other too slow",
       {pass("google_204", 300), pass("cloudflare_trace", 16000), fail("apple_captive")},
       false,
       false},
      {"two base names", {pass("google_204", 300), pass("apple_captive", 900)}, false, true},
      {"strict without youtube", {pass("google_204", 300), pass("apple_captive", 900)}, true, false},
      {"strict with youtube",
       {pass("google_204", 300), pass("apple_captive", 900), pass("youtube", 15000)},
       true,
       true},
      {"strict with youtube too slow",
       {pass("google_204", 300), pass("apple_captive", 900), pass("youtube", 15001)},
       true,
       false},
      {"youtube ignored when not strict",
       {pass("google_204", 300), pass("apple_captive", 900), fail("youtube")},
       false,
       true},
      {"youtube alone, strict", {pass("youtube", 100)}, true, false},
      {"youtube alone, not strict", {pass("youtube", 100)}, false, false},
      {"15000 counts, 15001 does not", {pass("google_204", 15000), pass("apple_captive", 15001)}, false, false},
      {"exactly 15000 twice", {pass("google_204", 15000), pass("cloudflare_trace", 15000)}, false, true},
      {"negative times count", {pass("google_204", -5), pass("cloudflare_trace", -1)}, false, true},
      {"a later round passes a name",
       {fail("google_204"), pass("cloudflare_trace", 10), pass("google_204", 20)},
       false,
       true},
      {"one name twice is one name", {pass("google_204", 10), pass("google_204", 20)}, false, false},
      {"names are exact", {pass("Google_204", 10), pass("cloudflare", 20), pass("apple_captive", 5)}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Results are judged in the order listed, but the verdict does not depend on it, since it only
    // asks whether a passing result exists for a name.
    EXPECT_EQ(judge_traffic_probes(c.results, c.strict), c.want);
  }
}

}  // namespace
}  // namespace zorv::engine
