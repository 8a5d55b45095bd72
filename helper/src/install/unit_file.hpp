// The systemd unit that runs the daemon, written byte for byte.
#pragma once

#include <filesystem>
#include <string_view>

#include "result.hpp"

namespace zorv::helper {

inline constexpr std::string_view kUnitFileText =
    "[Unit]\n"
    "Description=Zorv VPN tunnel helper\n"
    "After=network.target\n"
    "\n"
    "[Service]\n"
    "Type=simple\n"
    "ExecStart=/opt/zorv-vpn/zorv-vpn-helper serve\n"
    "Restart=on-failure\n"
    "RestartSec=2\n"
    "\n"
    "[Install]\n"
    "WantedBy=multi-user.target\n";

// Written in place: created with mode 0644, or truncated. The error detail is the system error.
Status write_unit_file(const std::filesystem::path& path);

}  // namespace zorv::helper
