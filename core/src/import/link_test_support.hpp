// Test-only helpers shared by the link handlers' tests.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import/config_payload.hpp"
#include "import/import_error.hpp"
#include "import/import_preview.hpp"

namespace zorv::importer::testing {

// Readable in a failure message, unlike the record itself.
inline std::string describe(const ImportError& error) {
  return std::string(import_error_code_name(error.code)) + " " + error.detail.value_or("(no detail)");
}

// The refusal's code name and detail, or "OK" for a preview: one comparable text.
inline std::string outcome(const ImportResult& got) {
  if (!got) return std::string(import_error_code_name(got.error().code)) + " " + got.error().detail.value_or("-");
  return "OK";
}

// A link and the payload and preview it must give.
struct PayloadCase {
  const char* name;
  std::string link;
  std::string config;  // the "config" object as compact sorted text
  std::string suggested_name;
  std::string display_name;
  std::vector<std::string> ignored;
  bool insecure = false;
};

// A link and the outcome() its refusal must give.
struct RefusalCase {
  const char* name;
  std::string link;
  std::string want;
};

// What any answer of an import must be, whatever the input: a refusal with a known code that the
// page can be sent, or a preview whose payload names its own transport, carries a config object
// and writes as JSON for the page and the store without throwing.
inline void expect_well_formed(const ImportResult& got) {
  if (!got) {
    EXPECT_LE(static_cast<int>(got.error().code), 9) << describe(got.error());
    EXPECT_NO_THROW((void)import_error_page_json(got.error()).dump());
    return;
  }
  const nlohmann::json& payload = got->payload;
  ASSERT_TRUE(payload.is_object());
  EXPECT_EQ(payload.value("transport", ""), transport_name(got->transport));
  EXPECT_TRUE(payload.contains("config") && payload.at("config").is_object());
  EXPECT_NO_THROW((void)import_preview_page_json(*got).dump());
  EXPECT_NO_THROW((void)payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
  EXPECT_NO_THROW((void)config_payload_text(payload));
}

// Feeds every prefix of a valid link, then prefixes with random tails drawn from the alphabet:
// damaged links must get a well-formed answer, never a crash.
template <class Import>
void feed_prefixes_and_random_tails(const std::string& link, std::string_view alphabet, unsigned seed,
                                    Import&& import) {
  for (std::size_t length = 0; length <= link.size(); ++length) {
    SCOPED_TRACE(link.substr(0, length));
    expect_well_formed(import(std::string_view(link).substr(0, length)));
  }
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 5000; ++round) {
    std::string text = link.substr(0, static_cast<std::size_t>(round) % link.size());
    for (int i = round % 24; i > 0; --i) text.push_back(alphabet[pick(random)]);
    SCOPED_TRACE(text);
    expect_well_formed(import(std::string_view(text)));
  }
}

}  // namespace zorv::importer::testing
