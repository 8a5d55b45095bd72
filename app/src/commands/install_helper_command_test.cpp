#include "commands/install_helper_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/command_test_fixtures.hpp"
#include "commands/testing/command_test_bed.hpp"

namespace zorv::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_json;
using testing::CommandTestBed;

// An AppImage mount with both programs and a private TMPDIR, under the bed's root.
class InstallHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program_dir());
    fs::create_directories(temp_dir());
    std::ofstream{program_dir() / "zorv-vpn-helper"} << "daemon";
    std::ofstream{program_dir() / "sing-box"} << "sing-box";
    bed_.engine_bed().environment().set("APPDIR", mount_dir().string()).set("TMPDIR", temp_dir().string());
  }
  fs::path mount_dir() { return bed_.engine_bed().root() / "mount"; }
  fs::path program_dir() { return mount_dir() / "usr/lib/zorv-vpn"; }
  fs::path temp_dir() { return bed_.engine_bed().root() / "tmp"; }
  // pkexec exits with `status` after checking that both copies are in the scratch directory; a
  // successful one starts the daemon.
  void script_pkexec(int status) {
    bed_.process_runner().on_run([this, status](const ProcessCommand& command, std::string_view) -> Result<RunOutput> {
      EXPECT_EQ(command.program, "/usr/bin/pkexec");
      EXPECT_FALSE(command.search_path) << "pkexec by its absolute path, never through PATH";
      const fs::path scratch = command.args.at(2);
      EXPECT_TRUE(fs::is_regular_file(scratch / "zorv-vpn-helper"));
      EXPECT_TRUE(fs::is_regular_file(scratch / "sing-box"));
      if (status == 0) bed_.engine_bed().helper();
      return RunOutput{ExitStatus{.code = status}, "", ""};
    });
  }

  CommandTestBed bed_;
};

TEST_F(InstallHelperTest, NoAppImageStartsNothing) {
  bed_.engine_bed().environment().unset("APPDIR");
  bed_.start();
  for (const char* appdir : {"unset", "", "relative/mount"}) {
    SCOPED_TRACE(appdir);
    if (std::string_view{appdir} != "unset") bed_.engine_bed().environment().set("APPDIR", appdir);
    const startup::CommandAnswer answer = bed_.invoke("install_helper");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer_json(answer), "NOT_APPIMAGE");
  }
  EXPECT_TRUE(bed_.process_runner().events().empty());
}

TEST_F(InstallHelperTest, FailuresAnswerTheirTextAndLeaveNoScratch) {
  bed_.start();
  script_pkexec(126);
  startup::CommandAnswer answer = bed_.invoke("install_helper");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer_json(answer), "INSTALL_CANCELLED");
  EXPECT_TRUE(fs::is_empty(temp_dir()));

  fs::remove(program_dir() / "sing-box");
  answer = bed_.invoke("install_helper");
  EXPECT_EQ(answer_json(answer), "sing-box: No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_empty(temp_dir()));
  EXPECT_EQ(bed_.process_runner().events().size(), 1u);  // only the first attempt reached pkexec
}

TEST_F(InstallHelperTest, SuccessRunsPkexecOnTheCopyAndAnswersTheSnapshot) {
  testing::install_recommended_app(bed_.engine_bed());  // offered, yet this answer leaves it out
  bed_.start();
  script_pkexec(0);
  const startup::CommandAnswer answer = bed_.invoke("install_helper");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(answer_json(answer)["split"]["recommendation"], nlohmann::json::array());

  const auto events = bed_.process_runner().events();
  ASSERT_EQ(events.size(), 1u);
  const std::string prefix = "run pkexec " + temp_dir().string() + "/zorv-vpn-install-";
  EXPECT_TRUE(events[0].starts_with(prefix)) << events[0];
  EXPECT_NE(events[0].find("/zorv-vpn-helper install " + temp_dir().string() + "/zorv-vpn-install-"),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(temp_dir()));
}

TEST_F(InstallHelperTest, SuccessAsksTheDaemonOnceItIsThere) {
  bed_.start();
  ASSERT_FALSE(answer_json(bed_.invoke("get_state"))["helperAvailable"]);
  script_pkexec(0);
  const startup::CommandAnswer answer = bed_.invoke("install_helper");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_TRUE(answer_json(answer)["helperAvailable"]);
  ASSERT_EQ(bed_.engine_bed().helper().request_lines().size(), 1u);
  EXPECT_NE(bed_.engine_bed().helper().request_lines()[0].find("status"), std::string::npos);
}

}  // namespace
}  // namespace zorv::commands
