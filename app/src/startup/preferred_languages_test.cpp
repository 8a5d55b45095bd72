#include "startup/preferred_languages.hpp"

#include <gtest/gtest.h>

namespace zorv::startup {
namespace {

TEST(PreferredLanguages, FromLocaleNames) {
  const std::string_view names[] = {"pt_BR.UTF-8", "pt_BR", "pt", "sr_RS@latin", "C.UTF-8", "C", "POSIX", "pt"};
  EXPECT_EQ(preferred_languages(names), (std::vector<std::string>{"pt-BR", "pt", "sr-RS"}));
  EXPECT_TRUE(preferred_languages(std::span<const std::string_view>{}).empty());
}

}  // namespace
}  // namespace zorv::startup
