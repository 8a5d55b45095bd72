// The daemon's fixed places. Production uses standard(); unit tests put everything under a temp
// root so that nothing outside it is touched.
#pragma once

#include <filesystem>
#include <string>

namespace zorv::helper {

struct DaemonPaths {
  std::filesystem::path run_dir;    // socket and tunnel configuration
  std::filesystem::path state_dir;  // sing-box's working directory (its -D argument)
  std::filesystem::path socket;
  std::filesystem::path active_config;  // the sing-box configuration of the current tunnel
  std::filesystem::path net_class_dir;  // where the tunnel interface shows up

  static DaemonPaths standard();
  // The same layout below root ("/" gives standard()).
  static DaemonPaths under(const std::filesystem::path& root);

  std::filesystem::path tunnel_interface() const;
};

}  // namespace zorv::helper
