// Work for the main thread: GTK and WebKit objects may be touched there only.
#pragma once

#include <functional>
#include <memory>

namespace zorv::shell {

// Carries work from any thread to the main loop until the window is gone. Work runs from an idle
// source of the default main context, which only the main thread iterates: never on the caller's
// thread, not even once the loop has ended (GLib's invoke would then run it at once, on a worker,
// against a destroyed window). Copies share one queue, so work finishing after the window's owner
// has gone still finds the queue closed.
class MainLoopQueue {
 public:
  MainLoopQueue();

  // Any thread: runs `work` on the main loop later, or at once on the main thread while the loop
  // runs there. Once closed, `work` is dropped unrun.
  void post(std::function<void()> work) const;
  // Any thread but the loop's own while it runs elsewhere: posts `work` and waits until it has run
  // (true) or the queue closed first (false; it then never runs). The close ends the wait, so
  // nothing on the main thread may wait for this caller while the queue is open.
  bool run_and_wait(std::function<void()> work) const;
  // Main thread, when the window is destroyed: queued work no longer runs, later work is dropped.
  void close() const;

 private:
  struct Gate;
  // Shared with every queued item, which may outlive the queue in the main context.
  std::shared_ptr<Gate> gate_;
};

}  // namespace zorv::shell
