/*
 * Exercises install_helper against a fake AppImage mount, with the test bed's process runner
 * playing pkexec, so no real dialog or root install takes place. Tests arrange the environment and
 * the scripted exit status, invoke the command, then check the answer, the runner's recorded
 * events and whether the temp directory is empty again. The concurrency test holds its pkexec open
 * until a second install is waiting behind the first.
 */
#include "commands/install_helper_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>

#include "commands/command_test_fixtures.hpp"
#include "commands/testing/command_test_bed.hpp"
#include "testing/wait_until.hpp"

namespace zorv::commands {
namespace {

namespace fs = std::filesystem;
using testing::answer_json;
using testing::CommandTestBed;

// An AppImage mount with both programs and a private TMPDIR, under the bed's root.
class InstallHelperTest : public ::testing::Test {
 protected:
  // The bed is left unstarted, so a test can still change the environment or add apps before it
  // calls start().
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
      // The arguments are the copied helper's path, the word install and the scratch directory,
      // which puts the directory at index 2.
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
  // "unset" is a marker, not a value: that pass keeps the variable removed above. The later passes
  // change it under a started bed, which works because the command looks up the mount directory on
  // each call.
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

  // The pkexec script stays in place, so if the failed copy didn't stop the install first, the
  // answer would again be INSTALL_CANCELLED rather than the file error.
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
  // Only the fixed start of the scratch directory's name is compared. Its second appearance, after
  // the word install, is the directory passed as the last argument.
  const std::string prefix = "run pkexec " + temp_dir().string() + "/zorv-vpn-install-";
  EXPECT_TRUE(events[0].starts_with(prefix)) << events[0];
  EXPECT_NE(events[0].find("/zorv-vpn-helper install " + temp_dir().string() + "/zorv-vpn-install-"),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(temp_dir()));
}

TEST_F(InstallHelperTest, SuccessAsksTheDaemonOnceItIsThere) {
  bed_.start();
  // The baseline: no daemon is available before the install, so the true below must come from the
  // install itself.
  ASSERT_FALSE(answer_json(bed_.invoke("get_state"))["helperAvailable"]);
  script_pkexec(0);
  const startup::CommandAnswer answer = bed_.invoke("install_helper");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_TRUE(answer_json(answer)["helperAvailable"]);
  // One request line in all: waiting for the socket must not send a request of its own, and the
  // state sync sends a single status request.
  ASSERT_EQ(bed_.engine_bed().helper().request_lines().size(), 1u);
  EXPECT_NE(bed_.engine_bed().helper().request_lines()[0].find("status"), std::string::npos);
}

// pkexec keeps its dialog up until the test answers it, so installs can be asked for meanwhile.
class HeldPkexec {
 public:
  int runs() {
    std::scoped_lock lock{mutex_};
    return runs_;
  }
  int most_at_once() {
    std::scoped_lock lock{mutex_};
    return most_at_once_;
  }
  // Counts the run before blocking, so runs() reaching 1 tells the test that the dialog is up. Two
  // overlapping calls would take running_ from 1 to 2 and leave most_at_once_ at 2; two in turn
  // leave it at 1.
  Result<RunOutput> run(int status) {
    std::unique_lock lock{mutex_};
    ++runs_;
    most_at_once_ = std::max(most_at_once_, ++running_);
    // Waiting releases the mutex, so runs() and answer() can still be called from the test's
    // thread.
    answered_.wait(lock, [this] { return is_answered_; });
    --running_;
    return RunOutput{ExitStatus{.code = status}, "", ""};
  }
  void answer() {
    std::scoped_lock lock{mutex_};
    // Stays set, so a run that begins after the answer returns at once instead of blocking.
    is_answered_ = true;
    answered_.notify_all();
  }

 private:
  std::mutex mutex_;  // guards what follows
  std::condition_variable answered_;
  int runs_ = 0;
  int running_ = 0;
  int most_at_once_ = 0;
  bool is_answered_ = false;
};

TEST_F(InstallHelperTest, InstallsAskedForMeanwhileTakeTheRunningOnesAnswer) {
  constexpr std::chrono::seconds kInstallLimit{30};
  struct Case {
    std::string_view name;
    int pkexec_status;
  };
  for (const Case& c : {Case{"cancelled", 126}, Case{"installed", 0}}) {
    SCOPED_TRACE(c.name);
    // A bed per case, so no daemon or queued install carries over; the fixture's own bed only
    // lends its directories.
    CommandTestBed bed;
    bed.engine_bed().environment().set("APPDIR", mount_dir().string()).set("TMPDIR", temp_dir().string());
    bed.start();
    HeldPkexec pkexec;
    bed.process_runner().on_run([&](const ProcessCommand&, std::string_view) {
      Result<RunOutput> output = pkexec.run(c.pkexec_status);
      if (c.pkexec_status == 0) bed.engine_bed().helper();
      return output;
    });
    std::future<startup::CommandAnswer> first = bed.invoke_later("install_helper");
    if (!zorv::testing::wait_until([&] { return pkexec.runs() == 1; }, kInstallLimit)) {
      ADD_FAILURE() << "pkexec never ran";
      pkexec.answer();
      continue;
    }
    std::future<startup::CommandAnswer> second = bed.invoke_later("install_helper");
    // Two ways to end the wait: the second install is queued, or a second pkexec has started. The
    // latter spares the full 30 seconds on failure, and the run count below then reports it.
    const bool is_queued = zorv::testing::wait_until(
        [&] { return bed.helper_installs().waiting_count() == 1 || pkexec.runs() > 1; }, kInstallLimit);
    pkexec.answer();
    EXPECT_TRUE(is_queued);
    for (std::future<startup::CommandAnswer>* answer : {&first, &second}) {
      if (answer->wait_for(kInstallLimit) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        continue;
      }
      const nlohmann::json value = answer_json(answer->get());
      if (c.pkexec_status == 0) {
        EXPECT_TRUE(value["helperAvailable"]);
      } else {
        EXPECT_EQ(value, "INSTALL_CANCELLED");
      }
    }
    EXPECT_EQ(pkexec.most_at_once(), 1);
    EXPECT_EQ(pkexec.runs(), 1) << "one password dialog for both";
    EXPECT_TRUE(fs::is_empty(temp_dir()));
  }
}

}  // namespace
}  // namespace zorv::commands
