// A start that meets a locked data directory without a listener: the first instance may still be
// starting (it binds its socket only once its window is up) or it may be ending.
#include "startup/instance_claim.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/app_socket.hpp"
#include "startup/handoff.hpp"
#include "startup/instance_lock.hpp"
#include "startup/link_listener.hpp"
#include "testing/fake_clock.hpp"
#include "testing/fake_sleeper.hpp"
#include "testing/temp_root.hpp"

namespace zorv::startup {
namespace {

// The lock is per open file: the first instance is a child process holding it until told to go.
class FirstInstance {
 public:
  // Returns only after the child has reported on the `locked` pipe, so the lock is already held
  // when the test goes on. If a pipe cannot be made, pid_ stays -1 and end() has nothing to do.
  explicit FirstInstance(const std::filesystem::path& data_dir) {
    int release[2];
    int locked[2];
    if (::pipe(release) != 0 || ::pipe(locked) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release[1]);
      // Taken after the fork, so the open file belongs to the child alone and the lock goes when
      // the child exits.
      Result<UniqueFd> lock = lock_data_dir(data_dir);
      (void)::write(locked[1], lock ? "l" : "f", 1);
      char c;
      (void)::read(release[0], &c, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(release[0]);
    ::close(locked[1]);
    // Nothing is ever written to this end; closing it is the signal, which the child's blocked
    // read sees as end of file.
    release_fd_ = UniqueFd{release[1]};
    char c = 0;
    // Blocks until the child has tried the lock; 'f' means it did not get it.
    EXPECT_EQ(::read(locked[0], &c, 1), 1);
    EXPECT_EQ(c, 'l') << "the first instance could not take the lock";
    ::close(locked[0]);
  }
  ~FirstInstance() { end(); }
  // Closes the pipe and waits for the child to exit, so the lock is free on return. Resetting pid_
  // makes a second call harmless, as when the destructor follows an explicit end().
  void end() {
    if (pid_ <= 0) return;
    release_fd_.reset();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd release_fd_;
};

// The member order matters: the paths are built from root_ and the sleeper from clock_, so both
// must be declared first.
class InstanceClaimTest : public ::testing::Test {
 protected:
  testing::TempRoot root_;
  std::filesystem::path data_dir_ = root_.path();
  std::filesystem::path socket_path_ = root_ / "zorv-vpn-app.sock";
  testing::FakeClock clock_;
  testing::FakeSleeper sleeper_{clock_};
  int handoffs_tried_ = 0;
  // Counts every attempt, then makes a real one over the socket; while nothing listens at the path
  // the connect fails and it returns false.
  std::function<bool()> hand_over_ = [this] {
    ++handoffs_tried_;
    return try_handoff(socket_path_, handoff_line("ss://waited"));
  };
};

// Accepts every request but records only those with a text. The mutex guards `texts`, so hand_over
// may run on a different thread from the waiting test.
class RecordingSink : public LinkSink {
 public:
  bool hand_over(const std::optional<ImportRequest>& request) override {
    std::scoped_lock lock{mutex};
    if (request) texts.push_back(request->text);
    arrived.notify_all();
    return true;
  }
  // Until a text has arrived (true) or `limit` has passed.
  bool wait_for_text(std::chrono::milliseconds limit) {
    std::unique_lock lock{mutex};
    // The condition is checked before sleeping, so a text that arrived before this call is not
    // missed.
    return arrived.wait_for(lock, limit, [&] { return !texts.empty(); });
  }
  std::mutex mutex;
  std::condition_variable arrived;  // a text was recorded
  std::vector<std::string> texts;
};

// The first lock attempt succeeds, so the loop is never entered and no time is slept.
TEST_F(InstanceClaimTest, AFreeDirectoryIsClaimedAtOnce) {
  InstanceClaim claim = claim_instance(data_dir_, hand_over_, sleeper_);
  EXPECT_FALSE(claim.handed_over);
  EXPECT_TRUE(claim.lock);
  EXPECT_EQ(sleeper_.slept().count(), 0);
}

// The listener appears during the 30th sleep of 100 ms, and the hand-off right after that sleep
// must reach it: 3000 ms in all. The child keeps the lock throughout, so the claim can only end
// through the listener.
TEST_F(InstanceClaimTest, ALinkWaitsForTheFirstInstancesListener) {
  FirstInstance first{data_dir_};
  // Declared before `listener`, so it is destroyed after it.
  RecordingSink sink;
  std::unique_ptr<LinkListener> listener;
  sleeper_.after_each_sleep([&] {
    // The first condition keeps a later sleep from binding the socket a second time.
    if (listener || sleeper_.slept() < std::chrono::seconds{3}) return;
    Result<UniqueFd> bound = bind_app_socket(socket_path_);
    ASSERT_TRUE(bound);
    listener = std::move(LinkListener::start(std::move(bound).value(), socket_path_, sink).value());
  });
  InstanceClaim claim = claim_instance(data_dir_, hand_over_, sleeper_);
  EXPECT_TRUE(claim.handed_over);
  EXPECT_EQ(sleeper_.slept().count(), 3000);
  ASSERT_TRUE(listener);
  // This wait runs in real time, unlike the fake sleeps: the hand-off can return before the sink
  // has recorded the text.
  EXPECT_TRUE(sink.wait_for_text(std::chrono::seconds{2})) << "the handed-over link never arrived";
  listener->stop();
  EXPECT_EQ(sink.texts, std::vector<std::string>{"ss://waited"});
}

// The child is gone by the end of the fifth sleep. The hand-off in that step still fails for want
// of a listener, and the lock attempt after it succeeds, hence 500 ms.
TEST_F(InstanceClaimTest, AnEndingInstanceLeavesTheDirectoryToTheNewStart) {
  FirstInstance first{data_dir_};
  sleeper_.after_each_sleep([&] {
    if (sleeper_.slept() >= std::chrono::milliseconds{500}) first.end();
  });
  InstanceClaim claim = claim_instance(data_dir_, hand_over_, sleeper_);
  EXPECT_FALSE(claim.handed_over);
  EXPECT_TRUE(claim.lock);
  EXPECT_EQ(sleeper_.slept().count(), 500);
}

// Runs the wait to its end: 100 steps of 100 ms make 10000 ms, with one hand-off per step. The
// lock is tried 101 times, as the first attempt comes before any sleep.
TEST_F(InstanceClaimTest, NeitherListenerNorLockWithinTenSecondsIsAlreadyRunning) {
  FirstInstance first{data_dir_};
  InstanceClaim claim = claim_instance(data_dir_, hand_over_, sleeper_);
  EXPECT_FALSE(claim.handed_over);
  ASSERT_FALSE(claim.lock);
  EXPECT_EQ(claim.lock.error().code, StartupCode::kAlreadyRunning);
  EXPECT_EQ(sleeper_.slept().count(), 10'000);
  EXPECT_EQ(handoffs_tried_, 100);
}

}  // namespace
}  // namespace zorv::startup
