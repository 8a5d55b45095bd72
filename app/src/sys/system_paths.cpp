#include "sys/system_paths.hpp"

#include "helper_protocol/records.hpp"
#include "sys/xdg_base_dir.hpp"

namespace zorv::sys {
namespace {

SystemPaths with_root(const std::filesystem::path& root, std::optional<std::filesystem::path> cache_home) {
  const std::filesystem::path socket{helper_protocol::kSocketPath};
  return SystemPaths{
      .proc_net_route = root / "proc/net/route",
      .proc_net_arp = root / "proc/net/arp",
      .sys_class_net = root / "sys/class/net",
      .os_release = root / "etc/os-release",
      .helper_socket = root / socket.relative_path(),
      .cache_home = std::move(cache_home),
  };
}

}  // namespace

std::optional<std::filesystem::path> choose_cache_home(const Environment& environment) {
  return xdg_base_dir(environment, "XDG_CACHE_HOME", ".cache");
}

SystemPaths SystemPaths::standard(const Environment& environment) {
  return with_root("/", choose_cache_home(environment));
}

SystemPaths SystemPaths::under(const std::filesystem::path& root) { return with_root(root, root / "cache"); }

}  // namespace zorv::sys
