// The system files and directories zorv-vpn reads, in one place so that tests can put them all
// under a temporary root (as the daemon does with DaemonPaths::under).
#pragma once

#include <filesystem>
#include <optional>

#include "sys/environment.hpp"

namespace zorv::sys {

struct SystemPaths {
  std::filesystem::path proc_net_route;  // the kernel's IPv4 routing table
  std::filesystem::path proc_net_arp;    // the neighbour table
  std::filesystem::path sys_class_net;   // one directory per network interface
  std::filesystem::path os_release;
  std::filesystem::path helper_socket;  // the daemon's request socket
  // The XDG cache base; pictures go below it. None without an absolute XDG_CACHE_HOME or a home
  // directory: the pictures are then not cached at all rather than put in a folder that every
  // account on the machine can write to.
  std::optional<std::filesystem::path> cache_home;

  // The real places, the cache base chosen by choose_cache_home.
  static SystemPaths standard(const Environment& environment);
  // The same layout below `root`, with the cache base at <root>/cache.
  static SystemPaths under(const std::filesystem::path& root);
};

// XDG_CACHE_HOME when it is an absolute path; else the home directory (HOME when set and not
// empty, else the account's) joined with ".cache"; else none.
std::optional<std::filesystem::path> choose_cache_home(const Environment& environment);

}  // namespace zorv::sys
