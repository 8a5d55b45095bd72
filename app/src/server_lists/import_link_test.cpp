/*
 * Runs unwrap_import_link over one table of pasted texts, each paired with the address it must
 * give or with none. The rows cover the bare https form, the deep-link form and the refusals, and
 * one loop checks them in order.
 */
#include "server_lists/import_link.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorv::server_lists {
namespace {

TEST(UnwrapImportLink, PlainAndWrappedAddresses) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  };
  const std::string long_link = "https://lists.example/" + std::string(4096 - 22, 'a');
  // "+" in the deep-link row stays "+": the escapes are undone but a plus is not read as a space.
  // The last row is escaped twice, so "%253A" becomes "%3A" and then ":" as the two links are
  // unwrapped.
  const Case cases[] = {
      {"plain", "https://lists.example/sub?x=1", "https://lists.example/sub?x=1"},
      {"mark and white space around", "\xEF\xBB\xBF  https://lists.example/a \n", "https://lists.example/a"},
      {"explicit port", "https://lists.example:8443/a", "https://lists.example:8443/a"},
      {"upper-case scheme rewritten", "HTTPS://Lists.Example/A", "https://Lists.Example/A"},
      {"mixed-case scheme", "Https://lists.example/a", std::nullopt},
      {"http", "http://lists.example/a", std::nullopt},
      {"user information", "https://user@lists.example/a", std::nullopt},
      {"@ after the authority is fine", "https://lists.example/a@b", "https://lists.example/a@b"},
      {"empty host", "https://:443/a", std::nullopt},
      {"underscore in the host", "https://my_lists.example/a", std::nullopt},
      {"white space inside", "https://lists.example/a b", std::nullopt},
      {"4096 characters", long_link, long_link},
      {"4097 characters", long_link + "b", std::nullopt},
      {"deep link, second parameter", "zorv://import?name=x&url=https%3A%2F%2Flists.example%2Fs%3Fa%3D1+2",
       "https://lists.example/s?a=1+2"},
      {"deep link without url", "zorv://import?name=x", std::nullopt},
      {"deep link, broken escape", "zorv://import?url=https%3A%2", std::nullopt},
      {"deep link, escape that is not UTF-8", "zorv://import?url=https://lists.example/%FF", std::nullopt},
      {"deep link, upper case", "ZORV://import?url=https://lists.example/a", std::nullopt},
      {"deep link around a deep link", "zorv://import?url=zorv%3A%2F%2Fimport%3Furl%3Dhttps%253A%252F%252Fl.example",
       "https://l.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unwrap_import_link(c.text), c.want);
  }
}

}  // namespace
}  // namespace zorv::server_lists
