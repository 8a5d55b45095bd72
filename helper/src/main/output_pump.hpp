// The reader threads of one sing-box run: each drains one output pipe into the ring.
#pragma once

#include <memory>

#include "main/output_ring.hpp"
#include "process.hpp"
#include "result.hpp"

namespace zorv::helper {

// Reads one line at a time through an 8192-byte buffer until the end of the stream or a read
// error. A line that is not UTF-8 is kept with U+FFFD and reading goes on: a reader that stopped
// early would close its end, and sing-box would die of SIGPIPE at its next log line. A line longer
// than the ring keeps is held only as far as its first 400 characters can reach.
void pump_tunnel_output(UniqueFd pipe, const std::shared_ptr<OutputRing>& ring);

// Starts pump_tunnel_output on a detached thread. Fails only when no thread can be created; the
// pipe is then closed.
Status start_output_pump(UniqueFd pipe, std::shared_ptr<OutputRing> ring);

}  // namespace zorv::helper
