// The fixture every window test derives from: one private X server per test suite; a test skips, saying
// why, when the server could not start.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "window_harness.hpp"

namespace zorv::window_test {

// The driven builds the window tests start: over the stand-in page, and over the program's own page.
inline const std::string kDriven = ZORV_DRIVEN_BINARY;
inline const std::string kDrivenUi = ZORV_DRIVEN_UI_BINARY;

class XvfbSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override {
    if (xvfb_->display().empty()) GTEST_SKIP() << "Xvfb did not start (scripts/install_packages.sh installs it)";
  }

  inline static Xvfb* xvfb_ = nullptr;
};

}  // namespace zorv::window_test
