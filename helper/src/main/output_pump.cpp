#include "main/output_pump.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

namespace zorv::helper {
namespace {

constexpr std::size_t kReadBufferBytes = 8192;
// 400 characters take at most 1600 bytes (one U+FFFD per ill-formed byte at worst); a few more
// keep a "\r" and a partial character decidable. The rest of a longer line is skipped.
constexpr std::size_t kKeptLineBytes = kOutputLineScalars * 4 + 4;

}  // namespace

void pump_tunnel_output(UniqueFd pipe, const std::shared_ptr<OutputRing>& ring) {
  // The process seam hands pipe ends over non-blocking; this thread wants to sleep in read().
  const int flags = ::fcntl(pipe.get(), F_GETFL);
  if (flags >= 0) ::fcntl(pipe.get(), F_SETFL, flags & ~O_NONBLOCK);

  char buffer[kReadBufferBytes];
  std::string line;
  bool line_open = false;
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, newline);
      if (line.size() < kKeptLineBytes) line.append(piece.substr(0, kKeptLineBytes - line.size()));
      line_open = true;
      if (newline == std::string_view::npos) break;
      line += '\n';
      ring->append(normalize_output_line(line));
      line.clear();
      line_open = false;
      chunk.remove_prefix(newline + 1);
    }
  }
  if (line_open) ring->append(normalize_output_line(line));
}

Status start_output_pump(UniqueFd pipe, std::shared_ptr<OutputRing> ring) {
  try {
    std::thread([pipe = std::move(pipe), ring = std::move(ring)]() mutable {
      pump_tunnel_output(std::move(pipe), ring);
    }).detach();
  } catch (const std::system_error& e) {
    return Error{"THREAD_FAILED", e.what()};
  }
  return {};
}

}  // namespace zorv::helper
