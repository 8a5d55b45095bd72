// Starting sing-box on the tunnel configuration: its exact command line, the null device as its
// input and one pipe each for its output and its errors.
#pragma once

#include <string>
#include <vector>

#include "main/tunnel_child.hpp"
#include "process.hpp"
#include "result.hpp"
#include "sys/daemon_paths.hpp"

namespace zorv::helper {

// "run", "-c", <active config>, "-D", <state dir>, "--disable-color".
std::vector<std::string> sing_box_arguments(const DaemonPaths& paths);

struct SingBoxRun {
  TunnelChild child;
  UniqueFd stdout_pipe;
  UniqueFd stderr_pipe;
};

// Environment and working directory are the daemon's. Every descriptor of the daemon is
// close-on-exec, so sing-box holds nothing but its three streams. The error detail is the system
// error ("No such file or directory (os error 2)").
Result<SingBoxRun> launch_sing_box(ProcessRunner& runner, const std::string& program, const DaemonPaths& paths);

}  // namespace zorv::helper
