// The listening side of the single-instance socket: one line per connection from a second start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "result.hpp"
#include "startup/import_request.hpp"
#include "unique_fd.hpp"

namespace zorv::startup {

inline constexpr std::size_t kHandoffLineLimitBytes = 131072;
inline constexpr std::size_t kHandoffReadChunkBytes = 8192;
// One thread serves the connections in turn: each gets this long in all, however it trickles, so
// no peer holds back another start's hand-off for longer.
inline constexpr std::chrono::milliseconds kHandoffConnectionTime{2000};

using HandoffDeadline = std::chrono::steady_clock::time_point;

// A hand-off is taken when the listener closes the connection without a word once the window has
// the line. It answers this byte first when the window cannot take it (it is closing, or the
// listener stops while reading): that start then runs as the first instance.
inline constexpr char kHandoffRefusedByte = 'R';

// What a received line does to the running instance. Called on the listener thread: an
// implementation carries the work over to the main loop itself.
class LinkSink {
 public:
  virtual ~LinkSink() = default;
  // Unminimises, shows and focuses the window, in this order, for every line (the empty one too),
  // then emits the page's "open-link" with `request` when there is one. Returns once the window
  // has done so: false when the window is gone, or goes first, and then nothing happened.
  virtual bool hand_over(const std::optional<ImportRequest>& request) = 0;
};

// Reads one line from an accepted connection: up to the first LF (kept), the end of the stream, or
// 131072 bytes. None on a read error, at the deadline, when `stop_fd` (-1: none) becomes readable,
// or for bytes that are not UTF-8.
std::optional<std::string> read_handoff_line(int connection_fd, HandoffDeadline deadline, int stop_fd = -1);

// Handles one accepted connection completely: checks the peer is this user, reads its line within
// kHandoffConnectionTime, hands it to the sink (with the import request when the line is
// importable) and closes the connection, answering kHandoffRefusedByte first when the sink did not
// take it or `stop_fd` cut the read short.
void handle_handoff_connection(UniqueFd connection, LinkSink& sink, int stop_fd = -1);

// The thread that serves a bound socket until stop(). The sink must outlive it.
class LinkListener {
 public:
  // Takes the listening socket bound at `socket_path` and starts the thread.
  static Result<std::unique_ptr<LinkListener>> start(UniqueFd listening, std::filesystem::path socket_path,
                                                     LinkSink& sink);
  ~LinkListener();
  LinkListener(const LinkListener&) = delete;
  LinkListener& operator=(const LinkListener&) = delete;

  // Ends the thread (a connection being read is refused), then closes the socket, which resets the
  // connections still waiting in its backlog, and removes its file, so that the next start finds
  // no listener and becomes the first instance. Idempotent.
  void stop();

 private:
  LinkListener(UniqueFd listening, std::filesystem::path socket_path, LinkSink& sink, UniqueFd stop_read,
               UniqueFd stop_write);
  void run();

  UniqueFd listening_;
  std::filesystem::path socket_path_;
  std::optional<std::pair<dev_t, ino_t>> socket_file_;  // the file this listener bound, removed only if still there
  LinkSink& sink_;
  UniqueFd stop_read_;
  UniqueFd stop_write_;  // closed by stop(): the read end then polls readable
  std::thread thread_;
};

}  // namespace zorv::startup
