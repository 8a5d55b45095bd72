// The one object that "serve" makes at start-up and every daemon thread shares for the life of
// the process: the sing-box path, the tunnel state under its lock, and the seams through which the
// tunnel touches the system. Each run of sing-box keeps its own output (tunnel/tunnel_run.hpp).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "clock.hpp"
#include "counters/traffic_counters.hpp"
#include "dns/name_lookups.hpp"
#include "dns/tunnel_dns.hpp"
#include "process.hpp"
#include "sleeper.hpp"
#include "sys/daemon_paths.hpp"
#include "sys/host_resolver.hpp"
#include "sys/log.hpp"
#include "system_name_lookup.hpp"
#include "tunnel/tunnel_state.hpp"

namespace zorv::helper {

struct HelperSeams {
  ProcessRunner& runner;
  Logger& log;
  const Clock& clock;
  Sleeper& sleeper;
  DaemonPaths paths;
  NameLookup lookup_name = lookup_with_system_resolver;              // one server name to its addresses
  std::chrono::milliseconds name_lookup_budget = kNameLookupBudget;  // for all names of one start
  std::vector<std::string> nft_candidates = kNftCandidates;
  std::vector<std::string> resolvectl_candidates = kResolvectlCandidates;
};

struct HelperContext {
  HelperContext(std::string sing_box_path, HelperSeams seams)
      : sing_box_path(std::move(sing_box_path)),
        runner(seams.runner),
        log(seams.log),
        clock(seams.clock),
        sleeper(seams.sleeper),
        paths(std::move(seams.paths)),
        resolvectl_candidates(std::move(seams.resolvectl_candidates)),
        name_lookups(std::move(seams.lookup_name), seams.name_lookup_budget),
        counters(seams.runner, seams.log, std::move(seams.nft_candidates)) {}
  HelperContext(const HelperContext&) = delete;
  HelperContext& operator=(const HelperContext&) = delete;

  const std::string sing_box_path;
  ProcessRunner& runner;
  Logger& log;
  const Clock& clock;
  Sleeper& sleeper;
  const DaemonPaths paths;
  const std::vector<std::string> resolvectl_candidates;
  NameLookups name_lookups;
  TrafficCounters counters;

  // The operation lock: held for a whole start, a whole stop, each status and each monitor pass,
  // so requests run one after the other. A run's ring lock may be taken while it is held, never
  // the other way round.
  std::mutex state_mutex;
  TunnelState tunnel;  // guarded by state_mutex
};

}  // namespace zorv::helper
