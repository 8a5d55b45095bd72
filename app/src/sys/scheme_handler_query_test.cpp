#include "sys/scheme_handler_query.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "posix_process_runner.hpp"
#include "testing/temp_root.hpp"

namespace zorv::sys {
namespace {

// A stand-in xdg-mime: a shell script with the given body, which also notes its arguments.
std::string stub_program(const zorv::testing::TempRoot& root, std::string_view body) {
  const std::filesystem::path path = root / "xdg-mime";
  std::ofstream{path} << "#!/bin/sh\necho \"$@\" > \"" << (root / "args").string() << "\"\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path.string();
}

TEST(SchemeHandlerQuery, AnswersFromStatusAndOutput) {
  struct Case {
    std::string_view name, body;
    bool want;
  };
  const Case cases[] = {
      {"names a handler", "echo org.telegram.desktop.desktop", true},
      {"empty answer", "exit 0", false},
      {"white space only", "printf ' \\n\\t'", false},
      {"failed status", "echo x.desktop; exit 3", false},
      {"invalid UTF-8 still names something", "printf '\\377'", true},
      {"killed by a signal", "echo x.desktop; kill -9 $$", false},
  };
  PosixProcessRunner runner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorv::testing::TempRoot root;
    const SchemeHandlerQuery query{stub_program(root, c.body), std::chrono::milliseconds{5000}};
    EXPECT_EQ(has_default_scheme_handler(runner, query, "tg"), c.want);
  }
}

TEST(SchemeHandlerQuery, AsksForTheSchemeHandler) {
  PosixProcessRunner runner;
  zorv::testing::TempRoot root;
  const SchemeHandlerQuery query{stub_program(root, "echo thunderbird.desktop"), std::chrono::milliseconds{5000}};
  ASSERT_TRUE(has_default_scheme_handler(runner, query, "mailto"));
  std::ifstream args{root / "args"};
  std::string line;
  std::getline(args, line);
  EXPECT_EQ(line, "query default x-scheme-handler/mailto");
}

TEST(SchemeHandlerQuery, MissingProgramIsNoHandler) {
  PosixProcessRunner runner;
  zorv::testing::TempRoot root;
  EXPECT_FALSE(has_default_scheme_handler(runner, {(root / "absent").string(), std::chrono::milliseconds{5000}}, "tg"));
  EXPECT_FALSE(has_default_scheme_handler(runner, {"zorv-no-such-xdg-mime", std::chrono::milliseconds{5000}}, "tg"));
}

TEST(SchemeHandlerQuery, AHungQueryIsNoHandlerAfterTheTimeOut) {
  PosixProcessRunner runner;
  zorv::testing::TempRoot root;
  const struct {
    std::string_view name, body;
  } cases[] = {
      {"silent", "sleep 30"},
      {"answers, then lingers", "echo x.desktop; exec sleep 30"},
      {"a child keeps the output open", "echo x.desktop; sleep 30 & exit 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        has_default_scheme_handler(runner, {stub_program(root, c.body), std::chrono::milliseconds{300}}, "tg"));
    // Not a timing test: it only shows the query gave up instead of waiting 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{20});
  }
}

}  // namespace
}  // namespace zorv::sys
