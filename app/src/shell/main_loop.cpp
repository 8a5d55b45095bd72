#include "shell/main_loop.hpp"

#include <glib.h>

#include <condition_variable>
#include <mutex>

namespace zorv::shell {

struct MainLoopQueue::Gate {
  std::mutex mutex;                 // guards open and the ran marks of run_and_wait
  std::condition_variable changed;  // open or a ran mark changed
  bool open = true;

  bool is_open() {
    std::scoped_lock lock{mutex};
    return open;
  }
};

namespace {

template <class Gate>
struct QueuedWork {
  std::function<void()> work;
  std::shared_ptr<Gate> gate;
};

}  // namespace

MainLoopQueue::MainLoopQueue() : gate_(std::make_shared<Gate>()) {}

void MainLoopQueue::post(std::function<void()> work) const {
  // A dropped `work` is destroyed on return, outside the lock: its captures may post again.
  if (!gate_->is_open()) return;
  // The loop's own thread, inside the loop (an inline command's answer): at once, as before the
  // page's next message.
  if (g_main_context_is_owner(g_main_context_default())) {
    work();
    return;
  }
  using Item = QueuedWork<Gate>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* item = static_cast<Item*>(data);
        if (item->gate->is_open()) item->work();
        return G_SOURCE_REMOVE;
      },
      new Item{std::move(work), gate_}, [](gpointer data) { delete static_cast<Item*>(data); });
}

bool MainLoopQueue::run_and_wait(std::function<void()> work) const {
  auto ran = std::make_shared<bool>(false);
  post([gate = gate_, ran, work = std::move(work)] {
    work();
    std::scoped_lock lock{gate->mutex};
    *ran = true;
    gate->changed.notify_all();
  });
  std::unique_lock lock{gate_->mutex};
  gate_->changed.wait(lock, [&] { return *ran || !gate_->open; });
  return *ran;
}

void MainLoopQueue::close() const {
  std::scoped_lock lock{gate_->mutex};
  gate_->open = false;
  gate_->changed.notify_all();
}

}  // namespace zorv::shell
