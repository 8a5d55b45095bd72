// Test-only helpers shared by the link handlers' tests.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "import/import_error.hpp"

namespace zorv::importer::test_support {

// Readable in a failure message, unlike the record itself.
inline std::string describe(const ImportError& error) {
  return std::string(import_error_code_name(error.code)) + " " + error.detail.value_or("(no detail)");
}

// Feeds every prefix of a valid link, then prefixes with random tails drawn from the alphabet:
// damaged links must get an answer, never a crash.
template <class Import>
void feed_prefixes_and_random_tails(const std::string& link, std::string_view alphabet, unsigned seed,
                                    Import&& import) {
  for (std::size_t length = 0; length <= link.size(); ++length) {
    (void)import(std::string_view(link).substr(0, length));
  }
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 5000; ++round) {
    std::string text = link.substr(0, static_cast<std::size_t>(round) % link.size());
    for (int i = round % 24; i > 0; --i) text.push_back(alphabet[pick(random)]);
    (void)import(std::string_view(text));
  }
}

}  // namespace zorv::importer::test_support
