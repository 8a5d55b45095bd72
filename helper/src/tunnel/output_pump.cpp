#include "tunnel/output_pump.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace zorv::helper {
namespace {

constexpr std::size_t kReadBufferBytes = 8192;
// 400 characters take at most 1600 bytes (one U+FFFD per ill-formed byte at worst); a few more
// keep a "\r" and a partial character decidable. The rest of a longer line is skipped.
constexpr std::size_t kKeptLineBytes = kOutputLineScalars * 4 + 4;
// The default capacity of a Linux pipe: what can have been written before the run stopped.
constexpr std::size_t kDrainLimitBytes = 65536;

// Cuts the byte stream into lines and appends each to the ring.
class LineSplitter {
 public:
  explicit LineSplitter(OutputRing& ring) : ring_(ring) {}

  void feed(std::string_view chunk) {
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, newline);
      if (line_.size() < kKeptLineBytes) line_.append(piece.substr(0, kKeptLineBytes - line_.size()));
      line_open_ = true;
      if (newline == std::string_view::npos) return;
      line_ += '\n';
      flush();
      chunk.remove_prefix(newline + 1);
    }
  }

  // The end of the stream ends a last line without a newline.
  void finish() {
    if (line_open_) flush();
  }

 private:
  void flush() {
    ring_.append(normalize_output_line(line_));
    line_.clear();
    line_open_ = false;
  }

  OutputRing& ring_;
  std::string line_;
  bool line_open_ = false;
};

enum class ReadOutcome { kData, kEnd, kNothingNow };

ReadOutcome read_some(int fd, LineSplitter& lines, std::size_t& total) {
  char buffer[kReadBufferBytes];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      total += static_cast<std::size_t>(n);
      return ReadOutcome::kData;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadOutcome::kNothingNow;
    return ReadOutcome::kEnd;
  }
}

}  // namespace

void pump_tunnel_output(UniqueFd pipe, int stop_fd, OutputRing& ring) {
  // Non-blocking, so that the last drain after a stop cannot hang on an empty pipe.
  const int flags = ::fcntl(pipe.get(), F_GETFL);
  if (flags >= 0) ::fcntl(pipe.get(), F_SETFL, flags | O_NONBLOCK);

  LineSplitter lines(ring);
  std::size_t total = 0;
  for (;;) {
    pollfd ready[2] = {{pipe.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int polled = ::poll(ready, stop_fd >= 0 ? 2 : 1, -1);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) break;
    // The stop is looked at first: a writer that never pauses must not keep the reader going.
    if (stop_fd >= 0 && ready[1].revents != 0) {
      const std::size_t stopped_at = total;
      while (total - stopped_at < kDrainLimitBytes && read_some(pipe.get(), lines, total) == ReadOutcome::kData) {
      }
      break;
    }
    if (ready[0].revents != 0 && read_some(pipe.get(), lines, total) == ReadOutcome::kEnd) break;
  }
  lines.finish();
}

}  // namespace zorv::helper
