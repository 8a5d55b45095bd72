// "install": puts the daemon and sing-box under /opt/zorv-vpn, writes the unit and (re)starts the
// service. Nothing is undone on failure; running it again repairs whatever a failed run left.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "process.hpp"
#include "result.hpp"

namespace zorv::helper {

struct InstallPaths {
  std::filesystem::path target_dir = "/opt/zorv-vpn";
  std::filesystem::path unit_file = "/etc/systemd/system/zorv-vpn-helper.service";
};

inline constexpr std::string_view kServiceName = "zorv-vpn-helper.service";

// The steps up to the last systemctl run. The error detail is the text after "install failed: ".
// source_dir empty: the directory of the running program.
Status install_helper(const std::optional<std::filesystem::path>& source_dir, ProcessRunner& runner,
                      const InstallPaths& paths = {});

// Prints "installed" or "install failed: <text>" and gives the exit status (0 or 1).
int run_installer(const std::optional<std::filesystem::path>& source_dir, ProcessRunner& runner,
                  const InstallPaths& paths = {});

}  // namespace zorv::helper
