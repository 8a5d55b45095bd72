// Commands through the real dispatcher over a real Engine on a temp data dir:
//
//   CommandTestBed bed;
//   bed.engine_bed().refuse("api.zorv.test");   // map service hosts first (EngineTestBed)
//   bed.start(store_data);                       // the engine and the command surface
//   CommandAnswer answer = bed.invoke("select", R"({"selection":{"mode":"auto"}})");
//   EXPECT_TRUE(answer.ok);  nlohmann::json value = answer_json(answer);
//
// invoke waits (in real time) for the one reply, so a body that sleeps on the FakeClock needs
// invoke_later and clock advances from the test thread.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/command_surface.hpp"
#include "commands/testing/recording_link_launcher.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "startup/import_request.hpp"
#include "testing/fake_process_runner.hpp"

namespace zorv::commands::testing {

class CommandTestBed {
 public:
  CommandTestBed() = default;
  ~CommandTestBed();
  CommandTestBed(const CommandTestBed&) = delete;
  CommandTestBed& operator=(const CommandTestBed&) = delete;

  // The fakes around the engine (services, helper, clock, root): set them up before start().
  zorv::engine::testing::EngineTestBed& engine_bed() { return engine_bed_; }
  zorv::testing::FakeProcessRunner& process_runner() { return process_runner_; }
  RecordingLinkLauncher& link_launcher() { return link_launcher_; }
  HelperInstalls& helper_installs() { return helper_installs_; }

  // Builds the engine on `data` and the dispatcher over it, with `launch` as the start argument.
  void start(store::StoreData data = {}, std::optional<startup::ImportRequest> launch = std::nullopt);
  engine::Engine& engine() { return *engine_; }
  // The dispatcher itself, for benches that time dispatch alone.
  CommandSurface& surface() { return *surface_; }

  // The answer as the page would get it; an unknown name gives the shell's "not found" rejection.
  startup::CommandAnswer invoke(std::string_view name, std::string_view args_json = "{}");
  // The same, answered later: for bodies that wait on the fake clock.
  std::future<startup::CommandAnswer> invoke_later(std::string_view name, std::string_view args_json = "{}");

 private:
  zorv::testing::FakeProcessRunner process_runner_;
  RecordingLinkLauncher link_launcher_;
  HelperInstalls helper_installs_;
  std::unique_ptr<startup::LaunchArgument> launch_argument_;
  zorv::engine::testing::EngineTestBed engine_bed_;  // stops the run time before those above go
  std::shared_ptr<engine::Engine> engine_;
  std::unique_ptr<CommandSurface> surface_;
};

// The answer's JSON value (success or rejection); throws on text that is no JSON.
nlohmann::json answer_json(const startup::CommandAnswer& answer);

}  // namespace zorv::commands::testing
