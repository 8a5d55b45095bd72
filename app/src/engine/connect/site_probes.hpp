// After an optimal connect: whether popular sites open through the new tunnel, remembered per
// network and server so that the next ranking on this network prefers servers that work.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "attempts/traffic_probe.hpp"
#include "select/stats.hpp"

namespace zorv::engine {

using attempts::TrafficProbe;

class Engine;

inline constexpr std::chrono::seconds kSiteProbeDelay{2};
inline constexpr std::chrono::seconds kSiteProbeTimeLimit{8};
inline constexpr std::uint32_t kMinSiteResults = 2;
// Poor results closer together than this count once.
inline constexpr std::int64_t kPoorRepeatGapMs = 3'600'000;

// youtube (204 only), whatsapp, roblox, instagram (any HTTP answer), in this order.
std::vector<TrafficProbe> site_probes();

// "<network profile id>|<server display name>", as the ranking reads it.
std::string site_mark_key(std::string_view network_profile_id, std::string_view node_name);

// Poor when fewer than half passed: poorTimes grows only for poor results an hour or more apart.
void mark_site_result(SiteMark& mark, std::uint32_t passed, std::uint32_t total, std::int64_t now_ms);

// Two seconds after the connect: the four site probes while `config_id` is still connected and
// all traffic goes through the tunnel, the mark of `node` on this network, then an unforced
// refresh of the server lists (whatever happened before).
asio::awaitable<void> run_network_profile_task(std::shared_ptr<Engine> engine, std::string config_id, std::string node);

}  // namespace zorv::engine
