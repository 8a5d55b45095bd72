#include "sys/log.hpp"

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

TEST(FormatLogLine, OnePrefixedLinePerMessage) {
  EXPECT_EQ(format_log_line("traffic counters unavailable"), "zorv-vpn-helper: traffic counters unavailable\n");
  // Outside text (a sing-box line, say) cannot start a line of its own.
  EXPECT_EQ(format_log_line("tunnel died\nzorv-vpn-helper: forged\r"),
            "zorv-vpn-helper: tunnel died zorv-vpn-helper: forged \n");
}

}  // namespace
}  // namespace zorv::helper
