// The daemon's one log: each message is one line on standard error, "zorv-vpn-helper: " first;
// under systemd the lines reach the journal. No levels, no file.
#pragma once

#include <string>
#include <string_view>

namespace zorv::helper {

class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(std::string_view message) = 0;
};

// The prefixed line as written, newline included. Line breaks inside the message become spaces,
// so that outside text can never forge a second line.
std::string format_log_line(std::string_view message);

class StderrLogger final : public Logger {
 public:
  // One write per line, so lines from concurrent threads do not interleave.
  void log(std::string_view message) override;
};

}  // namespace zorv::helper
