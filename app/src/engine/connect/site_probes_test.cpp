/*
 * Checks the site marks at two levels: mark_site_result is called directly with fixed times, and
 * the whole task runs in an engine whose four sites are faked. For the task tests, SiteBed sets up
 * the replies, connect_view plays the connected state, run_task carries the task past its pause,
 * and marks() reads back what reached the store. The view has to be set before run_task, because
 * the task compares it with the configuration it was started for.
 */
#include "engine/connect/site_probes.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/testing/engine_test_bed.hpp"

namespace zorv::engine {
namespace {

using testing::EngineTestBed;
using zorv::testing::FakeReply;

constexpr std::int64_t kT0 = 1'700'000'000'000;
constexpr std::int64_t kMinute = 60'000;

// One mark is carried through the steps, so each expectation also depends on the results before
// it.
TEST(MarkSiteResult, OpenedOrPoorWithTheHourRule) {
  SiteMark mark;
  mark_site_result(mark, 2, 4, kT0);
  EXPECT_EQ(mark, (SiteMark{.opened_at = kT0})) << "2 of 4 is at least half";

  // A poor result drops opened_at: the expected mark names only the poor fields, and the
  // comparison covers the whole struct.
  mark_site_result(mark, 1, 4, kT0);
  EXPECT_EQ(mark, (SiteMark{.poor_at = kT0, .poor_times = 1}));
  mark_site_result(mark, 0, 3, kT0 + 30 * kMinute);
  EXPECT_EQ(mark, (SiteMark{.poor_at = kT0 + 30 * kMinute, .poor_times = 1})) << "30 min later: poorAt moves";
  // The gap runs from the previous poor result, which moved to minute 30: 90 - 30 = 60 minutes is
  // exactly kPoorRepeatGapMs, so the limit itself counts as a new time.
  mark_site_result(mark, 1, 4, kT0 + 90 * kMinute);
  EXPECT_EQ(mark, (SiteMark{.poor_at = kT0 + 90 * kMinute, .poor_times = 2})) << "an hour after the last";

  // This is the largest 32-bit unsigned value; the count has to stay there, as one more would wrap
  // it to 0 and make the worst server look new.
  SiteMark saturated{.poor_at = kT0, .poor_times = 4'294'967'295u};
  mark_site_result(saturated, 0, 2, kT0 + 61 * kMinute);
  EXPECT_EQ(saturated.poor_times, 4'294'967'295u);

  mark_site_result(mark, 3, 4, kT0 + 100 * kMinute);
  EXPECT_EQ(mark, (SiteMark{.opened_at = kT0 + 100 * kMinute})) << "opened clears the poor marks";
}

struct SiteBed {
  EngineTestBed bed;
  std::shared_ptr<Engine> engine;

  // youtube answers `youtube_status`, whatsapp 200, roblox and instagram refuse.
  explicit SiteBed(std::uint16_t youtube_status) {
    bed.service("www.youtube.com").on("GET", "/generate_204", FakeReply::with(youtube_status));
    // Any HTTP answer counts as opened for this site, so a redirect passes and the youtube status
    // alone decides between 2 of 4 and 1 of 4.
    bed.service("web.whatsapp.com").on("GET", "/", FakeReply::with(302));
    bed.refuse("www.roblox.com");
    bed.refuse("www.instagram.com");
    engine = bed.make_engine();
  }

  // Changes only the view the task looks at; no tunnel is started.
  void connect_view(std::string config_id) {
    engine->with_view([&](ConnectionView& view) {
      view.status = ConnectionStatus::kConnected;
      view.config_id = std::move(config_id);
    });
  }

  // The task, past its 2 s wait.
  void run_task(std::string config_id, std::string node) {
    // The task sleeps on the bed's clock, which moves only when told to, so it runs on another
    // thread while this one advances the time.
    auto done = std::async(std::launch::async,
                           [&] { bed.run(run_network_profile_task(engine, std::move(config_id), std::move(node))); });
    // The clock may move only once the task is asleep; moved earlier, the 2000 ms would be gone
    // before the wait began and it would not end.
    ASSERT_TRUE(bed.clock().wait_for_sleepers(1));
    bed.clock().advance_ms(2'000);
    done.get();
  }

  SiteMarkMap marks() {
    return engine->with_store([](const store::StoreState& state) { return state.data.site_marks; });
  }

  // Uses the network detected at run time, so no test depends on a fixed network id. Detection
  // must yield a profile, since its result is dereferenced.
  std::string key_of(std::string_view node) {
    return site_mark_key(detect_network_profile(engine->paths(), engine->vault_key())->id, node);
  }
};

TEST(NetworkProfileTask, MarksTheNodeOnThisNetwork) {
  {
    SiteBed site{204};
    site.connect_view("list:1:a");
    site.run_task("list:1:a", "🇩🇪 Germany 1");
    const SiteMarkMap marks = site.marks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks.at(site.key_of("🇩🇪 Germany 1")).opened_at) << "youtube and whatsapp: 2 of 4";
  }
  {
    // A 200 is an answer but not the required 204, which leaves whatsapp as the one pass: 1 of 4
    // is under half.
    SiteBed site{200};
    site.connect_view("list:1:a");
    site.run_task("list:1:a", "");
    const SiteMarkMap marks = site.marks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.at(site.key_of("")).poor_times, 1u) << "youtube needs 204: 1 of 4; the key ends in \"|\"";
  }
}

// The task is started for "list:1:a" in each case; what differs is the state it finds after the
// pause.
TEST(NetworkProfileTask, NoProbeOnceTheConnectionMovedOn) {
  struct Case {
    const char* name;
    std::optional<std::string> connected_config;
    bool split_apps;
  };
  const Case cases[] = {
      {"disconnected within 2 s", std::nullopt, false},
      {"another configuration connected", "list:1:b", false},
      {"split tunnelling on", "list:1:a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SiteBed site{204};
    if (c.connected_config) site.connect_view(*c.connected_config);
    if (c.split_apps) {
      // Sets the switch and adds an application, so split tunnelling is really in effect while the
      // connected configuration still matches.
      site.engine->with_store([](store::StoreState& state) {
        state.data.app_split.enabled = true;
        state.data.app_split.apps.push_back(
            store::AppEntry{.id = "firefox", .name = "Firefox", .path = "/usr/bin/firefox"});
      });
    }
    site.run_task("list:1:a", "node");
    EXPECT_TRUE(site.marks().empty());
    // An empty mark map alone could also mean that results were thrown away; the request count
    // shows that no probe went out.
    EXPECT_EQ(site.bed.service("www.youtube.com").request_count(), 0u);
  }
}

}  // namespace
}  // namespace zorv::engine
