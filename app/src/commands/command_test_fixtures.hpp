// Small fixtures the command tests share: an installed application that the recommendation
// offers, a default route that makes the machine online.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/testing/engine_test_bed.hpp"

namespace zorv::commands::testing {

inline void write_fixture_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << text;
}

// A Moscow time zone and one desktop application: the recommendation offers "Firefox".
inline void install_recommended_app(zorv::engine::testing::EngineTestBed& bed) {
  bed.environment().set("TZ", ":Europe/Moscow").set("XDG_DATA_DIRS", "/usr/share").set("PATH", "/usr/bin");
  write_fixture_file(bed.root() / "usr/bin/firefox", "");
  write_fixture_file(bed.root() / "usr/share/applications/firefox.desktop",
                     "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox\n");
}

// A default route through eth0, whose link is up.
inline void bring_link_up(zorv::engine::testing::EngineTestBed& bed) {
  write_fixture_file(bed.paths().proc_net_route,
                     "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                     "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n");
  write_fixture_file(bed.paths().sys_class_net / "eth0" / "operstate", "up\n");
}

}  // namespace zorv::commands::testing
