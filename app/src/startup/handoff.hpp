// The connecting side of the single-instance socket: a second start hands its launch argument to
// the running instance as one line and exits.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::startup {

// The argument (empty for none) with every CR and LF turned into a space, then "\n".
std::string handoff_line(const std::optional<std::string>& launch_argument);

// A relative file path names a file in this process's working directory, not the first instance's:
// it is made absolute against `working_dir` before the hand-off. Links and texts that are no file
// path (a "://" of any scheme) pass unchanged, and so does an absolute path.
std::string absolute_launch_argument(std::string_view argument, const std::filesystem::path& working_dir);

// How long a start waits for the listener's answer once its line is written. A listener that has
// not answered by then is taken to have the line (a busy instance, not a closing one).
inline constexpr std::chrono::milliseconds kHandoffAnswerTime{5000};

// Connects to the socket, writes the line (at most the listener's kHandoffLineLimitBytes, all it
// reads) and waits for the listener to take it. True only when every byte was written and the
// listener did not refuse it; every failure (no socket, path too long, no listener, a listener of
// another user, short write, a refusal or a reset because the window is closing) is false and
// silent; nothing is written to another user's listener.
bool try_handoff(const std::filesystem::path& socket_path, std::string_view line);

}  // namespace zorv::startup
