/*
 * Runs a table of JSON texts through the argument reader, where an empty `want` means the text
 * must be refused with a reason that isn't empty.
 */
#include "commands/import_source_argument.hpp"

#include <gtest/gtest.h>

namespace zorv::commands {
namespace {

TEST(ImportSourceArgument, OnlyTheFiveNamesAsStrings) {
  struct Case {
    std::string_view name, json;
    std::optional<ImportSource> want;
  };
  const Case cases[] = {
      {"file", R"("FILE")", ImportSource::kFile},
      {"manual", R"("MANUAL")", ImportSource::kManual},
      {"lower case", R"("qr")", std::nullopt},
      {"the store's tagged form", R"({"FILE":null})", std::nullopt},
      {"number", "1", std::nullopt},
      {"null", "null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ImportSource> source = read_import_source_argument(nlohmann::json::parse(c.json));
    // A mismatch must stop the test here, since a source read where none was wanted would
    // dereference an empty `want` below.
    ASSERT_EQ(source.ok(), c.want.has_value());
    if (source) {
      EXPECT_EQ(*source, *c.want);
    } else {
      EXPECT_FALSE(source.error().detail.empty());
    }
  }
}

}  // namespace
}  // namespace zorv::commands
