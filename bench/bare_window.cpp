// The bench's yardstick: the same shell (window, view, schemes, bus) on a one-line page whose
// script asks get_state of a stub, with no start-up work of the program around it.
#include <gtk/gtk.h>

#include "pictures/background_files.hpp"
#include "shell/shell.hpp"
#include "startup/embedded_files.hpp"
#include "sys/environment.hpp"
#include "window_test_driver.hpp"

namespace {

class StateStub : public zorv::startup::CommandDispatcher {
 public:
  bool dispatch(std::string_view name, std::string_view, zorv::startup::CommandReply reply) override {
    if (name != "get_state") return false;
    reply({true, "{}"});
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 101;
  StateStub stub;
  zorv::window_test::Driver driver{stub};
  zorv::shell::Shell shell{{
      .dispatcher = driver,
      .page = zorv::startup::embedded_page(),
      .app_id = "com.zorvvpn.bench-bare-window",
      .backgrounds_dir = zorv::pictures::choose_backgrounds_dir(zorv::sys::ProcessEnvironment{}),
  }};
  shell.open();
  driver.attach(shell.window(), shell.view());
  shell.run();
  return 0;
}
