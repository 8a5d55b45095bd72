#include "sys/daemon_paths.hpp"

#include "mapper/singbox_document.hpp"

namespace zorv::helper {

DaemonPaths DaemonPaths::standard() { return under("/"); }

DaemonPaths DaemonPaths::under(const std::filesystem::path& root) {
  DaemonPaths paths;
  paths.run_dir = root / "run/zorv-vpn";
  paths.state_dir = root / "var/lib/zorv-vpn";
  paths.socket = paths.run_dir / "helper.sock";
  paths.active_config = paths.run_dir / "active.json";
  paths.net_class_dir = root / "sys/class/net";
  return paths;
}

std::filesystem::path DaemonPaths::tunnel_interface() const {
  return net_class_dir / std::string(mapper::kTunInterfaceName);
}

}  // namespace zorv::helper
