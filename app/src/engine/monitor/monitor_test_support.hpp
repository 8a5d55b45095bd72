// What the monitor's tests share: an engine whose view says connected, a running fake tunnel,
// and ticks run from the test thread while the clock is moved on.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "engine/monitor/loop.hpp"
#include "engine/testing/engine_test_bed.hpp"

namespace zorv::engine::testing {

// The view connected to `config_id` since `connected_at`, armed or not for the traffic check.
inline void show_connected(Engine& engine, std::string config_id, std::int64_t connected_at, bool armed) {
  engine.with_view([&](ConnectionView& view) {
    view.status = ConnectionStatus::kConnected;
    view.config_id = std::move(config_id);
    view.connected_at = connected_at;
  });
  engine.with_traffic_check([armed](TrafficCheck& check) { check = TrafficCheck{.armed = armed}; });
}

// Has the fake daemon run a tunnel, as a connect would have.
inline void start_fake_tunnel(testing::EngineTestBed& bed, Engine& engine) {
  (void)bed.helper();  // the fake daemon listens from its first use
  helper_protocol::HelperRequest start = helper_protocol::HelperRequest::start_with(
      {{"transport", "xray"}, {"config", nlohmann::json::object()}}, "session-1", {});
  (void)bed.run(engine.call_helper(std::move(start)));
}

// Tests use ticks without a catalogue sync (not 1, not a multiple of 600) unless they map the API
// hosts: the built-in ones are real names.
inline void tick(testing::EngineTestBed& bed, Engine& engine, std::uint64_t n) { bed.run(monitor_tick(engine, n)); }

inline store::Selection imported_selection() { return store::Selection::imported("list:1:a"); }

}  // namespace zorv::engine::testing
