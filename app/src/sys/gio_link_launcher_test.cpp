#include <gtest/gtest.h>

#include "sys/link_launcher.hpp"

namespace zorv::sys {
namespace {

TEST(GioLinkLauncher, AFailureCarriesTheLaunchersMessage) {
  GioLinkLauncher launcher;
  auto launched = launcher.launch("zorv-test-no-such-scheme:nothing");
  ASSERT_FALSE(launched);
  EXPECT_FALSE(launched.error().empty());
}

}  // namespace
}  // namespace zorv::sys
