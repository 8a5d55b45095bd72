#include "fd_io.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "testing/temp_root.hpp"
#include "unique_fd.hpp"

namespace zorv {
namespace {

// More than a pipe holds, so both loops must go round many times while the other side works.
TEST(FdIo, WholeWritesAndReadsThroughAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);

  std::thread writer([&] {
    EXPECT_TRUE(write_all(write_end.get(), bytes).ok());
    write_end.reset();
  });
  auto got = read_all(read_end.get());
  writer.join();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, bytes);

  read_end.reset();
  int closed[2];
  ASSERT_EQ(::pipe2(closed, O_CLOEXEC), 0);
  ::close(closed[0]);
  UniqueFd orphan(closed[1]);
  // SIGPIPE would end the test program; ignored for this one write, as the daemon ignores it.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  auto broken = write_all(orphan.get(), "x");
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), std::errc::broken_pipe);
}

TEST(FdIo, ReadFileTellsMissingAndDirectoriesApart) {
  testing::TempRoot root;
  std::ofstream(root / "file") << "contents";
  EXPECT_EQ(read_file(root / "file").value(), "contents");
  EXPECT_EQ(read_file(root / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(read_file(root.path()).error(), std::errc::is_a_directory);
}

TEST(FdIo, ReadRegularFileWithinItsLimit) {
  testing::TempRoot root;
  std::ofstream(root / "four") << "abcd";
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* file;
    std::size_t max_bytes;
    Result<std::string, std::error_code> want;
  };
  const Case cases[] = {
      {"exactly the limit", "four", 4, std::string{"abcd"}},
      {"one byte over", "four", 3, std::make_error_code(std::errc::file_too_large)},
      {"a FIFO neither hangs nor counts", "fifo", 100, std::make_error_code(std::errc::invalid_argument)},
      {"a directory", ".", 100, std::make_error_code(std::errc::invalid_argument)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UniqueFd fd(::open((root / c.file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    const auto got = read_regular_file_within(fd.get(), c.max_bytes);
    ASSERT_EQ(got.ok(), c.want.ok());
    if (got.ok()) {
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_EQ(got.error(), c.want.error());
    }
  }
}

TEST(OsErrorText, TextThenNumber) { EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)"); }

}  // namespace
}  // namespace zorv
