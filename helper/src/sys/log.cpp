#include "sys/log.hpp"

#include <unistd.h>

#include <cerrno>

namespace zorv::helper {

std::string format_log_line(std::string_view message) {
  std::string line = "zorv-vpn-helper: ";
  line.reserve(line.size() + message.size() + 1);
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

void StderrLogger::log(std::string_view message) {
  const std::string line = format_log_line(message);
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace zorv::helper
