// What every command body may use: the one engine, the launch argument and the process seam
// (the link launcher, the helper installer), and the turn of the daemon's installations. Tasks keep
// a copy of it, so it holds the engine by an owning pointer and the rest by references to objects
// main keeps to its end.
#pragma once

#include <memory>

#include "commands/helper_installs.hpp"
#include "engine/engine.hpp"
#include "process.hpp"
#include "startup/launch_argument.hpp"
#include "sys/link_launcher.hpp"

namespace zorv::commands {

struct CommandContext {
  std::shared_ptr<engine::Engine> engine;
  startup::LaunchArgument& launch_argument;
  ProcessRunner& process_runner;
  sys::LinkLauncher& link_launcher;
  HelperInstalls& helper_installs;
};

}  // namespace zorv::commands
