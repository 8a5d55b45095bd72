// The systemd unit as the installer writes it, byte for byte.
#include "install/unit_file.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "fd_io.hpp"
#include "testing/temp_root.hpp"

namespace zorv::helper {
namespace {

TEST(WriteUnitFile, ExactBytesReplacingOtherContent) {
  zorv::testing::TempRoot root;
  const std::filesystem::path unit = root / "zorv-vpn-helper.service";
  std::ofstream(unit) << std::string(1000, '#');
  ASSERT_TRUE(write_unit_file(unit).ok());
  const auto written = read_file(unit);
  ASSERT_TRUE(written);
  // Written out here rather than taken from the code, so a change to the unit shows up as a failure.
  EXPECT_EQ(*written,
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
            "WantedBy=multi-user.target\n");
  EXPECT_EQ(written->size(), 202u);
  EXPECT_FALSE(write_unit_file(root / "missing" / "unit").ok());
}

}  // namespace
}  // namespace zorv::helper
