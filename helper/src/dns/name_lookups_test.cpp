#include "dns/name_lookups.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

using namespace std::chrono_literals;

// Look-ups that block until the test opens the gate, counting how many run at once. Held by the
// look-up threads too, which may outlive a call.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> asked{0};

  void open() {
    {
      std::scoped_lock lock{mutex};
      opened = true;
    }
    opened_cv.notify_all();
  }
};

NameLookup gated(const std::shared_ptr<Gate>& gate) {
  return [gate](const std::string&) {
    const int now = ++gate->running;
    int peak = gate->peak.load();
    while (now > peak && !gate->peak.compare_exchange_weak(peak, now)) {
    }
    ++gate->asked;
    std::unique_lock lock{gate->mutex};
    gate->opened_cv.wait(lock, [&] { return gate->opened; });
    --gate->running;
    return std::vector<IpAddress>{IpAddress::v4(203, 0, 113, 1)};
  };
}

std::vector<std::string> names(int count, const std::string& prefix) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

TEST(NameLookups, DistinctNamesEachOnceAtMostEightAtATime) {
  std::vector<std::string> wanted = names(20, "host");
  wanted.insert(wanted.end(), {"host3", "host3", "none"});
  constexpr int kDistinctNames = 21;
  // Each look-up is held until eight run at once or every name has been asked (at most 5 s in
  // all), so the peak shows the limit in use rather than how threads happened to be scheduled.
  std::mutex held_mutex;
  std::condition_variable held_changed;
  int running = 0, peak = 0, asked = 0;
  const auto hold_limit = std::chrono::steady_clock::now() + 5s;
  NameLookups lookups([&](const std::string& name) {
    std::unique_lock lock{held_mutex};
    peak = std::max(peak, ++running);
    ++asked;
    held_changed.notify_all();
    held_changed.wait_until(lock, hold_limit, [&] { return peak >= 8 || asked == kDistinctNames; });
    --running;
    if (name.starts_with("none")) return std::vector<IpAddress>{};
    return std::vector<IpAddress>{IpAddress::v4(203, 0, 113, 2)};
  });
  const ResolvedNames resolved = lookups.resolve(wanted);
  EXPECT_EQ(resolved.size(), 20u);
  EXPECT_EQ(resolved.count("none"), 0u);
  std::scoped_lock lock{held_mutex};
  EXPECT_EQ(asked, kDistinctNames);
  EXPECT_EQ(peak, 8);  // the limit, reached: fewer would mean look-ups wait for no reason
}

TEST(NameLookups, WhatIsLateIsUnresolvedAndItsSlotComesBackWhenItEnds) {
  const auto gate = std::make_shared<Gate>();
  NameLookups lookups(gated(gate), 500ms);

  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(lookups.resolve(names(10, "slow")).empty());
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 500ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(gate->asked.load(), 8) << "two names never got a slot";

  // The eight hung look-ups still hold every slot: the next call cannot start one.
  EXPECT_TRUE(lookups.resolve({"next"}).empty());
  EXPECT_EQ(gate->asked.load(), 8);

  gate->open();
  const ResolvedNames later = lookups.resolve({"next"});
  EXPECT_EQ(later.count("next"), 1u);
  EXPECT_LE(gate->peak.load(), 8);
}

}  // namespace
}  // namespace zorv::helper
