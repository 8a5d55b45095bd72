// Where the daemon finds sing-box.
#include "main/serve.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zorv::helper {
namespace {

TEST(ChooseSingBoxPath, OneChoiceNoFallbackChain) {
  struct Case {
    const char* name;
    const char* override_value;
    std::optional<std::filesystem::path> own;
    std::string want;
  };
  const Case cases[] = {
      {"override taken as given", "relative/sing-box", "/opt/zorv-vpn/zorv-vpn-helper", "relative/sing-box"},
      {"empty override is still an override", "", "/opt/zorv-vpn/zorv-vpn-helper", ""},
      {"override not UTF-8 is ignored", "/x\xff", "/opt/zorv-vpn/zorv-vpn-helper", "/opt/zorv-vpn/sing-box"},
      {"beside the program", nullptr, "/opt/zorv-vpn/zorv-vpn-helper", "/opt/zorv-vpn/sing-box"},
      {"program in the root directory", nullptr, "/zorv-vpn-helper", "/sing-box"},
      {"own path unknown", nullptr, std::nullopt, "/usr/lib/zorv-vpn/sing-box"},
      {"own path without a parent", nullptr, "zorv-vpn-helper", "/usr/lib/zorv-vpn/sing-box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_sing_box_path(c.override_value, c.own), c.want);
  }
}

}  // namespace
}  // namespace zorv::helper
