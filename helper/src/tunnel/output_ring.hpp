// The newest lines that sing-box wrote, from which failure messages take their last error line.
// Shared by the two reader threads of a run and by the tunnel handlers, under its own lock.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::helper {

inline constexpr std::size_t kOutputRingLines = 40;
inline constexpr std::size_t kOutputLineScalars = 400;

// One line as kept: a trailing "\n" and then a "\r" before it removed, ill-formed bytes as U+FFFD, cut to
// the first 400 characters.
std::string normalize_output_line(std::string_view raw_line);

class OutputRing {
 public:
  // Drops the oldest line once 40 are kept. The line is taken as normalized already.
  void append(std::string line);
  void clear();
  // The newest line containing "FATAL" or "ERROR" (case-sensitive), else the newest line, else "".
  std::string find_last_error_line() const;
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;  // guards lines_ only; taken after the state lock, never before
  std::deque<std::string> lines_;
};

}  // namespace zorv::helper
