// Reading the one request line of a connection, bounded in size and in time, into a buffer that
// is wiped when it goes (the line may carry a server's secrets).
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "wiped_buffer.hpp"

namespace zorv::helper {

inline constexpr std::chrono::milliseconds kRequestReadTimeout{10000};

enum class LineOutcome {
  kLine,        // a newline arrived, or the stream ended; the buffer holds the line
  kTooLarge,    // no newline among the first 262144 bytes
  kUnreadable,  // a read error, or the deadline passed first
};

// Reads through 8192-byte blocks until a newline, the end of the stream or 262145 bytes. The
// time-out bounds the whole line, not each read, so a client that trickles bytes cannot hold a
// connection thread longer. Bytes after the newline are dropped.
LineOutcome read_request_line(int fd, WipedBuffer& line, std::chrono::milliseconds timeout = kRequestReadTimeout);

}  // namespace zorv::helper
