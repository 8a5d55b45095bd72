#include "main/shell/main_loop.hpp"

#include <glib.h>

#include <mutex>

namespace zorv::shell {

struct MainLoopQueue::Gate {
  std::mutex mutex;  // guards open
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

void MainLoopQueue::close() const {
  std::scoped_lock lock{gate_->mutex};
  gate_->open = false;
}

}  // namespace zorv::shell
