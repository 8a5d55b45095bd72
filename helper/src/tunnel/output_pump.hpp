// The reader of one sing-box output pipe: it fills the run's ring line by line.
#pragma once

#include "tunnel/output_ring.hpp"
#include "unique_fd.hpp"

namespace zorv::helper {

// Reads one line at a time through an 8192-byte buffer until the end of the stream or a read
// error. A line that is not UTF-8 is kept with U+FFFD and reading goes on: a reader that stopped
// early would close its end, and sing-box would die of SIGPIPE at its next log line. A line longer
// than the ring keeps is held only as far as its first 400 characters can reach.
//
// Once stop_fd (an eventfd; -1 for none) is readable, the reader takes what the pipe still holds,
// at most one pipe's worth, and ends: a program that inherited the pipe from sing-box can keep it
// open for ever, and the run's owner waits for its readers.
void pump_tunnel_output(UniqueFd pipe, int stop_fd, OutputRing& ring);

}  // namespace zorv::helper
