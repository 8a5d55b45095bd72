// The one object that "serve" makes at start-up and every daemon thread shares for the life of
// the process: the sing-box path, the output ring and the tunnel state under its lock, plus the
// seams through which the tunnel touches the system.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "clock.hpp"
#include "main/output_ring.hpp"
#include "main/traffic_counters.hpp"
#include "main/tunnel_state.hpp"
#include "mapper/server_host.hpp"
#include "process.hpp"
#include "sys/daemon_paths.hpp"
#include "sys/log.hpp"

namespace zorv::helper {

struct HelperSeams {
  ProcessRunner& runner;
  Logger& log;
  const Clock& clock;
  DaemonPaths paths;
  mapper::HostResolver resolve_host;  // what the mapper calls for each server host
  std::vector<std::string> nft_candidates = kNftCandidates;
};

struct HelperContext {
  HelperContext(std::string sing_box_path, HelperSeams seams)
      : sing_box_path(std::move(sing_box_path)),
        runner(seams.runner),
        log(seams.log),
        clock(seams.clock),
        paths(std::move(seams.paths)),
        resolve_host(std::move(seams.resolve_host)),
        counters(seams.runner, seams.log, std::move(seams.nft_candidates)) {}
  HelperContext(const HelperContext&) = delete;
  HelperContext& operator=(const HelperContext&) = delete;

  const std::string sing_box_path;
  const std::shared_ptr<OutputRing> output_ring = std::make_shared<OutputRing>();

  ProcessRunner& runner;
  Logger& log;
  const Clock& clock;
  const DaemonPaths paths;
  const mapper::HostResolver resolve_host;
  TrafficCounters counters;

  // The operation lock: held for a whole start, a whole stop, each status and each monitor pass,
  // so requests run one after the other. The ring's lock may be taken while it is held, never the
  // other way round.
  std::mutex state_mutex;
  TunnelState tunnel;  // guarded by state_mutex
};

}  // namespace zorv::helper
