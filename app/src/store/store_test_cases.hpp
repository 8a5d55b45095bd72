// Test tables for record forms: a JSON text, and the text it is written back as (or a failure).
#pragma once

#include <span>
#include <string_view>

#include <gtest/gtest.h>

#include "store/store_codec.hpp"

namespace zorv::store::testing {

inline constexpr std::string_view kFails = "";

struct FormCase {
  std::string_view name;
  std::string_view input;
  std::string_view written;  // kFails: the read must fail
};

template <class T>
void expect_form_cases(std::span<const FormCase> cases) {
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_store_text_as<T>(c.input);
    if (c.written.empty()) {
      EXPECT_FALSE(read.ok()) << "read: " << write_store_text(*read);
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.error().detail;
    const std::string written = write_store_text(*read);
    EXPECT_EQ(written, c.written);
    // What is written reads back to the same value.
    auto again = read_store_text_as<T>(written);
    ASSERT_TRUE(again.ok()) << again.error().detail;
    EXPECT_TRUE(*again == *read);
  }
}

}  // namespace zorv::store::testing
